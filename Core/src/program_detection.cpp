// progfind_init and progfind_main: reading a result file's array-name list
// and telling the program type from it.
#include "file_directory.hpp"
#include "library_state.hpp"
#include "name_lookups.hpp"
#include "program_tables.hpp"
#include "qelutility_mod.h"
#include "result_file_frame.hpp"

using namespace qel::core;

namespace {
// Location code of the "error, lab:" records.
constexpr std::int32_t kProgramFindLocation = 300;
}  // namespace

extern "C" {

void progfind_init() {
    LibraryContext& context = qelutility().context;
    ResultFileFrame frame(context, kProgramFindLocation);
    // The reads report their own failures and leave zeros: no names, N = 0.
    const FileDirectory directory = read_file_directory(context);
    context.array_names.assign(static_cast<std::size_t>(directory.count),
                               std::string(kNameLength, ' '));
    for (std::int32_t i = 0; i < directory.count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        context.array_names[at] =
            unpacked_name(directory.names[2 * at], directory.names[2 * at + 1]);
    }
    context.narr = directory.count;
}

std::int32_t progfind_main() {
    LibraryContext& context = qelutility().context;
    context.program_type = detect_program(context.array_names);
    return context.program_type;
}

}  // extern "C"
