/* program_type FILE: opens a QEL result file through the installed result
 * library, in the call order its header documents, and prints the program
 * type (a QEL_PROGRAM_* code), the highest QEL number and the recall status. */
#include <qelutility_mod.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: program_type FILE\n");
        return 2;
    }
    qelutility_init(argv[1]);
    qellist_init();
    progfind_init();
    const int32_t program = progfind_main();
    const int32_t status = program_init();
    femtool_init();
    printf("program %d\nmaxarrs %d\nstatus %d\n", (int)program, (int)get_maxarrs(), (int)status);
    femtool_finalize();
    program_finalize();
    qelutility_finalize();
    return 0;
}
