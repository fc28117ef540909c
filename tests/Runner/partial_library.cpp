// A loadable library that has six of the runner's seven run-time entry points
// but not get_maxarrs.
#include "qelutility_mod.h"

#define EXPORT extern "C" QEL_API

EXPORT void qelutility_init(const char*) {}
EXPORT void qellist_init(void) {}
EXPORT void progfind_init(void) {}
EXPORT int32_t progfind_main(void) {
    return 0;
}
EXPORT int32_t program_init(void) {
    return 0;
}
EXPORT void femtool_init(void) {}
