/*
 * Compares two arrays pair by pair. compare_values picks the element type and hands over to
 * compare_as, which widens each pair to double, asks agree for the verdict and difference_of for
 * the size of the difference. Verdict and size are separate, so the largest differences also cover
 * pairs within tolerance. When the tolerance has a peak part, A is read through once beforehand to
 * find P.
 */
#include "diff/diff_values.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace k7m::inspector {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The cases that no allowance decides. Under strict_zero, -0.0 against 0.0 gives false although a
// == b, which agree has to catch again later.
bool same_non_finite_or_equal(double a, double b, bool strict_zero) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (a != b) return false;
    return !strict_zero || std::signbit(a) == std::signbit(b);
}

// 3 against 4 gives absolute 1 and relative 0.25; 3 against 0 gives 3 and infinity. Finite values
// can overflow too: 1e308 against -1e308 is infinitely far apart in both measures.
ValueDifference difference_of(std::size_t element, double a, double b) {
    ValueDifference d{element, a, b, 0, 0};
    if (std::isnan(a) && std::isnan(b)) return d;
    if (std::isfinite(a) && std::isfinite(b)) {
        d.absolute = std::fabs(a - b);
    } else {
        d.absolute = a == b ? 0 : kInfinity;
    }
    if (d.absolute == 0) return d;
    // inf against -inf is infinitely far apart, not inf / inf.
    d.relative = b == 0 || std::isinf(d.absolute) ? kInfinity : d.absolute / std::fabs(b);
    return d;
}

void keep_largest(std::optional<ValueDifference>& kept, const ValueDifference& d, double key,
                  double ValueDifference::*field) {
    // NaN against NaN gets past x != y in compare_as, but its difference is 0 and it stops here.
    if (key == 0) return;
    // The strict > keeps the earliest element among equals.
    if (!kept || key > (*kept).*field) kept = d;
}

template <class T>
T element_at(const ArrayView& view, std::size_t i) {
    T value;
    // Copied rather than cast, since the bytes need not be aligned for T.
    std::memcpy(&value, view.bytes.data() + i * sizeof(T), sizeof(T));
    return value;
}

template <class T>
void compare_as(const ArrayView& a, const ArrayView& b, const Tolerance& tolerance,
                std::size_t max_reports, const std::function<void()>& every_so_often,
                ValueComparison& out) {
    constexpr std::size_t kRun = 1 << 16;
    // The shorter array sets the count, and the division drops an incomplete last element.
    const std::size_t n = std::min(a.bytes.size(), b.bytes.size()) / sizeof(T);
    out.compared = n;
    if (tolerance.peak > 0) out.peak_of_a = peak_magnitude(a);
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<double>(element_at<T>(a, i));
        const auto y = static_cast<double>(element_at<T>(b, i));
        // Under strict_zero, -0.0 against 0.0 counts as differing here with a difference of 0, yet
        // never reaches the largest, because x == y.
        if (!agree(x, y, tolerance, out.peak_of_a)) {
            ++out.differing;
            if (out.first.size() < max_reports) out.first.push_back(difference_of(i, x, y));
        }
        // Equal pairs (and NaN against NaN) add nothing to the largest.
        if (x != y) {
            const ValueDifference d = difference_of(i, x, y);
            keep_largest(out.largest_absolute, d, d.absolute, &ValueDifference::absolute);
            keep_largest(out.largest_relative, d, d.relative, &ValueDifference::relative);
        }
        // First true at element 65535, then every 65536 elements.
        if (i % kRun == kRun - 1 && every_so_often) every_so_often();
    }
}

}  // namespace

const char* combination_name(Combination combination) {
    return combination == Combination::sum ? "sum" : "either";
}

bool agree(double a, double b, const Tolerance& tolerance, double peak_of_a) {
    if (same_non_finite_or_equal(a, b, tolerance.strict_zero)) return true;
    // Without this, 1 against infinity would pass with any relative part, as both the difference
    // and the allowance would be infinite.
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    if (a == b) return false;  // only -0.0 against 0.0 under strict_zero
    // Scaled by b alone, so the order matters: at 0.1, 100 against 111 agrees (11 within 11.1),
    // but 111 against 100 does not (11 over 10).
    const double relative = tolerance.relative * std::fabs(b);
    const double peak = tolerance.peak * peak_of_a;
    // With parts 1, 2 and 0, a difference of 2.5 passes as a sum (3) but not as either (2).
    const double allowance = tolerance.combination == Combination::sum
                                 ? tolerance.absolute + relative + peak
                                 : std::max({tolerance.absolute, relative, peak});
    return std::fabs(a - b) <= allowance;
}

double peak_magnitude(const ArrayView& array) {
    double peak = 0;
    for_each_value(
        array,
        [&](auto value) {
            const auto magnitude = std::fabs(static_cast<double>(value));
            // Infinities are skipped, as one of them would make the allowance infinite for the
            // whole array.
            if (std::isfinite(magnitude) && magnitude > peak) peak = magnitude;
        },
        [] {});
    return peak;
}

ValueComparison compare_values(const ArrayView& a, const ArrayView& b, const Tolerance& tolerance,
                               std::size_t max_reports,
                               const std::function<void()>& every_so_often) {
    ValueComparison out;
    // The empty result looks like one without differences, so callers must check the types first,
    // as check_pair does.
    if (a.type != b.type) return out;
    k7m::with_value_type(
        a.type,
        [&](auto sample) {
            compare_as<decltype(sample)>(a, b, tolerance, max_reports, every_so_often, out);
        },
        [] {});
    return out;
}

}  // namespace k7m::inspector
