/*
 * Compares two files and gathers their differences in a DiffReport. compare_files() compares the
 * descriptive texts, then reads each file's directory into a Side. Named arrays are matched by
 * name and step position, the others by QEL number. Both ways lead to compare_pair(), which checks
 * type and count from the directories before it loads values, so arrays of different shape are
 * never read.
 */
#include "diff_files.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "catalogue.hpp"
#include "inspector_error.hpp"
#include "interrupt.hpp"

namespace k7m::inspector {

namespace {

using Infos = std::map<std::int32_t, k7m::ArrayInfo>;

// One file's side of the walk: its directory, read once.
struct Side {
    // A reference, so the file must outlive its Side; it also lets a const Side call the file's
    // non-const methods.
    k7m::File& file;
    Catalogue catalogue;
    Infos infos;

    explicit Side(k7m::File& f) : file(f), catalogue(read_catalogue(f)) {
        // If a number occurs in several entries, emplace() keeps the info of the first.
        for (const auto& entry : catalogue.entries) infos.emplace(entry.qel_number, entry.info);
    }

    std::optional<k7m::ArrayInfo> info(std::int32_t number) const {
        const auto at = infos.find(number);
        if (at == infos.end()) return std::nullopt;
        return at->second;
    }
};

void compare_texts(const std::string& what, const std::vector<std::string>& a,
                   const std::vector<std::string>& b, DiffReport& report) {
    const auto item = [](const std::vector<std::string>& list,
                         std::size_t i) -> std::optional<std::string> {
        if (i < list.size()) return list[i];
        return std::nullopt;
    };
    // Runs to the end of the longer list. A missing item is nullopt, which differs even from an
    // empty text: {"x"} against {"x", "y"} reports index 1 with nothing for a and "y" for b.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (item(a, i) != item(b, i)) report.texts.push_back({what, i, item(a, i), item(b, i)});
    }
}

void compare_facts(k7m::File& a, k7m::File& b, DiffReport& report) {
    const std::string program_a = a.program();
    const std::string program_b = b.program();
    // A single text rather than a list, hence no index.
    if (program_a != program_b)
        report.texts.push_back({"program", std::nullopt, program_a, program_b});
    compare_texts("header", a.header(), b.header(), report);
    compare_texts("geometry_names", a.geometry_names(), b.geometry_names(), report);
    compare_texts("result_names", a.result_names(), b.result_names(), report);
}

// Names in their first file's order, each once, that can name an array.
std::vector<std::string> usable_names(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& name : names)
        if (k7m::is_array_name(name) && seen.insert(name).second) out.push_back(name);
    return out;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The names to compare: those asked for, else every name of either file.
std::vector<std::string> chosen_names(const std::vector<std::string>& asked,
                                      const std::vector<std::string>& a,
                                      const std::vector<std::string>& b) {
    // The names of a keep their order, and those found only in b follow.
    if (asked.empty()) {
        std::vector<std::string> all = a;
        for (const auto& name : b)
            if (!contains(all, name)) all.push_back(name);
        return all;
    }
    // A name that just one file has passes here; compare_named() then reports it as missing from
    // the other.
    for (const auto& name : asked)
        if (!contains(a, name) && !contains(b, name))
            throw InspectorError("neither file has an array named " + name);
    return usable_names(asked);
}

void record_largest(const ArrayLabel& label, const ValueComparison& values, DiffReport& report) {
    const auto keep = [&](std::optional<Largest>& kept, const std::optional<ValueDifference>& d,
                          double ValueDifference::*field) {
        // Strictly greater, so the first of equal differences stays: after 0.5, another 0.5
        // changes nothing and 0.7 replaces it. `field` lets the same code serve absolute and
        // relative differences.
        if (d && (!kept || (*d).*field > kept->difference))
            kept = Largest{(*d).*field, label, d->element};
    };
    keep(report.largest_absolute, values.largest_absolute, &ValueDifference::absolute);
    keep(report.largest_relative, values.largest_relative, &ValueDifference::relative);
}

// The view does not own the bytes, so `array` must outlive it. The name is left out, as the report
// takes it from the label.
ArrayView view_of(const k7m::Array& array) {
    return ArrayView{array.qel_number(), std::nullopt, array.type(), array.size(), array.bytes()};
}

// Compares one array of a with one of b. The label carries a's QEL number and `number_b` is b's,
// because the same name and step can have different numbers in the two files.
void compare_pair(const Side& a, const Side& b, const ArrayLabel& label, std::int32_t number_b,
                  const DiffSettings& settings, DiffReport& report) {
    stop_if_interrupted();
    const auto info_a = a.info(label.qel_number);
    const auto info_b = b.info(number_b);
    // With no entry in either directory there is nothing to compare, and the pair is not counted.
    if (!info_a && !info_b) return;
    if (!info_a || !info_b || info_a->type != info_b->type || info_a->count != info_b->count) {
        report.shapes.push_back({label, info_a, info_b});
        return;
    }
    // Counted before the test below, so `arrays_unread` is a part of `arrays_compared`.
    ++report.arrays_compared;
    if (!k7m::is_delivered(info_a->type)) {
        ++report.arrays_unread;
        return;
    }
    // Only these two arrays are in memory; they go before the next pair.
    const k7m::Array array_a = a.file.array(label.qel_number);
    const k7m::Array array_b = b.file.array(number_b);
    ValueComparison values = compare_values(view_of(array_a), view_of(array_b), settings.tolerance,
                                            settings.max_reports, stop_if_interrupted);
    // Must come before `values` is moved away. It also runs when `differing` is 0, so the largest
    // differences take in pairs that get no entry of their own.
    record_largest(label, values, report);
    if (values.differing > 0)
        report.values.push_back({label, info_a->type, info_a->count, std::move(values)});
}

void compare_named(const Side& a, const Side& b, const DiffSettings& settings, DiffReport& report) {
    const auto names_a = usable_names(a.catalogue.names);
    const auto names_b = usable_names(b.catalogue.names);
    for (const auto& name : chosen_names(settings.arrays, names_a, names_b)) {
        const bool in_a = contains(names_a, name);
        const bool in_b = contains(names_b, name);
        if (!in_b) report.names_only_in_a.push_back(name);
        if (!in_a) report.names_only_in_b.push_back(name);
        if (!in_a || !in_b) continue;
        const auto steps_a = a.file.qel_numbers(name);
        const auto steps_b = b.file.qel_numbers(name);
        // Unequal step counts are reported, yet the steps both files have are still compared: with
        // 5 and 3 steps, positions 0 to 2.
        if (steps_a.size() != steps_b.size())
            report.step_counts.push_back({name, steps_a.size(), steps_b.size()});
        for (std::size_t i = 0; i < std::min(steps_a.size(), steps_b.size()); ++i) {
            const ArrayLabel label{name, static_cast<std::int32_t>(i), steps_a[i]};
            compare_pair(a, b, label, steps_b[i], settings, report);
        }
    }
}

std::set<std::int32_t> unnamed_numbers(const Side& side) {
    std::set<std::int32_t> numbers;
    for (const auto& entry : side.catalogue.entries)
        if (!entry.name) numbers.insert(entry.qel_number);
    return numbers;
}

// Arrays that no name lists are matched by their QEL numbers.
void compare_unnamed(const Side& a, const Side& b, const DiffSettings& settings,
                     DiffReport& report) {
    // Sets, so the numbers are visited and reported in ascending order.
    const auto numbers_a = unnamed_numbers(a);
    const auto numbers_b = unnamed_numbers(b);
    for (const std::int32_t number : numbers_a) {
        if (numbers_b.count(number) == 0) {
            report.unnamed_only_in_a.push_back(number);
            continue;
        }
        // Without a name there is no step position, so the label's index is just 0.
        compare_pair(a, b, ArrayLabel{std::nullopt, 0, number}, number, settings, report);
    }
    for (const std::int32_t number : numbers_b)
        if (numbers_a.count(number) == 0) report.unnamed_only_in_b.push_back(number);
}

}  // namespace

DiffReport compare_files(k7m::File& a, k7m::File& b, const DiffSettings& settings) {
    DiffReport report;
    report.tolerance = settings.tolerance;
    compare_facts(a, b, report);
    const Side side_a(a);
    const Side side_b(b);
    compare_named(side_a, side_b, settings, report);
    // When names were asked for, the comparison is limited to them and unnamed arrays are left
    // out.
    if (settings.arrays.empty()) compare_unnamed(side_a, side_b, settings, report);
    return report;
}

}  // namespace k7m::inspector
