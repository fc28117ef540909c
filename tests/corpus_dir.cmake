# The reference corpus of result files with expected answers lives outside the
# repository; the tests (and the fuzz seeds) that read it skip it when the
# folder is absent.
get_filename_component(QEL_DEFAULT_CORPUS_DIR ${PROJECT_SOURCE_DIR}/../shared/corpus ABSOLUTE)
set(QEL_CORPUS_DIR ${QEL_DEFAULT_CORPUS_DIR} CACHE PATH
    "Folder of the reference corpus (one sub-folder per case); its tests skip when it is absent")
