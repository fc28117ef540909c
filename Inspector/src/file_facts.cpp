/*
 * Gathers an opened file's facts into a FileFacts, filled by position, so the order here must
 * match the struct's fields.
 */
#include "file_facts.hpp"

namespace k7m::inspector {

FileFacts read_facts(OpenedFile& file) {
    auto& session = file.session();
    return {file.path(),
            file.program(),
            file.time_stamp(),
            file.highest_number(),
            session.list("GET_HEADER"),
            session.list("GET_GEOMNAMES"),
            session.list("GET_RESNAMES")};
}

}  // namespace k7m::inspector
