#include "program_files.hpp"

#include <set>

#include "fixed_text.hpp"
#include "program_tables.hpp"

namespace qel::testing {
namespace {

constexpr std::size_t kLineCodes = 256;
constexpr std::size_t kResultCodes = 40;
constexpr std::size_t kDynamicCodes = 80;

// Makes four blocks whatever the number of lines: a missing line is encoded from an empty string,
// and a fifth or later line is dropped. Line i therefore belongs to block i even when earlier
// lines are empty.
Ints header_codes(const std::vector<std::string>& lines) {
    Ints codes;
    for (std::size_t i = 0; i < 4; ++i) {
        const Ints line = char_codes(i < lines.size() ? lines[i] : std::string(), kLineCodes);
        codes.insert(codes.end(), line.begin(), line.end());
    }
    return codes;
}

std::int32_t count_of(const std::vector<std::string>& names) {
    return static_cast<std::int32_t>(names.size());
}

// The directory-layout parameters, with the content's overrides applied.
Ints directory_with(const ProgramFileContent& c,
                    // NOLINTNEXTLINE(performance-unnecessary-value-param): the loop writes p
                    std::vector<std::pair<std::string, std::int32_t>> p) {
    for (auto& [id, value] : p) {
        // Only parameters already in the list can be overridden; an override under another id is
        // ignored without an error.
        const auto it = c.parameters.find(id);
        if (it != c.parameters.end()) value = it->second;
    }
    return directory_structure(p);
}

// A name array's codes, or the content's replacement for it.
Ints array_or(const ProgramFileContent& c, const std::string& name, const Ints& codes) {
    const auto it = c.arrays.find(name);
    return it != c.arrays.end() ? it->second : codes;
}

// MSTRU with the parameters the LANTOR and TIRPAN recalls read. In the fixed
// layout only the parameters the fixed table knows come through.
Ints structure(const ProgramFileContent& c, bool with_integration_points) {
    const std::int32_t steps = c.load_steps;
    // This branch returns before the content's parameter overrides are looked at, so they act on
    // the directory layout only.
    if (c.fixed_layout) {
        return fixed_structure(
            {{1, 100}, {40, steps}, {111, count_of(c.element)}, {112, count_of(c.nodal)}});
    }
    std::vector<std::pair<std::string, std::int32_t>> p = {{"LENCGR", c.lencgr},
                                                           {"NELU", 12},
                                                           {"NELGRP", count_of(c.geometries)},
                                                           {"NNPRES", count_of(c.nodal)}};
    // TIRPAN files get NIPRES between NNPRES and NELRES, which makes ten parameters; LANTOR files
    // have the other nine and say nothing about integration points.
    if (with_integration_points) p.emplace_back("NIPRES", count_of(c.integration));
    p.insert(p.end(), {{"NELRES", count_of(c.element)},
                       {"NCURGL", count_of(c.global)},
                       {"NSTEP", steps},
                       {"NLP", steps},
                       {"MXSTEP", steps}});
    return directory_with(c, p);
}

// Counts up in steps of one: ramp(3, -1.0) gives -1, 0, 1. A count of zero or less gives an empty
// array.
Doubles ramp(int n, double start) {
    Doubles v;
    for (int i = 0; i < n; ++i) v.push_back(start + i);
    return v;
}

Floats ramp_floats(int n, float start) {
    Floats v;
    for (int i = 0; i < n; ++i) v.push_back(start + static_cast<float>(i));
    return v;
}

// The name arrays shared by the LANTOR and TIRPAN files.
void add_descriptions(ResultFileBuilder& b, const ProgramFileContent& c, bool tirpan) {
    b.add_array("MSTRU", "STRU", "IN", 0, structure(c, tirpan));
    // Tests may set lencgr to zero or below. The names are then encoded with a width of 1, since a
    // negative number would turn into a huge std::size_t, while a directory-layout MSTRU still
    // records the value as given.
    const auto width = static_cast<std::size_t>(std::max(c.lencgr, 1));
    b.add_array("ICTEXT", "STRU", "IN", 0, array_or(c, "ICTEXT", header_codes(c.header)));
    b.add_array("ICEGR", "STRU", "IN", 0, array_or(c, "ICEGR", name_codes(c.geometries, width)));
    b.add_array("ICNRES", "STRU", "IN", 0,
                array_or(c, "ICNRES", name_codes(c.nodal, kResultCodes)));
    if (tirpan)
        b.add_array("ICIRES", "STRU", "IN", 0,
                    array_or(c, "ICIRES", name_codes(c.integration, kResultCodes)));
    // With no element names the array is left out altogether, and a replacement for ICERES in the
    // content then has no effect. The other name arrays are added even when their list is empty.
    if (!c.element.empty()) {
        b.add_array("ICERES", "STRU", "IN", 0,
                    array_or(c, "ICERES", name_codes(c.element, kResultCodes)));
    }
    b.add_array("ICGRES", "STRU", "IN", 0,
                array_or(c, "ICGRES", name_codes(c.global, kResultCodes)));
}

// Data of every group: structure, control, global, exclusive, and per load
// step result, restart and the mixed groups.
void add_data(ResultFileBuilder& b, const ProgramFileContent& c) {
    b.add_array("TCOORD", "STRU", "DP", 0, ramp(9, 0.5));
    b.add_array("MELTY", "CTRL", "IN", 0, Ints{15, 24, 15});
    b.add_array("TGLRES", "GLOB", "RE", 0, Doubles{1.5, -2.25, 3.0});
    b.add_array("TTIMES", "EXCL", "SP", 0, ramp_floats(4, 0.25F));
    // RD and TELRES get data at step 0 as well as at each load step, unlike TNPRES and DELVE,
    // which start at step 1.
    b.add_array("RD", "S+PO", "DP", 0, ramp(3, -1.0));
    b.add_array("TELRES", "S+RS", "SP", 0, ramp_floats(5, 10.0F));
    // The start values scale with the step, so a pulled array shows which step it came from:
    // TNPRES begins at 100 in step 1 and at 200 in step 2, RD at 1000 and 2000.
    for (int step = 1; step <= c.load_steps; ++step) {
        b.add_array("TNPRES", "POST", "DP", step, ramp(6, 100.0 * step));
        b.add_array("DELVE", "REST", "DP", step, ramp(4, -10.0 * step));
        b.add_array("RD", "S+PO", "DP", step, ramp(3, 1000.0 * step));
        b.add_array("TELRES", "S+RS", "SP", step, ramp_floats(5, 20.0F * static_cast<float>(step)));
    }
}

// The rest of a program's table, so that the file scores as that program:
// the first `data_names` with data (structure and result arrays in turn), the
// others without, every third one of those without a key record.
void add_table_names(ResultFileBuilder& b, const core::NameTable& table, int data_names,
                     int steps) {
    const std::vector<std::string> present = b.table_names();
    const std::set<std::string> have(present.begin(), present.end());
    int k = 0;
    for (const std::string_view entry : table.entries) {
        const std::string name(text::trim_right(entry));
        if (name.empty() || have.contains(name) || name == "MSCRA") continue;
        if (data_names > 0) {
            if (--data_names % 2 == 0) {
                b.add_array(name, "STRU", "IN", 0, Ints(16, data_names));
            } else {
                for (int step = 1; step <= steps; ++step)
                    b.add_array(name, "POST", "SP", step, ramp_floats(16, 0.5F));
            }
            continue;
        }
        if (k++ % 3 == 0) {
            b.add_name(name);
        } else {
            b.add_working(name, 4);
        }
    }
}

}  // namespace

// The names follow each other without separator or count, so a reader needs the width and the
// number of names from elsewhere, such as MSTRU.
Ints name_codes(const std::vector<std::string>& names, std::size_t width) {
    Ints codes;
    for (const std::string& name : names) {
        const Ints one = char_codes(name, width);
        codes.insert(codes.end(), one.begin(), one.end());
    }
    return codes;
}

// LANTOR and TIRPAN samples differ only in the integration point names. The DORVEN sample fills
// just the dynamic names and the load steps, and its other lists stay empty.
ProgramFileContent sample_content(ProgramKind kind) {
    ProgramFileContent c;
    if (kind == ProgramKind::Dorven) {
        c.dynamic = {"Heave amplitude", "Pitch amplitude"};
        c.load_steps = 2;
        return c;
    }
    c.header = {"Title line not returned", "Ship frame model", "", "Second load case set"};
    c.geometries = {"Bottom plating", "Web frames"};
    c.nodal = {"Displacement", "Rotation"};
    if (kind == ProgramKind::Tirpan) c.integration = {"Stress at integration points"};
    c.element = {"Element forces"};
    c.global = {"Total load", "Reaction sum", "Energy"};
    c.load_steps = 3;
    return c;
}

// The book-keeping position is chosen before the first array is added, and the table names come
// last because they fill in around what is already there.
ResultFileBuilder lantor_file(const ProgramFileContent& c) {
    ResultFileBuilder b(c.directory_size);
    b.book_at_front();
    add_descriptions(b, c, false);
    add_data(b, c);
    add_table_names(b, core::lantor_table(), c.data_names, c.load_steps);
    return b;
}

ResultFileBuilder tirpan_file(const ProgramFileContent& c) {
    ResultFileBuilder b(c.directory_size);
    add_descriptions(b, c, true);
    add_data(b, c);
    add_table_names(b, core::tirpan_table(), c.data_names, c.load_steps);
    return b;
}

// Table names are not filled up here, so data_names has no effect on a DORVEN file.
ResultFileBuilder dorven_file(const ProgramFileContent& c) {
    ResultFileBuilder b(c.directory_size);
    const auto count = static_cast<std::int32_t>(c.dynamic.size());
    // The fixed layout records neither the number of dynamic names nor the load steps; those
    // appear in MSTRU only in the directory layout.
    if (c.fixed_layout) {
        b.add_array("MSTRU", "STRU", "IN", 0, fixed_structure({{1, 7}}));
    } else {
        b.add_array("MSTRU", "STRU", "IN", 0,
                    directory_with(c, {{"MXDRST", 4},
                                       {"NDRPACK", 1},
                                       {"NCOL", 6},
                                       {"LOADST", 1},
                                       {"IDRPACK", 1},
                                       {"NDRSTEP", c.load_steps},
                                       {"NDYNRES", count}}));
    }
    b.add_array("ICDYNR", "STRU", "IN", 0,
                array_or(c, "ICDYNR", name_codes(c.dynamic, kDynamicCodes)));
    // Follows the number of dynamic names: two names give 1 and 3.
    b.add_array("MPDYNR", "STRU", "IN", 0, Ints{1, count + 1});
    b.add_array("MDYNR", "STRU", "IN", 0, Ints{count, 6});
    for (int step = 1; step <= c.load_steps; ++step) {
        b.add_array("DYNRES", "POST", "DP", step, ramp(6, 0.125 * step));
    }
    return b;
}

ResultFileBuilder program_file(ProgramKind kind, const ProgramFileContent& content) {
    switch (kind) {
        case ProgramKind::Lantor:
            return lantor_file(content);
        case ProgramKind::Tirpan:
            return tirpan_file(content);
        case ProgramKind::Dorven:
            return dorven_file(content);
    }
    // Reached only with a value outside the three enumerators, as each case returns.
    return tirpan_file(content);
}

}  // namespace qel::testing
