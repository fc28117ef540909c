/*
 * Reads the facts and the catalogue of a result file, ends its runner, then prints the summary as
 * JSON or text.
 */
#include <iostream>

#include "catalogue.hpp"
#include "commands.hpp"
#include "info_output.hpp"
#include "inspector_error.hpp"

namespace k7m::inspector {

int run_info(const CommonOptions& common, const InfoOptions& options) {
    OpenedFile file(common.paths, options.file, common.verbose);
    InfoSummary info{read_facts(file)};
    const Catalogue catalogue = read_catalogue(file);
    info.array_names = catalogue.names.size();
    info.arrays = catalogue.entries.size();
    file.close();
    if (options.json)
        print_info_json(std::cout, info);
    else
        print_info_text(std::cout, info);
    // Flushing first makes a failed write, such as on a full disk, show in the stream state tested
    // next.
    std::cout.flush();
    if (!std::cout) throw InspectorError("cannot write the output");
    return 0;
}

}  // namespace k7m::inspector
