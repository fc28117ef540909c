/* qelutility_mod: read access to one QEL result file at a time.
 *
 * The library exports these 32 C functions and nothing else. It keeps all it
 * knows about the current file in its own module storage: no function takes
 * or returns a handle, none is thread-safe or re-entrant (call it from one
 * thread), and none ends the process or throws.
 *
 * Conventions
 * - An integer argument is the address of a 32-bit signed integer; inputs are
 *   only read, outputs only written.
 * - A text input is a NUL-terminated string; the library looks for the NUL
 *   only within a fixed number of leading bytes (QEL_PATH_LIMIT for a path,
 *   QEL_NAME_LIMIT for an array name).
 * - A text output goes into a caller-owned buffer of consecutive fixed-size
 *   slots: item i (from 0) starts at byte i * slot size. Each item is the
 *   library's fixed-width text cut after its last non-blank character (leading
 *   blanks stay) and followed by one NUL; the bytes after the NUL are left as
 *   they were. The caller sizes the buffer from the matching count function
 *   (count * slot size bytes); with a count of 0 the buffer is not touched.
 * - Failures are not returned, except by program_init. The others record a
 *   failure on the library's error channel (a scratch file, deleted when it is
 *   closed) and leave their outputs as they were. Some file-library messages
 *   also reach standard output (see qellist_init and program_init).
 *
 * Call order (each step needs the ones before it):
 *   1. qelutility_init(path)
 *   2. qellist_init()
 *   3. progfind_init()
 *   4. progfind_main()
 *   5. program_init()       opens the file and leaves it open
 *   6. femtool_init()       must run while the file is still open
 *   7. queries, any number of times and in any order:
 *        get_timestamp, get_maxarrs                       (need step 2)
 *        get_header, the counts, get_geomnames, get_resnames,
 *        get_dynresnames, find_arrnum, find_qelnum        (need step 5)
 *        get_narrnames, get_arrnams, find_arrnam          (need step 6)
 *        qellist_arrinfo, qellist_array, qellist_dump     (need step 2; each
 *          opens and closes the file itself, so they leave it closed)
 *   8. femtool_finalize(), program_finalize(), qelutility_finalize()
 * A new file may be started at any time by beginning again at step 1, with or
 * without step 8 in between. Calls out of this order find nothing filled for
 * them and answer zeros, empty texts or the previous file's values.
 *
 * Example: pulling the array of QEL number n
 *   int32_t type = 0, count = 0;
 *   char type_name[QEL_TYPE_NAME_BUFFER];
 *   qellist_arrinfo(&type, &count, &n, type_name);
 *   size_t bytes = (size_t)count * qel_pulled_element_bytes(type);
 *   if (bytes > 0) { void* data = malloc(bytes); qellist_array(data, &n); }
 */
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

/* Program types: the result of progfind_main. */
enum qel_program_type {
    QEL_PROGRAM_UNKNOWN = 0,    /* no name table matched well enough */
    QEL_PROGRAM_LANTOR = 1,     /* LANTOR */
    QEL_PROGRAM_TIRPAN = 2,     /* MERVIK or TIRPAN */
    QEL_PROGRAM_RESERVED_3 = 3, /* never detected; program_init recalls it like LANTOR */
    QEL_PROGRAM_RESERVED_4 = 4, /* never detected; program_init recalls it like LANTOR */
    QEL_PROGRAM_DORVEN = 5      /* DORVEN post-processing results */
};

/* Element type codes of QEL arrays, as qellist_arrinfo reports them. */
enum qel_element_type {
    QEL_TYPE_INTEGER = 1,  /* 32-bit signed integer */
    QEL_TYPE_REAL = 2,     /* 32-bit IEEE single precision */
    QEL_TYPE_DOUBLE = 3,   /* 64-bit IEEE double precision */
    QEL_TYPE_COMPLEX = 4,  /* never copied by qellist_array */
    QEL_TYPE_CHARACTER = 5 /* never copied by qellist_array */
};

/* Bytes per element of each type as the file stores it. */
enum {
    QEL_INTEGER_BYTES = 4,
    QEL_REAL_BYTES = 4,
    QEL_DOUBLE_BYTES = 8,
    QEL_COMPLEX_BYTES = 4,
    QEL_CHARACTER_BYTES = 1
};

