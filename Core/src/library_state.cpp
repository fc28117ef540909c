#include "library_state.hpp"

#include <algorithm>

#include "fixed_text.hpp"
#include "qellib.hpp"
#include "units.hpp"

namespace qel::core {

Qelutility& qelutility() {
    static Qelutility state;
    return state;
}

std::span<std::int32_t> Qelutility::words() {
    const tev::WorkArray all = work_array.view();
    return {all.words, static_cast<std::size_t>(all.size)};
}

tev::WorkArray Qelutility::view() {
    return work_array.view();
}

std::span<const std::int32_t> Qelutility::words_of(const ArrayExtent& extent) {
    const std::span<std::int32_t> all = words();
    const auto size = static_cast<std::int64_t>(all.size());
    // Positions count from 1, so 0, the mark for an array that was not found, gives an empty span.
    if (extent.position < 1 || extent.position > size || extent.words <= 0) return {};
    const std::int64_t first = extent.position - 1;
    // An extent running past the end is cut: position 9 with 5 words in an array of 10 gives first
    // = 8 and count = min(5, 2) = 2.
    const std::int64_t count = std::min(extent.words, size - first);
    return all.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
}

void forget_file(Qelutility& q) {
    q.context = LibraryContext{};
    if (q.data_manager_open) {
        q.clear_work_array();
        q.data_manager_open = false;
    }
}

void record_location(LibraryContext& context) {
    platform::unit_write(context.error_unit,
                         " error, lab:" + text::int_field(context.location, 12));
}

void record_if_failed(LibraryContext& context) {
    if (context.status != 0) record_location(context);
}

namespace testing {
void reset_library() {
    Qelutility& q = qelutility();
    int ierr = 0;
    qellib::QELCLS(kResultUnit, ierr);
    platform::unit_close(kErrorUnit);
    q.context = LibraryContext{};
    q.clear_work_array();
    q.data_manager_open = false;
}
}  // namespace testing

}  // namespace qel::core
