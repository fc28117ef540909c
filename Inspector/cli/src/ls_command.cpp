/*
 * Lists the arrays of one result file, as text or JSON. The catalogue is read whole and the file
 * closed before printing, so a failed read prints no partial list.
 */
#include <iostream>

#include "commands.hpp"
#include "model/catalogue.hpp"
#include "output/listing_output.hpp"
#include "result_file.hpp"

namespace k7m::inspector {

int run_ls(const CommonOptions& common, const ListOptions& options) {
    ResultFile result(common, options.file);
    const Catalogue catalogue = read_catalogue(result.file());
    result.close();
    if (options.json)
        print_listing_json(std::cout, catalogue.entries, options.long_form);
    else
        print_listing_text(std::cout, catalogue.entries, options.long_form);
    return 0;
}

}  // namespace k7m::inspector
