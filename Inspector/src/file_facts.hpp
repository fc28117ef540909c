// What a result file says about itself: the facts `info` prints and `export`
// stores at the root of its HDF5 file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "opened_file.hpp"

namespace k7m::inspector {

struct FileFacts {
    std::string path;
    std::string program;
    std::string time_stamp;
    std::int32_t highest_number = 0;
    std::vector<std::string> header;
    std::vector<std::string> geometry_names;
    std::vector<std::string> result_names;
};

FileFacts read_facts(OpenedFile& file);

}  // namespace k7m::inspector
