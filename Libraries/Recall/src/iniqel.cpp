/*
 * Opens a result file in a fixed order: QELINI, then QELCLS on the unit, then QELOLD or QELNEW. A
 * negative ierr from QELCLS skips the open and is reported with the same text.
 */
#include <string>

#include "qellib.hpp"
#include "recall.hpp"

namespace qel::recall {

void INIQEL(std::string_view status_word, std::string_view file_name, int max_arrays, int qel_unit,
            int print_unit, int qel_message_unit, int& status) {
    tev::MessageBuffer& message = recall_state().iniqel_message;
    message.clear();
    const int length = LENTRM(file_name, static_cast<int>(file_name.size()));
    if (length < 1) {
        message.set("*** ERROR IN INIQEL ***");
        message.append_line("No File name Specified");
        status = -1;
    } else {
        qellib::QELINI(qel_message_unit);
        int ierr = 0;
        qellib::QELCLS(qel_unit, ierr);
        std::string name(file_name.substr(0, static_cast<std::size_t>(length)));
        if (ierr >= 0) {
            // The comparison is case-sensitive, so "old" takes the QELNEW branch.
            if (status_word.substr(0, 3) == "OLD") {
                qellib::QELOLD(qel_unit, name, ierr);
            } else {
                qellib::QELNEW(qel_unit, name, "U", max_arrays, ierr);
            }
        }
        if (ierr < 0) {
            message.set("*** ERROR IN INIQEL ***");
            message.append_line("Error Opening qel_file   : ");
            message.append(file_name.substr(0, static_cast<std::size_t>(length)));
            status = -1;
        }
    }
    // A status already negative on entry also gets here, with an empty buffer if the open
    // succeeded.
    if (status < 0) tev::MSGSTO(print_unit, message);
}

}  // namespace qel::recall
