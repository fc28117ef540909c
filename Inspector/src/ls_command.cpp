/*
 * Reads the whole catalogue of a result file and ends the runner before printing the entries, so a
 * bad exit status throws before any of the listing appears.
 */
#include <iostream>

#include "catalogue.hpp"
#include "commands.hpp"
#include "listing_output.hpp"

namespace k7m::inspector {

int run_ls(const CommonOptions& common, const ListOptions& options) {
    OpenedFile file(common.paths, options.file, common.verbose);
    const Catalogue catalogue = read_catalogue(file);
    file.close();
    if (options.json)
        print_listing_json(std::cout, catalogue.entries, options.long_form);
    else
        print_listing_text(std::cout, catalogue.entries, options.long_form);
    return 0;
}

}  // namespace k7m::inspector
