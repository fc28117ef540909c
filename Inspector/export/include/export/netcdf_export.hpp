// `export --layout netcdf`: the file's arrays as the labelled variables of
// k7m::variable_layout, in a netCDF-4 file (netcdf_writer.hpp).
#pragma once

#include <filesystem>
#include <k7m/file.hpp>
#include <string>
#include <vector>

#include "model/file_facts.hpp"

namespace k7m::inspector {

struct NetcdfExport {
    std::vector<std::string> names;  // only the variables of these array names; empty: all
    int deflate_level = 0;           // 0 (none) to 9
    bool quiet = false;              // no progress bar
};

// Throws InspectorError for a name the file does not have.
void check_names_on_file(k7m::File& file, const std::vector<std::string>& names);

// Writes the file at `path` with one array in memory at a time and returns
// the arrays left out ("NAME" or "NAME[i]").
std::vector<std::string> write_netcdf_export(k7m::File& file, const FileFacts& facts,
                                             const NetcdfExport& request,
                                             const std::filesystem::path& path);

}  // namespace k7m::inspector
