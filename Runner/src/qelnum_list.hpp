// The QEL numbers of one array name, one per load step, as the runner lists them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace k7m {

// No result file has this many load steps; a larger limit read from a broken
// file is cut to it rather than trusted with time and memory.
inline constexpr std::int32_t kMaxListedLoadSteps = 1'000'000;

// `ask(k)` is the library's QEL number of the array for load step k (from 1).
// The list runs from k = 1 while the answers change and are numbers the file
// can hold (1 to `highest`, its highest array number), and while k stays
// within `limit`, `highest` and kMaxListedLoadSteps: each load step's array
// has a number of its own, so a file holds no more of them than `highest`.
std::vector<std::int32_t> qelnum_list(std::int32_t limit, std::int32_t highest,
                                      const std::function<std::int32_t(std::int32_t)>& ask);

}  // namespace k7m
