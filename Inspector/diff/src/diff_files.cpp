/*
 * Compares two files in two stages and collects all findings in one DiffReport. The texts come
 * first, then the directories are walked by name and, for arrays without a name, by number. This
 * walk reads no values: it reports names, step counts and shapes that differ, and check_pair
 * queues in Walk::pending the pairs that have the same type and count. compare_pending then reads
 * the queued arrays in batches and compares their values, so it has to run after both walks.
 */
#include "diff/diff_files.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <span>

#include "model/catalogue.hpp"
#include "model/inspector_error.hpp"
#include "model/interrupt.hpp"
#include "name_pattern.hpp"

namespace k7m::inspector {

namespace {

using Infos = std::map<std::int32_t, k7m::ArrayInfo>;

// One file's side of the walk: its directory, read once.
struct Side {
    // A reference only, so the file must outlive the Side.
    k7m::File& file;
    Catalogue catalogue;
    Infos infos;

    // emplace keeps the first entry when the directory lists a number more than once, as an array
    // with several names would be.
    explicit Side(k7m::File& f) : file(f), catalogue(read_catalogue(f)) {
        for (const auto& entry : catalogue.entries) infos.emplace(entry.qel_number, entry.info);
    }

    // Empty when the directory has no such number, which is how check_pair learns that one file
    // lacks an array.
    std::optional<k7m::ArrayInfo> info(std::int32_t number) const {
        const auto at = infos.find(number);
        if (at == infos.end()) return std::nullopt;
        return at->second;
    }
};

// Items are paired by position, without any realignment: a line inserted at the top of one list
// can make every later item differ. The longer list sets the range, so {"x", "y"} against {"x"}
// gives one difference, at item 1, with b empty.
void compare_texts(const std::string& what, const std::vector<std::string>& a,
                   const std::vector<std::string>& b, DiffReport& report) {
    const auto item = [](const std::vector<std::string>& list,
                         std::size_t i) -> std::optional<std::string> {
        // Past the end is nullopt, not "", so a missing item still differs from an empty one.
        if (i < list.size()) return list[i];
        return std::nullopt;
    };
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (item(a, i) != item(b, i)) report.texts.push_back({what, i, item(a, i), item(b, i)});
    }
}

// The program has no switch in IgnoredTexts and is compared in every run. It is a single text,
// hence the empty item number.
void compare_facts(k7m::File& a, k7m::File& b, const IgnoredTexts& ignored, DiffReport& report) {
    const std::string program_a = a.program();
    const std::string program_b = b.program();
    if (program_a != program_b)
        report.texts.push_back({"program", std::nullopt, program_a, program_b});
    if (!ignored.header) compare_texts("header", a.header(), b.header(), report);
    if (!ignored.geometry_names)
        compare_texts("geometry_names", a.geometry_names(), b.geometry_names(), report);
    if (!ignored.result_names)
        compare_texts("result_names", a.result_names(), b.result_names(), report);
}

bool excluded(const DiffSettings& settings, const std::string& subject) {
    return std::any_of(
        settings.excluded.begin(), settings.excluded.end(),
        [&](const std::string& pattern) { return matches_pattern(pattern, subject); });
}

// Names in their first file's order, each once, that can name an array.
std::vector<std::string> usable_names(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    // The name check comes first, and insert gives second == true only for a name not met before,
    // so `out` keeps the order of first appearance while `seen` only filters.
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
    // A's names in A's order, then those only B has: {X, Y} and {Y, Z} give X, Y, Z.
    if (asked.empty()) {
        std::vector<std::string> all = a;
        for (const auto& name : b)
            if (!contains(all, name)) all.push_back(name);
        return all;
    }
    // Checked before any array is compared, so a mistyped name stops the run instead of giving a
    // report that finds no difference. Since a and b hold usable names only, an asked name that
    // cannot name an array throws here too, and usable_names below has only repeats left to drop.
    for (const auto& name : asked)
        if (!contains(a, name) && !contains(b, name))
            throw InspectorError("neither file has an array named " + name);
    return usable_names(asked);
}

void record_largest(const ArrayLabel& label, const ValueComparison& values, DiffReport& report) {
    // `field` picks which measure is kept, so one lambda serves both. The strict > leaves the
    // earliest array in place on a tie, also between two infinite differences. An empty `d` means
    // that the pair had nothing to measure.
    const auto keep = [&](std::optional<Largest>& kept, const std::optional<ValueDifference>& d,
                          double ValueDifference::*field) {
        if (d && (!kept || (*d).*field > kept->difference))
            kept = Largest{(*d).*field, label, d->element};
    };
    keep(report.largest_absolute, values.largest_absolute, &ValueDifference::absolute);
    keep(report.largest_relative, values.largest_relative, &ValueDifference::relative);
}

ArrayView view_of(const k7m::Array& array) {
    return ArrayView{array.qel_number(), std::nullopt, array.type(), array.size(), array.bytes()};
}

// A pair of arrays of one type and count whose values are still to compare.
struct ValuePair {
    // The label carries A's number and number_b carries B's, since one name and step may have
    // different numbers in the two files. `info` is A's but holds for both, as only pairs of equal
    // type and count are queued.
    ArrayLabel label;
    std::int32_t number_b = 0;
    k7m::ArrayInfo info;
};

// The two files, what is found, and the pairs whose values are to be read.
struct Walk {
    const Side& a;
    const Side& b;
    const DiffSettings& settings;
    DiffReport& report;
    std::vector<ValuePair> pending;
};

// Sorts a pair into one of four outcomes: in neither directory, nothing is recorded; in one only,
// or with another type or count, a shape difference; of a type that is not delivered, counted as
// compared and as unread; otherwise queued for its values.
void check_pair(Walk& walk, const ArrayLabel& label, std::int32_t number_b) {
    const auto info_a = walk.a.info(label.qel_number);
    const auto info_b = walk.b.info(number_b);
    if (!info_a && !info_b) return;
    // The two emptiness tests must stay first, as the rest dereferences both infos. A pair that
    // ends here is not counted in arrays_compared.
    if (!info_a || !info_b || info_a->type != info_b->type || info_a->count != info_b->count) {
        walk.report.shapes.push_back({label, info_a, info_b});
        return;
    }
    ++walk.report.arrays_compared;
    if (!k7m::is_delivered(info_a->type)) {
        ++walk.report.arrays_unread;
        return;
    }
    walk.pending.push_back({label, number_b, *info_a});
}

void compare_named(Walk& walk) {
    const auto names_a = usable_names(walk.a.catalogue.names);
    const auto names_b = usable_names(walk.b.catalogue.names);
    for (const auto& name : chosen_names(walk.settings.arrays, names_a, names_b)) {
        // Tested before the lists are filled, so an excluded name is not reported as missing from
        // either file.
        if (excluded(walk.settings, name)) continue;
        const bool in_a = contains(names_a, name);
        const bool in_b = contains(names_b, name);
        if (!in_b) walk.report.names_only_in_a.push_back(name);
        if (!in_a) walk.report.names_only_in_b.push_back(name);
        if (!in_a || !in_b) continue;
        stop_if_interrupted();
        const auto steps_a = walk.a.file.qel_numbers(name);
        const auto steps_b = walk.b.file.qel_numbers(name);
        if (steps_a.size() != steps_b.size())
            walk.report.step_counts.push_back({name, steps_a.size(), steps_b.size()});
        // Steps are paired by position. With 3 steps against 5, steps 0 to 2 are compared and the
        // other two show only in step_counts.
        for (std::size_t i = 0; i < std::min(steps_a.size(), steps_b.size()); ++i)
            check_pair(walk, ArrayLabel{name, static_cast<std::int32_t>(i), steps_a[i]},
                       steps_b[i]);
    }
}

// The ordered set drops repeats and makes the unnamed arrays appear in ascending order in the
// report.
std::set<std::int32_t> unnamed_numbers(const Side& side) {
    std::set<std::int32_t> numbers;
    for (const auto& entry : side.catalogue.entries)
        if (!entry.name) numbers.insert(entry.qel_number);
    return numbers;
}

// Arrays that no name lists are matched by their QEL numbers.
void compare_unnamed(Walk& walk) {
    const auto numbers_a = unnamed_numbers(walk.a);
    const auto numbers_b = unnamed_numbers(walk.b);
    // The number as decimal text, the same subject that pattern_subject gives an unnamed array, so
    // exclusions and tolerance rules match alike.
    const auto left_out = [&](std::int32_t number) {
        return excluded(walk.settings, std::to_string(number));
    };
    for (const std::int32_t number : numbers_a) {
        if (left_out(number)) continue;
        // numbers_b holds unnamed arrays only, so a number that has a name in B is listed here as
        // unnamed only in A.
        if (!numbers_b.contains(number))
            walk.report.unnamed_only_in_a.push_back(number);
        else
            check_pair(walk, ArrayLabel{std::nullopt, 0, number}, number);
    }
    for (const std::int32_t number : numbers_b)
        if (!numbers_a.contains(number) && !left_out(number))
            walk.report.unnamed_only_in_b.push_back(number);
}

// Pairs are read in batches of at most this many bytes per file (or one
// larger array alone): few requests, and memory bounded whatever the file.
constexpr std::uint64_t kBatchBytes = 16 << 20;

// The loop indexes both results like `batch`, so it relies on arrays() giving one array for each
// number asked, in that order.
void compare_values_of(Walk& walk, std::span<const ValuePair> batch) {
    std::vector<std::int32_t> numbers_a;
    std::vector<std::int32_t> numbers_b;
    for (const auto& pair : batch) {
        numbers_a.push_back(pair.label.qel_number);
        numbers_b.push_back(pair.number_b);
    }
    const std::vector<k7m::Array> arrays_a = walk.a.file.arrays(numbers_a);
    const std::vector<k7m::Array> arrays_b = walk.b.file.arrays(numbers_b);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const ArrayLabel& label = batch[i].label;
        // The subject leaves out the step, so one rule covers every load step of a name.
        const ToleranceRule* rule = matching_rule(walk.settings.rules, pattern_subject(label));
        const Tolerance& tolerance = rule ? rule->tolerance : walk.settings.tolerance;
        const ArrayView a = view_of(arrays_a[i]);
        const ArrayView b = view_of(arrays_b[i]);
        ValueComparison values =
            compare_values(a, b, tolerance, walk.settings.max_reports, stop_if_interrupted);
        // Called for agreeing pairs too, not just for those that enter the report.
        if (walk.settings.on_compared) walk.settings.on_compared(ComparedPair{label, a, b});
        // Has to come before the push_back below, which moves `values` away.
        record_largest(label, values, walk.report);
        if (values.differing > 0)
            walk.report.values.push_back({label, batch[i].info.type, batch[i].info.count,
                                          std::move(values),
                                          rule ? std::optional(rule->pattern) : std::nullopt});
    }
}

