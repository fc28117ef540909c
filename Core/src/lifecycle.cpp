// qelutility_init and qelutility_finalize: the start and end of the library's
// use for one result file.
#include "fixed_text.hpp"
#include "library_state.hpp"
#include "qelutility_mod.h"
#include "text_slots.hpp"
#include "units.hpp"

using namespace qel::core;

extern "C" {

void qelutility_init(const char* path) {
    Qelutility& q = qelutility();
    LibraryContext& context = q.context;
    context.result_unit = kResultUnit;
    context.error_unit = kErrorUnit;
    context.output_unit = kOutputUnit;
    context.status = 0;
    const std::optional<std::string_view> given = read_c_text(path, kPathLength);
    if (!given || given->empty()) {
        qel::platform::unit_write(context.output_unit,
                                  " Failure in qelutility: filename too short or too long.");
        return;
    }
    // A step that fails for the new file must leave the empty file's answers
    // behind, never a value of the file before.
    forget_file(q);
    context.path = qel::text::padded(*given, kPathLength);
    context.status = qel::platform::unit_open_scratch(context.error_unit);
}

void qelutility_finalize() {
    LibraryContext& context = qelutility().context;
    context.status = qel::platform::unit_close(context.error_unit);
}

}  // extern "C"
