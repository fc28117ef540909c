/*
 * Builds one JSON text of references over a set of result files and hands it to the delivery code
 * that dumps use. An output that is one of the inputs is refused before anything is built, and
 * arrays left out are listed on standard error.
 */
#include <filesystem>
#include <iostream>
#include <k7m/references.hpp>

#include "commands.hpp"
#include "dump_delivery.hpp"
#include "model/inspector_error.hpp"
#include "output/escaped_text.hpp"
#include "result_file.hpp"

namespace k7m::inspector {

namespace {

// The output replaces no file the set is made of (the first is checked
// where it is written, the others here).
void check_output(const RefsOptions& options) {
    std::error_code error;
    // Compares file identity, not spelling, so another path or a link to an input is caught too.
    // The error_code overload returns false for an output that does not exist yet, where the other
    // would throw.
    for (const auto& file : options.files)
        if (std::filesystem::equivalent(options.output, file, error))
            throw InspectorError(options.output + " is one of the files read");
}

}  // namespace

int run_refs(const CommonOptions& common, const RefsOptions& options) {
    if (!options.output.empty()) check_output(options);
    const std::vector<std::filesystem::path> paths(options.files.begin(), options.files.end());
    const k7m::ReferenceSet set =
        k7m::make_references(paths, options.target_url, file_options(common));
    if (!set.skipped.empty()) {
        // Standard error keeps this list apart from the JSON; skipped arrays leave the exit status
        // at 0.
        std::cerr << "qel: " << set.skipped.size()
                  << " not in the references (listed in skipped_arrays):";
        for (const auto& s : set.skipped) std::cerr << "\n  " << printable(s);
        std::cerr << std::endl;
    }
    DumpOptions delivery;
    // front() needs at least one file in the options.
    delivery.file = options.files.front();
    delivery.output = options.output;
    delivery.format_name = "json";
    deliver_dump(delivery, [&](std::ostream& out) { out << set.json; });
    return 0;
}

}  // namespace k7m::inspector