void compare_pending(Walk& walk) {
    const std::span<const ValuePair> pending(walk.pending);
    std::size_t first = 0;
    while (first < pending.size()) {
        stop_if_interrupted();
        // The first pair is taken whatever its size, which guarantees progress when one array
        // exceeds the limit. Arrays of 10, 5 and 4 MiB give a batch of 15 MiB and then one of 4,
        // because 19 would pass 16.
        std::size_t end = first + 1;
        std::uint64_t bytes = pending[first].info.bytes();
        while (end < pending.size() && bytes + pending[end].info.bytes() <= kBatchBytes)
            bytes += pending[end++].info.bytes();
        compare_values_of(walk, pending.subspan(first, end - first));
        first = end;
    }
}

}  // namespace

std::string pattern_subject(const ArrayLabel& label) {
    return label.name ? *label.name : std::to_string(label.qel_number);
}

DiffReport compare_files(k7m::File& a, k7m::File& b, const DiffSettings& settings) {
    DiffReport report;
    report.tolerance = settings.tolerance;
    report.rules = settings.rules;
    compare_facts(a, b, settings.ignored, report);
    const Side side_a(a);
    const Side side_b(b);
    Walk walk{side_a, side_b, settings, report, {}};
    compare_named(walk);
    // Asking for arrays by name leaves the unnamed ones out altogether.
    if (settings.arrays.empty()) compare_unnamed(walk);
    compare_pending(walk);
    return report;
}

}  // namespace k7m::inspector
