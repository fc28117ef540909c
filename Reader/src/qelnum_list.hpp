// The QEL numbers of one array name, one per load step, as the runner lists them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace k7m::reading {

// No result file has this many load steps; a larger limit read from a broken
// file is cut to it rather than trusted with time and memory.
inline constexpr std::int32_t kMaxListedLoadSteps = 1'000'000;

// `ask(k)` is the library's QEL number of the array for load step k (from 1).
// The list runs from k = 1 up to `limit` (at most kMaxListedLoadSteps) and
// stops before the first answer that repeats the one before; for k = 1 that
// is the answer 0. Load steps the book-keeping defines but the file lacks are
// listed too: their pulls answer "0".
std::vector<std::int32_t> qelnum_list(std::int32_t limit,
                                      const std::function<std::int32_t(std::int32_t)>& ask);

}  // namespace k7m::reading
