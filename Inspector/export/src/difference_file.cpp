/*
 * Writes element-wise differences of array pairs into a netCDF-4 file and remembers the largest of
 * each variable. The constructor creates the variables and maps each QEL number to its places in
 * the layout; add() then looks up a pair there, writes the row and passes nonzero differences to
 * keep_worst. The ranked lists stay in memory until close() stores them as attributes, so close()
 * has to be called after the last add().
 */
#include "export/difference_file.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "export/hdf5_parts.hpp"
#include "model/interrupt.hpp"

namespace k7m::inspector {

namespace {

// The layout with every variable of doubles: a difference of integers or
// reals is exact as a double.
k7m::VariableLayout of_doubles(k7m::VariableLayout layout) {
    for (auto& v : layout.variables) v.type = k7m::ElementType::double_precision;
    return layout;
}

// Plain subtraction would give NaN for two equal infinities, so equal values are settled first. A
// NaN on one side only still comes out as NaN.
double difference(double a, double b) {
    const bool same = a == b || (std::isnan(a) && std::isnan(b));
    return same ? 0 : b - a;
}

// A NaN compares false with everything and would break the sorted order keep_worst relies on, so
// it ranks as infinity.
double rank_of(double difference) {
    return std::isnan(difference) ? std::numeric_limits<double>::infinity() : std::fabs(difference);
}

std::vector<double> values_of(const ArrayView& array) {
    std::vector<double> values;
    values.reserve(array.count);
    for_each_value(
        array, [&](auto value) { values.push_back(static_cast<double>(value)); },
        stop_if_interrupted);
    return values;
}

}  // namespace

DifferenceFile::DifferenceFile(const std::filesystem::path& path, const k7m::VariableLayout& layout,
                               std::size_t worst_kept)
    : variables_(of_doubles(layout).variables),
      writer_(path, of_doubles(layout), 0, Unwritten::nan),
      worst_(layout.variables.size()),
      worst_kept_(worst_kept) {
    // A number listed by two variables gets an entry for each, and add() fills both rows.
    for (std::size_t v = 0; v < variables_.size(); ++v) {
        const auto& numbers = variables_[v].qel_numbers;
        for (std::size_t row = 0; row < numbers.size(); ++row)
            rows_.emplace(numbers[row], std::pair{v, row});
    }
}

void DifferenceFile::write_files(const std::string& file_a, const std::string& file_b) {
    const hid_t root = writer_.file();
    write_string_attribute(root, "file_a", file_a);
    write_string_attribute(root, "file_b", file_b);
}

void DifferenceFile::add(const ArrayView& a, const ArrayView& b) {
    const auto [first, last] = rows_.equal_range(a.qel_number);
    if (first == last) return;
    // Starts as A's values and is overwritten in place with the differences.
    std::vector<double> differences = values_of(a);
    const std::vector<double> values_b = values_of(b);
    for (std::size_t i = 0; i < differences.size() && i < values_b.size(); ++i)
        differences[i] = difference(differences[i], values_b[i]);
    for (auto at = first; at != last; ++at) {
        const auto [variable, row] = at->second;
        // write_row needs exactly the variable's count of values, so a place of another size is
        // passed over and its row keeps the NaN fill.
        if (differences.size() != variables_[variable].count) continue;
        writer_.write_row(variable, row, differences);
        // NaN != 0 is true, so NaN differences are ranked too; exact matches are not.
        for (std::size_t i = 0; i < differences.size(); ++i)
            if (differences[i] != 0)
                keep_worst(variable, Worst{row, i, differences[i], rank_of(differences[i])});
    }
}

void DifferenceFile::keep_worst(std::size_t variable, const Worst& entry) {
    auto& kept = worst_[variable];
    // Largest first; a tie keeps the earlier position.
    const auto later = [](const Worst& x, const Worst& y) { return x.rank > y.rank; };
    // A full list turns away an entry that does not rank above its last. The empty() test covers a
    // worst_kept_ of 0, where back() would have no element to read.
    if (kept.size() == worst_kept_ && (kept.empty() || !later(entry, kept.back()))) return;
    // upper_bound inserts behind equal ranks. Keeping 2 with ranks 5 and 3, an entry of rank 4
    // gives 5, 4, 3, and the 3 is dropped.
    kept.insert(std::upper_bound(kept.begin(), kept.end(), entry, later), entry);
    if (kept.size() > worst_kept_) kept.pop_back();
}

void DifferenceFile::close() {
    for (std::size_t v = 0; v < variables_.size(); ++v) {
        std::vector<std::int32_t> elements;
        std::vector<std::int32_t> rows;
        std::vector<double> differences;
        for (const auto& w : worst_[v]) {
            elements.push_back(static_cast<std::int32_t>(w.element));
            rows.push_back(static_cast<std::int32_t>(w.row));
            differences.push_back(w.difference);
        }
        // The attributes need the datasets open, so the writer is closed only after this loop. A
        // variable without differences gets empty lists.
        const hid_t dataset = writer_.variable(v);
        write_ints_attribute(dataset, "worst_elements", elements);
        if (variables_[v].dimensions.size() == 2) write_ints_attribute(dataset, "worst_rows", rows);
        write_doubles_attribute(dataset, "worst_differences", differences);
    }
    writer_.close();
}

}  // namespace k7m::inspector
