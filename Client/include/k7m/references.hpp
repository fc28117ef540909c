// Reference sets of result files: a JSON text in the version-1 reference
// format that fsspec's ReferenceFileSystem reads, which describes one file,
// or several combined, as a zarr group (zarr format 2) in the layout of
// <k7m/variables.hpp>, each chunk the bytes of one array in the file. zarr
// and fsspec then read the file through it with no code of this project:
// on any system, from a local disk or over HTTP, only the chunks asked for.
//
//   std::vector<std::filesystem::path> runs{"a.qel", "b.qel"};
//   k7m::ReferenceSet set = k7m::make_references(runs);
//   std::ofstream("refs.json") << set.json;
//   // Python: xarray.open_dataset("reference://", engine="zarr",
//   //     backend_kwargs={"storage_options": {"fo": "refs.json"}, "consolidated": False})
//
// What the set holds, for one file:
// - the group's attributes: those the xarray backend gives its dataset (the
//   names of k7m::attribute), `source_file` being the file's target (below);
// - a zarr array per variable of the layout, under the variable's name: its
//   dimensions (the attribute `_ARRAY_DIMENSIONS`), the attributes
//   `qel_numbers`, `type_code` and `array_name`; dtype <i4, <f4 or <f8, or
//   >i4, >f4, >f8 for a big-endian file (the file's own byte order, so that
//   nothing is converted); no compression, no fill value; one chunk per row
//   (per load step), keyed NAME/i.0 (NAME/0 for a variable of one row), the
//   reference [target, offset, length] of the row's array (File::data_range);
//   a row without elements has no chunk;
// - the coordinate `step`, 0 to steps - 1 (int64, its data inline), when a
//   variable has that dimension.
// Each file's target is written once, in the set's "templates" (f0, f1, ...,
// in the order of the files), and every chunk names it as {{fN}}: to move the
// files elsewhere, change the templates.
//
// Several files make one set with a leading dimension `run`, one entry per
// file in the order given, on every variable (chunks NAME/r.i.0). Their
// layouts must agree: the same load steps, byte order, variables (names,
// dimensions, element types, counts, QEL numbers) and arrays left out. The
// group's attributes are then lists with one entry per run, in the same
// order, but `skipped_arrays`, which agrees.
//
// Targets: with no target URL, each file's absolute path. A URL that ends in
// '/' is a base: each file is at the URL followed by its file name
// (percent-encoded). Any other URL names the file itself, so it serves one
// file only.
//
// What a reference cannot describe is left out of the set and listed with
// what the layout leaves out, in `skipped_arrays`, as "NAME: not
// referenced: REASON": the variables of a file that refuses reads (its read
// lock), those whose names zarr cannot take as keys (a name with '/' or '\',
// or one that starts with '.'), and as "N: not referenced: ..." the arrays
// whose data lies beyond the file's end that no name lists (those that a
// name lists the layout names already).
#pragma once

#include <filesystem>
#include <k7m/file.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace k7m {

// The leading dimension of a set of several files.
inline constexpr char kRunDimension[] = "run";

struct ReferenceSet {
    std::string json;                    // the reference description
    std::vector<std::string> skipped{};  // the set's `skipped_arrays`
};

// The reference set of the result files `paths` (one, or several to
// combine), `target_url` as above (empty: absolute paths). Each file is
// opened with `options` in this process, which the data ranges need: options
// that choose a runner (Transport::runner, or a runner named without a
// transport) throw Error before any file is opened; $K7M_ISOLATE does not
// apply. options.check_interrupt, when set, is called before each file and
// may throw to abandon the work. Throws Error for no file, for layouts that
// differ (naming the first file that differs from the first one, and how),
// for a URL that cannot name the files (two files of one name under a base;
// several files and a URL that is not a base), and what File throws for a
// file it cannot read.
ReferenceSet make_references(std::span<const std::filesystem::path> paths,
                             std::string_view target_url = {}, Options options = {});

}  // namespace k7m
