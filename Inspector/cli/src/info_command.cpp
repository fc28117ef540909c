/*
 * Prints a summary of one result file, as text or JSON. Everything is copied into the summary
 * before the file is closed, so a failing close throws before anything is printed. Damage is only
 * a warning on standard error here; the status stays 0.
 */
#include <iostream>

#include "commands.hpp"
#include "model/catalogue.hpp"
#include "output/damage_warning.hpp"
#include "output/info_output.hpp"
#include "result_file.hpp"

namespace k7m::inspector {

int run_info(const CommonOptions& common, const InfoOptions& options) {
    ResultFile result(common, options.file);
    InfoSummary info{read_facts(result.file(), options.file)};
    const Catalogue catalogue = read_catalogue(result.file());
    info.array_names = catalogue.names.size();
    info.arrays = catalogue.entries.size();
    info.damage = result.file().damage();
    result.close();
    if (const auto warning = damage_warning(options.file, info.damage); !warning.empty())
        std::cerr << warning << std::endl;
    if (options.json)
        print_info_json(std::cout, info);
    else
        print_info_text(std::cout, info);
    return 0;
}

}  // namespace k7m::inspector
