// The file of differences of `qel diff --output`: B − A of every pair of
// arrays compared, in the netCDF-4 layout of `export` (A's labelled
// variables, each of doubles), so that h5py, netCDF readers and xarray open
// it as an export. A row whose pair was not compared holds NaN; where a and b
// agree exactly (NaN against NaN, an infinity against itself) it holds 0,
// elsewhere b − a as IEEE arithmetic gives it (NaN where either is NaN).
//
// Each variable carries, besides the export's attributes, the positions of
// its largest differences, largest first: `worst_elements` (the element
// along the last dimension), `worst_rows` (the row, for a variable of two
// dimensions) and `worst_differences` (b − a there). A NaN or infinite
// difference ranks above any finite one. The root carries `file_a` and
// `file_b`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <k7m/variables.hpp>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "export/netcdf_writer.hpp"
#include "model/array_view.hpp"

namespace k7m::inspector {

class DifferenceFile {
  public:
    // `layout` is A's; `worst_kept` how many positions each variable names.
    DifferenceFile(const std::filesystem::path& path, const k7m::VariableLayout& layout,
                   std::size_t worst_kept);

    // Root attributes: the paths of A and B as given.
    void write_files(const std::string& file_a, const std::string& file_b);

    // B − A of a pair of one type and count, `a.qel_number` being A's number.
    // A number that no variable of the layout holds is not written.
    void add(const ArrayView& a, const ArrayView& b);

    // Writes the positions of the worst differences; flushes and closes.
    void close();

  private:
    struct Worst {
        std::size_t row = 0;
        std::size_t element = 0;
        double difference = 0;  // b − a
        double rank = 0;        // |b − a|, infinity for a NaN
    };

    void keep_worst(std::size_t variable, const Worst& entry);

    std::vector<k7m::Variable> variables_;
    NetcdfWriter writer_;
    // A's QEL number → (variable, row); a number that two names list is in both.
    std::multimap<std::int32_t, std::pair<std::size_t, std::size_t>> rows_;
    std::vector<std::vector<Worst>> worst_;
    std::size_t worst_kept_;
};

}  // namespace k7m::inspector
