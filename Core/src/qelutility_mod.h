/* The exported interface of qelutility_mod: 32 C functions, nothing else.
 * Integers travel as addresses of 32-bit signed integers; texts out are written
 * as NUL-terminated strings into caller-owned fixed-size slots. */
#ifndef QELUTILITY_MOD_H
#define QELUTILITY_MOD_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(QELUTILITY_BUILD)
#define QEL_API __declspec(dllexport)
#elif defined(QELUTILITY_STATIC) /* the library's code linked into the program */
#define QEL_API
#else
#define QEL_API __declspec(dllimport)
#endif
#else
#define QEL_API __attribute__((visibility("default")))
#endif

/* The result of program_init when the library could not reserve its work
 * array (the process has too little address space): nothing of the file was
 * recalled. No other outcome of the recall has this value. */
#define QEL_NO_WORK_ARRAY INT32_MIN

#ifdef __cplusplus
extern "C" {
#endif

QEL_API void qelutility_init(const char* path);
QEL_API void qelutility_finalize(void);

QEL_API void qellist_init(void);
QEL_API void qellist_arrinfo(int32_t* type, int32_t* count, const int32_t* qelnum, char* type_name);
QEL_API void qellist_array(void* buffer, const int32_t* qelnum);
QEL_API void qellist_dump(void);

QEL_API void progfind_init(void);
QEL_API int32_t progfind_main(void);

QEL_API int32_t program_init(void);
QEL_API void program_finalize(void);
QEL_API void femtool_init(void);
QEL_API void femtool_finalize(void);
QEL_API void lantorpost_init(void);
QEL_API void tirpanpost_init(void);
QEL_API void dorven_init(void);

QEL_API void get_timestamp(char* buffer);
QEL_API void get_header(char* buffer);
QEL_API int32_t get_maxarrs(void);
QEL_API int32_t get_nloadsteps(void);
QEL_API int32_t get_nloadprints(void);
QEL_API int32_t get_maxloadprints(void);
QEL_API int32_t get_ngeoms(void);
QEL_API void get_geomnames(char* buffer);
QEL_API int32_t get_nrestypes(void);
QEL_API void get_resnames(char* buffer);
QEL_API int32_t get_ndynrestypes(void);
QEL_API void get_dynresnames(char* buffer);
QEL_API int32_t get_narrnames(void);
QEL_API void get_arrnams(char* buffer);
QEL_API int32_t find_arrnam(const char* name);
QEL_API int32_t find_arrnum(const char* name);
QEL_API int32_t find_qelnum(const int32_t* loadstep, const char* name);

#ifdef __cplusplus
}
#endif

#endif
