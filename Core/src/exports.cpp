// The exported C interface: each function hands over to the module.
#include "array_listing.hpp"
#include "lifecycle.hpp"
#include "program_detection.hpp"
#include "qelutility_mod.h"
#include "queries.hpp"
#include "recall_by_type.hpp"

namespace core = qel::core;

extern "C" {

// A null, empty or over-long path is refused with a message on the output unit, and this happens
// before the context is emptied, so the values of the file before remain. An accepted path clears
// them first and then opens the error channel.
QEL_API void qelutility_init(const char* path) {
    core::qelutility_init(path);
}
// Closes the error channel only; the path, the recalled values and the work array keep their
// contents until the next accepted qelutility_init.
QEL_API void qelutility_finalize(void) {
    core::qelutility_finalize();
}

QEL_API void qellist_init(void) {
    core::qellist_init();
}
// Call this before qellist_array for the same array: the type and count handed out here are what
// the caller sizes that buffer from.
QEL_API void qellist_arrinfo(int32_t* type, int32_t* count, const int32_t* qelnum,
                             char* type_name) {
    core::qellist_arrinfo(type, count, qelnum, type_name);
}
QEL_API void qellist_array(void* buffer, const int32_t* qelnum) {
    core::qellist_array(buffer, qelnum);
}
QEL_API void qellist_dump(void) {
    core::qellist_dump();
}

// Fills the name list that progfind_main scores, so it has to run first for each new file.
QEL_API void progfind_init(void) {
    core::progfind_init();
}
// Scores the stored names without opening the file. With an empty list no table passes the bar and
// the answer is QEL_PROGRAM_UNKNOWN.
QEL_API int32_t progfind_main(void) {
    return core::progfind_main();
}

QEL_API int32_t program_init(void) {
    return core::program_init();
}
QEL_API void program_finalize(void) {
    core::program_finalize();
}
QEL_API void femtool_init(void) {
    core::femtool_init();
}
QEL_API void femtool_finalize(void) {
    core::femtool_finalize();
}
QEL_API void lantorpost_init(void) {
    core::lantorpost_init();
}
QEL_API void tirpanpost_init(void) {
    core::tirpanpost_init();
}
QEL_API void dorven_init(void) {
    core::dorven_init();
}

QEL_API void get_timestamp(char* buffer) {
    core::get_timestamp(buffer);
}
QEL_API void get_header(char* buffer) {
    core::get_header(buffer);
}
QEL_API int32_t get_maxarrs(void) {
    return core::get_maxarrs();
}
QEL_API int32_t get_nloadsteps(void) {
    return core::get_nloadsteps();
}
QEL_API int32_t get_nloadprints(void) {
    return core::get_nloadprints();
}
QEL_API int32_t get_maxloadprints(void) {
    return core::get_maxloadprints();
}
QEL_API int32_t get_ngeoms(void) {
    return core::get_ngeoms();
}
QEL_API void get_geomnames(char* buffer) {
    core::get_geomnames(buffer);
}
QEL_API int32_t get_nrestypes(void) {
    return core::get_nrestypes();
}
QEL_API void get_resnames(char* buffer) {
    core::get_resnames(buffer);
}
QEL_API int32_t get_ndynrestypes(void) {
    return core::get_ndynrestypes();
}
QEL_API void get_dynresnames(char* buffer) {
    core::get_dynresnames(buffer);
}
QEL_API int32_t get_narrnames(void) {
    return core::get_narrnames();
}
QEL_API void get_arrnams(char* buffer) {
    core::get_arrnams(buffer);
}
QEL_API int32_t find_arrnam(const char* name) {
    return core::find_arrnam(name);
}
QEL_API int32_t find_arrnum(const char* name) {
    return core::find_arrnum(name);
}
QEL_API int32_t find_qelnum(const int32_t* loadstep, const char* name) {
    return core::find_qelnum(loadstep, name);
}

}  // extern "C"
