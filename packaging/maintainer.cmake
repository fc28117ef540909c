# Who answers for the packages and where bugs go: the Debian packages'
# maintainer, the changelog's signature and the manual pages' BUGS section.
set(K7M_BUG_ADDRESS "maintainers@k7m-project.org")
set(K7M_MAINTAINER "k7m maintainers <${K7M_BUG_ADDRESS}>")

# The copyright line and its holder, as the licence states them: the Windows
# version resources and the installer's publisher.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE K7M_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT K7M_COPYRIGHT MATCHES "^Copyright \\(c\\) [0-9-]+ (.+)$")
    message(FATAL_ERROR "LICENSE: no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(K7M_COPYRIGHT_HOLDER ${CMAKE_MATCH_1})

# The release date is the changelog's: the manual pages carry it as YYYY-MM-DD.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog.in K7M_CHANGELOG_TRAILERS REGEX "^ -- ")
list(GET K7M_CHANGELOG_TRAILERS 0 K7M_LAST_TRAILER)
if(NOT K7M_LAST_TRAILER MATCHES ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "packaging/changelog.in: no date in its last entry's trailer")
endif()
set(K7M_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND K7M_MONTHS ${CMAKE_MATCH_2} K7M_MONTH_INDEX)
math(EXPR K7M_MONTH "${K7M_MONTH_INDEX} + 1" OUTPUT_FORMAT DECIMAL)
if(K7M_MONTH LESS 10)
    set(K7M_MONTH 0${K7M_MONTH})
endif()
set(K7M_RELEASE_DATE "${CMAKE_MATCH_3}-${K7M_MONTH}-${CMAKE_MATCH_1}")
