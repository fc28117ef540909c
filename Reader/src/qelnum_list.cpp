#include "qelnum_list.hpp"

#include <algorithm>

namespace k7m::reading {

std::vector<std::int32_t> qelnum_list(std::int32_t limit,
                                      const std::function<std::int32_t(std::int32_t)>& ask) {
    std::vector<std::int32_t> list;
    std::int32_t previous = 0;
    for (std::int32_t k = 1; k <= std::min(limit, kMaxListedLoadSteps); ++k) {
        const std::int32_t answer = ask(k);
        if (answer == previous) break;
        list.push_back(answer);
        previous = answer;
    }
    return list;
}

}  // namespace k7m::reading
