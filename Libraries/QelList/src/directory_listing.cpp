/*
 * Prints the array directory of a file as a table, one row per array number from 1 to the highest.
 * LSTMFP writes the headings first, then inquires and prints array by array. The first inquiry
 * that fails ends the listing: rows already written stay, and NPMERR adds an error block on the
 * same output unit.
 */
#include <string>

#include "fixed_text.hpp"
#include "qellib.hpp"
#include "qellist.hpp"
#include "units.hpp"

namespace qel::qellist {
namespace {

constexpr int kInquiryFailed = -48;
constexpr int kInquiryLabel = 901;

// The type name (type_name) as the listing shows it, right-aligned in its
// 16 characters.
std::string listed_type_name(std::int32_t type) {
    const std::string_view name = type_name(type);
    // "Integer" gets 16 - 7 = 9 blanks and "Double Precision" none; a name over 16 characters
    // would wrap this unsigned subtraction.
    return std::string(kTypeNameLength - name.size(), ' ').append(name);
}

void write_headings(int out) {
    using platform::unit_write;
    unit_write(out, "");
    unit_write(out, "             C O N T E N T   O F   M F P   A R R A Y   ");
    unit_write(out, " " + std::string(66, '_'));
    unit_write(out, "");
    unit_write(out, std::string(" Array   File             Array       No of elements") +
                        " No of elements");
    unit_write(out,
               std::string(" no      address          type        allocated     ") + " stored");
    unit_write(out, "");
}

}  // namespace

void LSTMFP(int unit, int out_unit, int& status) {
    status = 0;
    std::int32_t highest = 0;
    int bound_status = 0;
    GET_ARRAYBOUND(unit, highest, bound_status);
    write_headings(out_unit);
    for (std::int32_t n = 1; n <= highest; ++n) {
        int address = 0, type = 0, allocated = 0, stored = 0, ierr = 0;
        qellib::QELIFP(unit, n, address, type, allocated, stored, ierr);
        if (ierr != 0) {
            status = kInquiryFailed;
            // "Inquering" as the stored logs spell it: readers compare the line.
            NPMERR(status, "Inquering file info", "LSTMFP", kInquiryLabel, out_unit);
            return;
        }
        // Column widths follow the fixed heading texts: with every field at its width, the type
        // name ends in column 35, the allocated count in 48 and the stored count in 63.
        std::string line = " " + text::int_field(n, 5) + "  " + text::int_field(address, 8) + "   ";
        line.append(listed_type_name(type)).append("     ");
        line += text::int_field(allocated, 8) + "       ";
        line += text::int_field(stored, 8);
        platform::unit_write(out_unit, line);
    }
}

void NPMERR(int code, std::string_view operation, std::string_view routine, int label,
            int out_unit) {
    using platform::unit_write;
    // Only negative codes are reported, so status must be set before the call.
    if (code >= 0) return;
    std::string message(operation);
    // The suffix belongs to code -48 alone; other negative codes print the operation text as
    // passed.
    if (code == kInquiryFailed) message += " failed";
    std::string detected =
        std::string(" ") + "    Detected by routine -" + std::string(routine) + "-";
    if (label != 0) detected += " called at or near label " + text::int_field(label, 6);
    unit_write(out_unit, "");
    unit_write(out_unit, " *** ERROR FROM  Q E L S E E  ***");
    unit_write(out_unit, " " + std::string("    ") + message);
    unit_write(out_unit, detected);
    unit_write(out_unit, "");
}

}  // namespace qel::qellist
