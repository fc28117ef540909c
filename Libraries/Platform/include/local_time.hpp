// The local date and time, for file stamps and message headers.
#pragma once

#include <ctime>

namespace qel::platform {

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local date and time at `now` (from std::time).
LocalTime local_time(std::time_t now);

}  // namespace qel::platform
