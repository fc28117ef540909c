/*
 * Collects a result file's facts into one FileFacts value.
 */
#include "model/file_facts.hpp"

#include <k7m/text.hpp>

namespace k7m::inspector {

FileFacts read_facts(k7m::File& file, const std::string& path) {
    // The values are matched to the fields by position, so this order must follow the struct's.
    return {k7m::utf8_text(path),      file.program(), file.time_stamp(),
            file.highest_qel_number(), file.header(),  file.geometry_names(),
            file.result_names()};
}

}  // namespace k7m::inspector
