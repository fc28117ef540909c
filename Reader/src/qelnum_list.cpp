#include "qelnum_list.hpp"

#include <algorithm>

namespace k7m::reading {

namespace {

std::int32_t count_entries(std::int32_t limit,
                           const std::function<std::int32_t(std::int32_t)>& ask) {
    std::int32_t count = 0;
    std::int32_t previous = 0;
    for (std::int32_t k = 1; k <= limit; ++k) {
        const std::int32_t answer = ask(k);
        if (answer == previous) break;
        previous = answer;
        count = k;
    }
    return count;
}

}  // namespace

std::vector<std::int32_t> qelnum_list(std::int32_t limit,
                                      const std::function<std::int32_t(std::int32_t)>& ask) {
    // Counted first, then asked again to fill: the library answers the same.
    const std::int32_t count = count_entries(std::min(limit, kMaxListedLoadSteps), ask);
    std::vector<std::int32_t> list;
    list.reserve(static_cast<std::size_t>(count));
    for (std::int32_t k = 1; k <= count; ++k) list.push_back(ask(k));
    return list;
}

}  // namespace k7m::reading
