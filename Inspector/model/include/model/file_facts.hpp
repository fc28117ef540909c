// What a result file says about itself: the facts `info` prints and `export`
// stores at the root of its HDF5 file.
#pragma once

#include <cstdint>
#include <k7m/file.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k7m::inspector {

struct FileFacts {
    std::string path;  // as given, in UTF-8
    std::string program;
    std::string time_stamp;
    std::int32_t highest_number = 0;
    std::vector<std::string> header;
    std::vector<std::string> geometry_names;
    std::vector<std::string> result_names;
};

FileFacts read_facts(k7m::File& file, const std::string& path);

// The time stamp's text, "2027-01-04 / 15-46-43" (the file's local time),
// as ISO 8601: "2027-01-04T15:46:43", without a zone, as the file has none.
// None for a text of another form or an impossible date or time.
std::optional<std::string> iso_8601(std::string_view time_stamp);

}  // namespace k7m::inspector
