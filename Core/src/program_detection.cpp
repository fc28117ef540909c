#include "program_detection.hpp"

#include "file_directory.hpp"
#include "library_state.hpp"
#include "name_lookups.hpp"
#include "program_tables.hpp"

namespace qel::core {

void progfind_init() {
    LibraryContext& context = qelutility().context;
    context.location = 300;
    close_result_file(context);
    record_if_failed(context);
    open_result_file(context);
    record_if_failed(context);

    const FileDirectory directory = read_file_directory(context);
    context.array_names.assign(static_cast<std::size_t>(directory.count),
                               std::string(kNameLength, ' '));
    for (std::int32_t i = 0; i < directory.count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        context.array_names[at] =
            unpacked_name(directory.names[2 * at], directory.names[2 * at + 1]);
    }
    context.narr = directory.count;

    close_result_file(context);
    record_if_failed(context);
}

std::int32_t progfind_main() {
    LibraryContext& context = qelutility().context;
    context.program_type = detect_program(context.array_names);
    return context.program_type;
}

}  // namespace qel::core
