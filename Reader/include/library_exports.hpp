// The exports of the result library that the reading stack calls, as one
// table: the runner fills it with the imports it was linked against, an
// in-process client with the entry points of the library it loaded by path.
//
// The library keeps one file's state in module storage and is not
// re-entrant: whoever holds a table calls through it from one thread at a
// time, with the process's lock for that library held.
#pragma once

#include "qelutility_mod.h"

namespace k7m::reading {

// The exports a ResultFile calls, each named once.
#define K7M_READING_EXPORTS(X) \
    X(qelutility_init)         \
    X(qelutility_finalize)     \
    X(qellist_init)            \
    X(qellist_arrinfo)         \
    X(qellist_array)           \
    X(progfind_init)           \
    X(progfind_main)           \
    X(program_init)            \
    X(program_finalize)        \
    X(femtool_init)            \
    X(femtool_finalize)        \
    X(get_timestamp)           \
    X(get_header)              \
    X(get_maxarrs)             \
    X(get_nloadsteps)          \
    X(get_maxloadprints)       \
    X(get_ngeoms)              \
    X(get_geomnames)           \
    X(get_nrestypes)           \
    X(get_resnames)            \
    X(get_ndynrestypes)        \
    X(get_dynresnames)         \
    X(get_narrnames)           \
    X(get_arrnams)             \
    X(find_qelnum)

struct LibraryExports {
// `name` is the member's declarator here, which parentheses would break.
#define K7M_READING_EXPORT_POINTER(name) \
    decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
    K7M_READING_EXPORTS(K7M_READING_EXPORT_POINTER)
#undef K7M_READING_EXPORT_POINTER
};

}  // namespace k7m::reading
