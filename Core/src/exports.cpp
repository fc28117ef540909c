// Temporary bodies; filled in as the layers below land.
#include "qelutility_mod.h"

extern "C" {
QEL_API void qelutility_init(const char* /*path*/) { }
QEL_API void qelutility_finalize(void) { }
QEL_API void qellist_init(void) { }
QEL_API void qellist_arrinfo(int32_t* /*type*/, int32_t* /*count*/, const int32_t* /*qelnum*/, char* /*type_name*/) { }
QEL_API void qellist_array(void* /*buffer*/, const int32_t* /*qelnum*/) { }
QEL_API void qellist_dump(void) { }
QEL_API void progfind_init(void) { }
QEL_API int32_t progfind_main(void) { return 0; }
QEL_API int32_t program_init(void) { return 0; }
QEL_API void program_finalize(void) { }
QEL_API void femtool_init(void) { }
QEL_API void femtool_finalize(void) { }
QEL_API void lantorpost_init(void) { }
QEL_API void tirpanpost_init(void) { }
QEL_API void dorven_init(void) { }
QEL_API void get_timestamp(char* /*buffer*/) { }
QEL_API void get_header(char* /*buffer*/) { }
QEL_API int32_t get_maxarrs(void) { return 0; }
QEL_API int32_t get_nloadsteps(void) { return 0; }
QEL_API int32_t get_nloadprints(void) { return 0; }
QEL_API int32_t get_maxloadprints(void) { return 0; }
QEL_API int32_t get_ngeoms(void) { return 0; }
QEL_API void get_geomnames(char* /*buffer*/) { }
QEL_API int32_t get_nrestypes(void) { return 0; }
QEL_API void get_resnames(char* /*buffer*/) { }
QEL_API int32_t get_ndynrestypes(void) { return 0; }
QEL_API void get_dynresnames(char* /*buffer*/) { }
QEL_API int32_t get_narrnames(void) { return 0; }
QEL_API void get_arrnams(char* /*buffer*/) { }
QEL_API int32_t find_arrnam(const char* /*name*/) { return 0; }
QEL_API int32_t find_arrnum(const char* /*name*/) { return 0; }
QEL_API int32_t find_qelnum(const int32_t* /*loadstep*/, const char* /*name*/) { return 0; }
}