/* Slot and buffer sizes in bytes, the NUL included. */
enum {
    QEL_HEADER_LINES = 3,         /* slots written by get_header */
    QEL_HEADER_SLOT = 257,        /* get_header: lines of up to 256 characters */
    QEL_GEOMETRY_SLOT = 257,      /* get_geomnames: names of up to 256 characters */
    QEL_RESULT_SLOT = 41,         /* get_resnames: names of up to 40 characters */
    QEL_DYNAMIC_RESULT_SLOT = 81, /* get_dynresnames: names of up to 80 characters */
    QEL_ARRAY_NAME_SLOT = 9,      /* get_arrnams: names of up to 8 characters */
    QEL_TIMESTAMP_BUFFER = 33,    /* get_timestamp: up to 32 characters */
    QEL_TYPE_NAME_BUFFER = 17,    /* qellist_arrinfo: type names of up to 16 characters */
    QEL_PATH_LIMIT = 260,         /* a path must have its NUL within these bytes */
    QEL_NAME_LIMIT = 9            /* an array name must have its NUL within these bytes */
};

/* Bytes per element of `type` as the file stores it; 0 for an unknown code. */
static inline int32_t qel_element_bytes(int32_t type) {
    switch (type) {
        case QEL_TYPE_INTEGER:
            return QEL_INTEGER_BYTES;
        case QEL_TYPE_REAL:
            return QEL_REAL_BYTES;
        case QEL_TYPE_DOUBLE:
            return QEL_DOUBLE_BYTES;
        case QEL_TYPE_COMPLEX:
            return QEL_COMPLEX_BYTES;
        case QEL_TYPE_CHARACTER:
            return QEL_CHARACTER_BYTES;
        default:
            return 0;
    }
}

/* Bytes per element that qellist_array writes for `type`: integers, reals and
 * doubles are copied; 0 for every other type, which is never copied. */
static inline int32_t qel_pulled_element_bytes(int32_t type) {
    return type >= QEL_TYPE_INTEGER && type <= QEL_TYPE_DOUBLE ? qel_element_bytes(type) : 0;
}

/* --- Lifecycle ------------------------------------------------------------ */

/* Stores the path of the result file and opens the error channel; clears the
 * library status. A path with no NUL within QEL_PATH_LIMIT bytes (259
 * characters at most) or an empty one is refused: the line " Failure in
 * qelutility: filename too short or too long." goes to standard output and the
 * previous path stays in force. */
QEL_API void qelutility_init(const char* path);

/* Closes the error channel (deleting it). The result file and everything known
 * about it stay as they are. */
QEL_API void qelutility_finalize(void);

/* --- Looking at the file directly ------------------------------------------ */

/* Reads the file header: its last-written time stamp and highest array number
 * (get_timestamp, get_maxarrs). Also routes the file library's messages until
 * program_init: errors to standard output and the error channel, information
 * and warnings to the error channel only. When the file cannot be opened the
 * stamp and number keep their previous values (blank and 0 at first). */
QEL_API void qellist_init(void);

/* Describes the array of QEL number *qelnum: *type receives its element type
 * code (QEL_TYPE_*; 0 for an entry never allocated), *count its number of
 * stored elements, and type_name (at least QEL_TYPE_NAME_BUFFER bytes) one of
 * "Integer", "Real", "Double Precision", "Complex", "Character" or "Non
 * Allocated". Refused for a number above get_maxarrs or outside the file's
 * directory, for an array whose allocated and stored counts differ, and for an
 * array whose data the file does not hold in full: then *type and *count stay
 * as they were (for differing counts they receive the directory's values)
 * and type_name repeats the last name handed out ("" before the first). */
QEL_API void qellist_arrinfo(int32_t* type, int32_t* count, const int32_t* qelnum, char* type_name);

/* Copies the elements of the array of QEL number *qelnum into buffer,
 * converted to this system's byte order: *count elements of
 * qel_pulled_element_bytes(*type) bytes each, as qellist_arrinfo reported
 * them. Complex and character arrays are not copied. When qellist_arrinfo was
 * last asked about this number, an array that has grown or changed type on
 * the file since then is not read; the buffer is not touched when the array
 * cannot be described. A read that fails part-way leaves the buffer
 * undefined. */
QEL_API void qellist_array(void* buffer, const int32_t* qelnum);

/* Lists the file's whole array directory (number, file address, type,
 * allocated and stored counts) on the error channel. */
QEL_API void qellist_dump(void);

/* --- Program type ---------------------------------------------------------- */

/* Reads the names of the file's data-manager arrays (get_narrnames gives how
 * many). When the file cannot be read the list is empty. */
QEL_API void progfind_init(void);

