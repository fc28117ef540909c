// The netCDF-4 layout of `export`: an HDF5 file that netCDF readers open as
// it stands, one variable per variable of k7m::variable_layout (the layout
// the Python package's xarray backend shows). Each dimension is an HDF5
// dimension scale: `step` a coordinate variable 0 ... n-1, the others
// netCDF's dimensions without a variable. A variable with one row per load
// step (or entry) is stored in chunks of one row, compressed with deflate at
// the level asked for (0: none). Attributes: on the root the result file's
// facts and `skipped_arrays`; on each variable `qel_numbers`, `type_code`
// and `array_name` (the name in the file, which netcdf_name may escape).
#pragma once

#include <filesystem>
#include <k7m/file.hpp>
#include <k7m/variables.hpp>
#include <span>
#include <string>
#include <vector>

#include "export/hdf5_handle.hpp"
#include "export/hdf5_parts.hpp"
#include "model/file_facts.hpp"

namespace k7m::inspector {

// Throws InspectorError when a deflate level is asked of an HDF5 without the
// deflate filter, which would otherwise store the chunks as they are and still
// name the filter.
void check_deflate_available(int deflate_level);

// What a row that is never written reads as: HDF5's default (zeros), or NaN
// in the variables of reals and doubles.
enum class Unwritten { zero, nan };

class NetcdfWriter {
  public:
    // Creates `path` with the dimensions and variables of `layout`.
    NetcdfWriter(const std::filesystem::path& path, const k7m::VariableLayout& layout,
                 int deflate_level, Unwritten unwritten = Unwritten::zero);

    void write_facts(const FileFacts& facts, const std::vector<std::string>& skipped);
    // Row `row` (0 for a variable of one row) of the layout's variable
    // `variable`, which `array` must match in type and count.
    // `written` is told of each slice written.
    void write_row(std::size_t variable, std::size_t row, const k7m::Array& array,
                   const WrittenBytes& written = {});
    // The same for a variable of doubles, from `values` (its count of them).
    void write_row(std::size_t variable, std::size_t row, std::span<const double> values);

    // The file, and the dataset of a variable, for attributes of their own.
    hid_t file() const { return file_.get(); }
    hid_t variable(std::size_t index) const { return variables_.at(index).get(); }

    // Flushes and closes the file; throws if HDF5 could not.
    void close();

  private:
    void define(const k7m::VariableLayout& layout, int deflate_level, Unwritten unwritten);
    void write_bytes(std::size_t variable, std::size_t row, const void* bytes,
                     const WrittenBytes& written, const std::string& what);

    FileHandle file_;
    std::vector<DatasetHandle> variables_;
    std::vector<k7m::Variable> layout_;
};

}  // namespace k7m::inspector
