// Building blocks both HDF5 layouts of `export` write with: the file itself,
// attributes of numbers and UTF-8 texts, the element types, and the facts of
// the result file on the root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <k7m/element_type.hpp>
#include <string>
#include <vector>

#include "export/hdf5_handle.hpp"
#include "model/file_facts.hpp"

namespace k7m::inspector {

// Creates `path`, replacing its contents, with the file-creation properties
// `creation` and the file-access properties `access` (H5P_DEFAULT for none).
// HDF5's own error printing is turned off: failures come back as InspectorError.
FileHandle create_hdf5_file(const std::filesystem::path& path, hid_t creation,
                            hid_t access = H5P_DEFAULT);

void write_int_attribute(hid_t owner, const char* name, std::int32_t value);
void write_ints_attribute(hid_t owner, const char* name, const std::vector<std::int32_t>& values);
void write_doubles_attribute(hid_t owner, const char* name, const std::vector<double>& values);
void write_string_attribute(hid_t owner, const char* name, const std::string& text);
void write_strings_attribute(hid_t owner, const char* name, const std::vector<std::string>& texts);

// source_file, program, time_stamp, highest_qel_number, header,
// geometry_names and result_names.
void write_facts_attributes(hid_t owner, const FileFacts& facts);

// Called with the bytes of each slice written.
using WrittenBytes = std::function<void(std::uint64_t)>;

// Writes `count` elements of `type` from `bytes` into row `row` of the
// two-dimensional `dataset` (or into the one-dimensional one, `row`
// ignored), in slices of a few MiB, so that a large array shows progress
// and an interrupt is seen between slices.
void write_in_slices(hid_t dataset, hid_t type, std::size_t row, std::size_t count,
                     std::size_t element_size, const void* bytes, const WrittenBytes& written,
                     const std::string& what);

// The machine's int32, float or double; throws for an undelivered type.
hid_t native_type(k7m::ElementType type);

}  // namespace k7m::inspector