/* Tells from the array names which program wrote the file: a QEL_PROGRAM_*
 * code (never 3 or 4), kept for program_init. */
QEL_API int32_t progfind_main(void);

/* --- Recall ---------------------------------------------------------------- */

/* Opens the file into the library's data manager (leaving it open), recalls
 * its structure, control and global data and picks out what the queries
 * answer. QEL_PROGRAM_TIRPAN files get the TIRPAN recall, QEL_PROGRAM_DORVEN
 * files the DORVEN recall, every other type the LANTOR recall. Returns the
 * library status: 0 when every step succeeded, negative otherwise (the
 * queries then answer what could be recalled). Failures of the opening itself
 * are also reported on standard output. */
QEL_API int32_t program_init(void);

/* Clears the data manager's work array and releases the array-name list. */
QEL_API void program_finalize(void);

/* Keeps a copy of the file's array-name table for get_narrnames, get_arrnams
 * and find_arrnam. Needs the file left open by program_init: after a
 * qellist_* call the file is closed and the table comes out empty. */
QEL_API void femtool_init(void);

/* Releases the copy kept by femtool_init. */
QEL_API void femtool_finalize(void);

/* The three recalls of program_init on their own, whatever the detected type;
 * their outcome is the status program_init would return. The LANTOR recall
 * needs an element-result name array; TIRPAN looks for it only when the file
 * has element results; DORVEN reads dynamic result names and sets the
 * load-step counts to 1. */
QEL_API void lantorpost_init(void);
QEL_API void tirpanpost_init(void);
QEL_API void dorven_init(void);

/* --- Queries (none of them touches the file) ------------------------------- */

/* The file's last-written time stamp as "YYYY-MM-DD / HH-MM-SS" (characters
 * copied as the header holds them) into a buffer of QEL_TIMESTAMP_BUFFER
 * bytes; an empty string before qellist_init read a header. */
QEL_API void get_timestamp(char* buffer);

/* Header lines 2 to 4 of the file's description into QEL_HEADER_LINES slots
 * of QEL_HEADER_SLOT bytes (line 1 is not handed out). Empty for DORVEN
 * files. */
QEL_API void get_header(char* buffer);

/* Highest array (QEL) number of the file, from qellist_init. */
QEL_API int32_t get_maxarrs(void);

/* Number of load steps, of load prints and the maximum number of load prints;
 * 1 for DORVEN files. find_qelnum has a number for load steps 1 up to the
 * smaller of get_nloadsteps and get_maxloadprints. */
QEL_API int32_t get_nloadsteps(void);
QEL_API int32_t get_nloadprints(void);
QEL_API int32_t get_maxloadprints(void);

/* Number of geometries (element groups), and their names in that many slots of
 * QEL_GEOMETRY_SLOT bytes. */
QEL_API int32_t get_ngeoms(void);
QEL_API void get_geomnames(char* buffer);

/* Number of result types, and their names in that many slots of
 * QEL_RESULT_SLOT bytes: nodal, integration-point, element and global results,
 * in this order. 0 for DORVEN files. */
QEL_API int32_t get_nrestypes(void);
QEL_API void get_resnames(char* buffer);

/* Number of dynamic result types, and their names in that many slots of
 * QEL_DYNAMIC_RESULT_SLOT bytes. Only DORVEN files have them. */
QEL_API int32_t get_ndynrestypes(void);
QEL_API void get_dynresnames(char* buffer);

/* Size of the file's array-name table, and its names in that many slots of
 * QEL_ARRAY_NAME_SLOT bytes; an entry without a name gives an empty string. */
QEL_API int32_t get_narrnames(void);
QEL_API void get_arrnams(char* buffer);

/* Position (1 ... get_narrnames) of `name` in the array-name table, compared
 * byte by byte (case matters); the last equal entry wins. -1 when absent. A
 * name without a NUL within QEL_NAME_LIMIT bytes is read as blank. */
QEL_API int32_t find_arrnam(const char* name);

/* The data manager's array number of `name`; 0 when it does not know it. */
QEL_API int32_t find_arrnum(const char* name);

/* The QEL number under which the array `name` is stored for load step
 * *loadstep (from 1; 0 or less gives the structure copy of arrays that have
 * one). Structure, control and global arrays have one number for every load
 * step, result and restart arrays one per load step. 0 when the array is
 * unknown or has no number for that step. */
QEL_API int32_t find_qelnum(const int32_t* loadstep, const char* name);

#ifdef __cplusplus
}
#endif

#endif
