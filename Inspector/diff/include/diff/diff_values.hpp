// Element-by-element comparison of two arrays of one element type, with an
// absolute and a relative tolerance. It knows nothing of files or runners, so
// that it can be tested and fuzzed on plain bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "model/array_view.hpp"

namespace k7m::inspector {

// How the parts of a tolerance make one allowance for |a − b|.
enum class Combination {
    sum,     // atol + rtol × |b| + peak × P (as numpy.isclose, with the peak term)
    either,  // max(atol, rtol × |b|, peak × P): within any one of them
};

// "sum" or "either", as --combine takes them.
const char* combination_name(Combination combination);

struct Tolerance {
    double absolute = 0;       // atol
    double relative = 0;       // rtol, a fraction of |b|
    bool strict_zero = false;  // -0.0 and 0.0 differ
    double peak = 0;           // a fraction of P, the largest finite magnitude of A's array
    Combination combination = Combination::sum;
};

// Whether a and b agree: |a − b| within the allowance that `tolerance`
// combines, `peak_of_a` being P. NaN agrees with NaN only, an infinity with
// the same infinity only (no tolerance makes inf and 1e308 agree), and -0.0
// with 0.0 unless strict_zero.
bool agree(double a, double b, const Tolerance& tolerance, double peak_of_a = 0);

// P of an array: the largest magnitude of its finite values, 0 for none.
double peak_magnitude(const ArrayView& array);

// One pair of elements. Integers and reals are exact as doubles.
struct ValueDifference {
    std::size_t element = 0;
    double a = 0;
    double b = 0;
    double absolute = 0;  // |a − b|; infinity when a NaN or an infinity differs
    // absolute / |b|; infinity when b is 0 and a is not, or when absolute is
    double relative = 0;
};

struct ValueComparison {
    std::size_t compared = 0;            // element pairs
    std::size_t differing = 0;           // pairs that do not agree
    std::vector<ValueDifference> first;  // the first `max_reports` of those
    // The largest differences over every pair, agreeing or not; none when
    // every pair is identical.
    std::optional<ValueDifference> largest_absolute;
    std::optional<ValueDifference> largest_relative;
    double peak_of_a = 0;  // P, found only when the tolerance has a peak part
};

// Compares a and b element by element. Their types must be the same (else
// nothing is compared); of unequal counts only the common elements are.
// `every_so_often` is called between long runs of elements (for interrupts).
ValueComparison compare_values(const ArrayView& a, const ArrayView& b, const Tolerance& tolerance,
                               std::size_t max_reports,
                               const std::function<void()>& every_so_often = {});

}  // namespace k7m::inspector
