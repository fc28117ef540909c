/* The interface header as a C caller sees it: it must compile as strict C99,
 * and every declared function must link under its C name. Built, not run. */
#include <stddef.h>

#include "qelutility_mod.h"

typedef void (*any_function)(void);

static const any_function exports[] = {
    (any_function)qelutility_init,   (any_function)qelutility_finalize,
    (any_function)qellist_init,      (any_function)qellist_arrinfo,
    (any_function)qellist_array,     (any_function)qellist_dump,
    (any_function)progfind_init,     (any_function)progfind_main,
    (any_function)program_init,      (any_function)program_finalize,
    (any_function)femtool_init,      (any_function)femtool_finalize,
    (any_function)lantorpost_init,   (any_function)tirpanpost_init,
    (any_function)dorven_init,       (any_function)get_timestamp,
    (any_function)get_header,        (any_function)get_maxarrs,
    (any_function)get_nloadsteps,    (any_function)get_nloadprints,
    (any_function)get_maxloadprints, (any_function)get_ngeoms,
    (any_function)get_geomnames,     (any_function)get_nrestypes,
    (any_function)get_resnames,      (any_function)get_ndynrestypes,
    (any_function)get_dynresnames,   (any_function)get_narrnames,
    (any_function)get_arrnams,       (any_function)find_arrnam,
    (any_function)find_arrnum,       (any_function)find_qelnum};

/* The sizes a C caller declares its buffers with. */
static char header[QEL_HEADER_LINES * QEL_HEADER_SLOT];
static char stamp[QEL_TIMESTAMP_BUFFER];
static char type_name[QEL_TYPE_NAME_BUFFER];

int main(int argc, char** argv) {
    (void)argv;
    /* Never true when run without arguments: the calls are there to be linked. */
    if (argc > 99) {
        int32_t type = QEL_TYPE_INTEGER, count = 0, number = 1;
        get_header(header);
        get_timestamp(stamp);
        qellist_arrinfo(&type, &count, &number, type_name);
        /* An element read at run time: the table, and so every name in it, is linked. */
        return qel_pulled_element_bytes(type) +
               (exports[(size_t)argc % (sizeof exports / sizeof exports[0])] != NULL);
    }
    return 0;
}
