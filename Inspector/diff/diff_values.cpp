/*
 * Compares two arrays of one element type pair by pair, as doubles. Each pair takes two separate
 * paths: the tolerance decides whether it counts as differing, while the largest differences are
 * tracked for pairs within tolerance too.
 */
#include "diff/diff_values.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace k7m::inspector {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool same_non_finite_or_equal(double a, double b, bool strict_zero) {
    // NaN equals nothing under ==, so two NaNs are matched here by hand.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (a != b) return false;
    return !strict_zero || std::signbit(a) == std::signbit(b);
}

ValueDifference difference_of(std::size_t element, double a, double b) {
    ValueDifference d{element, a, b, 0, 0};
    if (std::isnan(a) && std::isnan(b)) return d;
    if (std::isfinite(a) && std::isfinite(b)) {
        d.absolute = std::fabs(a - b);
    } else {
        // Equal infinities are 0 apart. NaN against a number fails the == and counts as infinitely
        // far.
        d.absolute = a == b ? 0 : kInfinity;
    }
    // Leaves relative at 0 for two zeros, which the next line would make infinite.
    if (d.absolute == 0) return d;
    d.relative = b == 0 ? kInfinity : d.absolute / std::fabs(b);
    return d;
}

void keep_largest(std::optional<ValueDifference>& kept, const ValueDifference& d, double key,
                  double ValueDifference::*field) {
    if (key == 0) return;
    // The strict comparison keeps the earliest element among equals.
    if (!kept || key > (*kept).*field) kept = d;
}

template <class T>
T element_at(const ArrayView& view, std::size_t i) {
    T value;
    // Copying the bytes avoids any demand on their alignment.
    std::memcpy(&value, view.bytes.data() + i * sizeof(T), sizeof(T));
    return value;
}

template <class T>
void compare_as(const ArrayView& a, const ArrayView& b, const Tolerance& tolerance,
                std::size_t max_reports, const std::function<void()>& every_so_often,
                ValueComparison& out) {
    constexpr std::size_t kRun = 1 << 16;
    // Only the length both arrays share is compared; a longer one's surplus is ignored.
    const std::size_t n = std::min(a.bytes.size(), b.bytes.size()) / sizeof(T);
    out.compared = n;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<double>(element_at<T>(a, i));
        const auto y = static_cast<double>(element_at<T>(b, i));
        if (!agree(x, y, tolerance)) {
            ++out.differing;
            if (out.first.size() < max_reports) out.first.push_back(difference_of(i, x, y));
        }
        // Equal pairs (and NaN against NaN) add nothing to the largest.
        if (x != y) {
            const ValueDifference d = difference_of(i, x, y);
            keep_largest(out.largest_absolute, d, d.absolute, &ValueDifference::absolute);
            keep_largest(out.largest_relative, d, d.relative, &ValueDifference::relative);
        }
        // Runs after elements 65535, 131071 and so on, so shorter arrays never call it.
        if (i % kRun == kRun - 1 && every_so_often) every_so_often();
    }
}

}  // namespace

bool agree(double a, double b, const Tolerance& tolerance) {
    if (same_non_finite_or_equal(a, b, tolerance.strict_zero)) return true;
    // Otherwise 5 against infinity would pass under a positive relative tolerance, both sides of
    // the last test being infinite.
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    if (a == b) return false;  // only -0.0 against 0.0 under strict_zero
    // The relative part scales with b, so order matters: with absolute 0 and relative 0.5, 1
    // against 2 agrees (1 <= 1) but 2 against 1 does not (1 > 0.5).
    return std::fabs(a - b) <= tolerance.absolute + tolerance.relative * std::fabs(b);
}

ValueComparison compare_values(const ArrayView& a, const ArrayView& b, const Tolerance& tolerance,
                               std::size_t max_reports,
                               const std::function<void()>& every_so_often) {
    ValueComparison out;
    // Different types give an empty result with compared at 0, not an error.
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
