/*
 * Prints the data manager's error and warning reports, one record at a time, on a numbered unit.
 * DMSMSG and MCMMSG build a numbered message from a heading, a body chosen by a switch, and the
 * caller's label. The report_ functions print fixed blocks, and MessageBuffer gathers free text
 * that MSGSTO splits into records at its line feeds. Indented lines share one record buffer; the
 * error counter belongs to the caller, and of these routines only DMSMSG changes it.
 */
#include "messages.hpp"

#include <algorithm>
#include <string>

#include "fixed_text.hpp"
#include "units.hpp"

namespace qel::tev {

using platform::unit_write;
using text::int_field;

namespace {

constexpr std::string_view kErrorHeading = " *** ERROR return from a  T E V  library routine";
constexpr std::string_view kWarningHeading = " *** WARNING from a  T E V  library routine";
constexpr std::string_view kIndent5 = "     ";
constexpr std::string_view kIndent7 = "       ";

void empty_lines(int unit, int count) {
    for (int i = 0; i < count; ++i) unit_write(unit, "");
}

void indented(int unit, std::string_view indent, std::string_view line) {
    // One record is built at a time; its buffer is kept for the next one.
    static std::string record;
    // `line` must not be a view of this buffer, and calls must not overlap, since all indented
    // records are built in the same place.
    record.assign(indent).append(line);
    unit_write(unit, record);
}

void label_line(int unit, std::int32_t label) {
    indented(unit, kIndent5, "Detected by a DMS-routine called with label" + int_field(label, 6));
}

std::string cut_name(std::string_view name, std::int32_t length) {
    // The name as the caller gave it: `length` characters, blank-padded if the
    // text is shorter.
    return text::padded(name, static_cast<std::size_t>(std::max<std::int32_t>(length, 0)));
}

// `value` differs by message: the undecodable character number for 13, the words lacking for 15,
// the owning array for 17, the requested array number for 21 and 23. Other cases ignore it. A
// number without a case prints no body, so DMSMSG writes only what surrounds it.
void name_layer_lines(int unit, std::int32_t number, const std::string& name, std::int64_t value) {
    auto line = [unit](std::string_view text) { indented(unit, kIndent5, text); };
    const auto cannot = [&name] { return "Array  " + name + "  cannot be defined/redefined"; };
    switch (number) {
        case kNameTooLong:
            line("Array name  " + name + "  is too long");
            break;
        case kNameIllegalCharacter:
            line("Illegal character encountered in array name  " + name);
            break;
        case kNameIllegalCode:
            line("Illegal \"character number\" ( =" + int_field(value, 10) + " ) encountered");
            line("during conversion from numbers to name - corrupt data?");
            break;
        // DMSANN sends this both when storage was already handed out and when the control area
        // fails its layout check, hence the second line.
        case kNamesOutOfOrder:
            line("Subroutine DMSANN is called out of order");
            line("(or the DMS \"book-keeping-system\" is corrupt)");
            break;
        case kNamesTooLarge:
            line("The DMS \"book-keeping-system\" exceeds available");
            line("storage space in work array by " + int_field(value, 6) + " words");
            break;
        case kNameNotNumbered:
            line(cannot());
            line("Implicit numbering is requested, but not specified");
            break;
        case kNameTaken:
            line(cannot());
            line("The array name already exists (for array no." + int_field(value, 5) + ")");
            break;
        case kNamesCorrupt:
            line(cannot());
            line("The DMS \"book-keeping-system\" is corrupt");
            break;
        case kNameIllegalNumber:
            line(cannot());
            line("Illegal array number ( =" + int_field(value, 5) + " ) requested");
            break;
        case kNameNotDefined:
            line("Storage allocation/release attempted for a non-");
            line("existing array (" + name + ")");
            break;
        case kNameNumberUnknown:
            line("Name requested for an illegal array number (=" + int_field(value, 5) + ")");
            break;
        case kNamePointerUndefined:
            line("Pointer requested for an undefined array (" + name + ")");
            break;
        case kNameInconsistent:
            line("Inconsistent (corrupt) DMS-info for array " + name);
            break;
        // Completes the report before it, for example one from MCMMSG, which knows the array by
        // its number only.
        case kNameFailedFor:
            line("Occured for array  " + name);  // spelling kept: logs compare it
            break;
        default:
            break;
    }
}

// The order of the values changes with the message: 12 takes the words per element, then the array
// number; 14 takes the words available, the words in excess, then the array number. The other
// cases that print a value take the array number as v1.
void storage_layer_lines(int unit, std::int32_t number, std::int64_t v1, std::int64_t v2,
                         std::int64_t v3) {
    auto line = [unit](std::string_view text) { indented(unit, kIndent5, text); };
    switch (number) {
        case kOldStorageUsed:
            line("Primary storage requested for an array (no." + int_field(v1, 6) + " )");
            line("already occupying storage  -  old storage used");
            break;
        case kIllegalDataArray:
            line("Illegal data array number ( =" + int_field(v1, 6) + " ) specified");
            break;
        case kIllegalWordsPerElement:
            line("Illegal number of words per element ( =" + int_field(v1, 4) + " )");
            line("specified for array number" + int_field(v2, 6));
            break;
        case kStorageCorrupt:
            line("The DMS \"book-keeping-system\" (MCM) is corrupt");
            break;
        case kStorageExceeded:
            line("Available primary (\"core\") storage (of" + int_field(v1, 10) + " words)");
            line("exceeded (by" + int_field(v2, 10) + " words) for array number" +
                 int_field(v3, 6));
            break;
        case kAllocateUndefined:
            line("Primary storage allocation attempted for");
            line("an undefined array  (no." + int_field(v1, 6) + " )");
            break;
        case kNegativeDimension:
            line("Negative dimension specified for array number" + int_field(v1, 6));
            break;
        case kNegativeShrinking:
            line("Negative shrinking (i.e. expansion) attempted");
            line("for array number" + int_field(v1, 6));
            break;
        case kRedefineWithStorage:
            line("Attempt to redefine an array ( no." + int_field(v1, 6) + " ) for which");
            line("primary storage is already reserved");
            break;
        default:
            break;
    }
}

}  // namespace

// Blanks and a zero end go together: trimmed() and MSGSTO look at all 256 characters, so old text
// beyond end_ would show up in the next report.
void MessageBuffer::clear() {
    text_.fill(' ');
    end_ = 0;
}

void MessageBuffer::set(std::string_view text) {
    clear();
    append(text);
}

void MessageBuffer::append(std::string_view text) {
    // Pieces are concatenated as they are, inner and trailing blanks included.
    const std::size_t n = std::min(text.size(), kLength - end_);
    // end_ is at most kLength, so the room left never wraps below zero. With end_ at 250, a
    // 10-character piece loses its last 4 and later pieces copy nothing.
    std::copy_n(text.begin(), n, text_.begin() + static_cast<std::ptrdiff_t>(end_));
    end_ += n;
}

// The line feed takes one of the 256 characters; with one place left only the feed is stored, and
// with none nothing is.
void MessageBuffer::append_line(std::string_view text) {
    append("\n");
    append(text);
}

std::string_view MessageBuffer::trimmed() const {
    return text::trim_right(view());
}

void DMSMSG(std::int32_t number, std::string_view name, std::int64_t value, std::int32_t label,
            int unit, std::int32_t& error_counter, std::int32_t name_length) {
    if (number < kNameFirstNote) error_counter -= 1;
    if (unit < 1) return;
    // Numbers from 50 on get no empty lines or heading, so kNameFailedFor lands directly under the
    // report it completes.
    if (number >= kNameTooLong && number < kNameFirstNote) {
        empty_lines(unit, 3);
        unit_write(unit, kErrorHeading);
    }
    name_layer_lines(unit, number, cut_name(name, name_length), value);
    if (number != kNamesOutOfOrder && number != kNameFailedFor) label_line(unit, label);
}

void MCMMSG(std::int32_t number, std::int64_t value1, std::int64_t value2, std::int64_t value3,
            std::int32_t label, int unit) {
    if (unit < 1) return;
    empty_lines(unit, 3);
    unit_write(unit, number > kOldStorageUsed ? kErrorHeading : kWarningHeading);
    storage_layer_lines(unit, number, value1, value2, value3);
    // Label 0 suppresses the line here, while DMSMSG prints a 0 like any other label.
    if (label != 0) label_line(unit, label);
}

void MSGSTO(int unit, std::string_view buffer) {
    std::string_view rest = text::trim_right(buffer);
    // Each pass writes the text up to the next line feed and drops both. Without a feed, substr(0,
    // npos) yields all that is left and the loop ends. Two feeds in a row give an empty record
    // between them.
    for (;;) {
        const auto lf = rest.find('\n');
        unit_write(unit, rest.substr(0, lf));
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
}

void report_dmsopn(int unit, std::int64_t nwiwa, std::int64_t nla) {
    if (unit < 1) return;
    empty_lines(unit, 3);
    unit_write(unit, " *** ERROR RETURN - T E V LIBRARY ROUTINE DMSOPN ***");
    indented(unit, kIndent5,
             "ILLEGAL PARAMETER(S) : NWIWA, NLA  =" + int_field(nwiwa, 8) + int_field(nla, 8));
}

// `value2` is read only for illegal_index, so callers reporting the other faults can leave it at
// its default.
void report_entry_fault(int unit, std::string_view routine, EntryFault fault, std::int64_t number,
                        std::int64_t value1, std::int64_t value2) {
    if (unit < 1) return;
    auto line = [unit](std::string_view text) { indented(unit, kIndent7, text); };
    unit_write(unit, "");
    indented(unit, "   ", "*** ERROR in " + std::string(routine) + " ***");
    // There is no default case: a new EntryFault needs its own branch, or its report would consist
    // of the heading alone.
    switch (fault) {
        case EntryFault::illegal_array:
            line("Illegal array number:");
            line("dms array      = " + int_field(number, 8));
            line("legal range is 1 - " + int_field(value1, 8));
            break;
        case EntryFault::illegal_index:
            line("Illegal index:");
            line("dms array      = " + int_field(number, 8));
            line("no elements    = " + int_field(value1, 8));
            line("index          = " + int_field(value2, 8));
            break;
        case EntryFault::not_in_work_array:
            line("Specified array is not in IWA:");
            line("dms array      = " + int_field(number, 8));
            line("pointer in IWA = " + int_field(value1, 8));
            break;
    }
    empty_lines(unit, 2);
}

void report_ar_heading(int unit, std::string_view routine) {
    unit_write(unit, "");
    unit_write(unit, "  *** ERROR IN " + std::string(routine) + " ***");
}

}  // namespace qel::tev
