/*
 * Converts through the reentrant localtime_r, shifting tm's years since 1900 and zero-based months
 * to calendar numbers.
 */
#include <ctime>

#include "local_time.hpp"

namespace qel::platform {

LocalTime local_time(std::time_t now) {
    std::tm parts{};
    localtime_r(&now, &parts);
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace qel::platform
