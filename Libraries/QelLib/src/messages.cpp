// The numbered message table, the three-line report and the trace line.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "fixed_text.hpp"
#include "local_time.hpp"
#include "qellib_internal.hpp"
#include "units.hpp"

namespace qel::qellib {
namespace {

// Numbers outside this range get a generic error text from QLMTXT; gaps inside it are answered as
// not yet defined.
constexpr int kFirstMessage = kMsgVersion;
constexpr int kLastMessage = 1079;
constexpr std::size_t kTextWidth = 70;
constexpr std::size_t kLineWidth = 100;
constexpr std::size_t kPrintedWidth = 79;

// One message. The severity runs from 1 to 4 and, less one, indexes the names, the markers and the
// output units. The context sets how much context_line shows, and 0 leaves that line out.
struct Entry {
    int number;
    int severity;
    int context;
    const char* text;
};

// Numbers missing here carry "NOT YET DEFINED" at context 0 with the severity
// of their range (see undefined_severity). The texts are kept letter for
// letter, misspellings such as "simultanously" included: stored logs and the
// programs that read them compare the lines.
constexpr Entry kTable[] = {
    {1000, 1, 0, "QELLIB version 1.0 - QEL LIBrary"},
    {1001, 1, 1, "QELLIB file opened"},
    {1002, 1, 1, "QELLIB file initialized"},
    {1003, 1, 4, "Array read from file"},
    {1004, 1, 4, "Array written to file"},
    {1010, 2, 1, "File converted from QELLIB revision <A>"},
    {1011, 2, 1, "File converted from computer type <A>"},
    {1012, 2, 1, "No QELLIB file open with this number"},
    {1020, 3, 1, "File is not a QELLIB file"},
    {1021, 3, 1, "QELLIB file generated on another computer (<A>)"},
    {1022, 3, 1, "No QELLIB open/initialize routine called for this file"},
    {1023, 3, 1, "File is read locked"},
    {1024, 3, 1, "File is write locked"},
    {1025, 3, 4, "Array type mismatch"},
    {1026, 3, 4, "Array length mismatch (too few elements specified)"},
    {1027, 3, 4, "Array length mismatch (too many elements specified)"},
    {1028, 3, 1, "Too old QELLIB file (version <A>)"},
    {1029, 3, 1, "Too new QELLIB file (version <A>) - update program"},
    {1030, 3, 4, "Corrupt MFP: Negative file address"},
    {1031, 3, 4, "Corrupt MFP: Negative file address"},
    {1032, 3, 4, "Corrupt MFP: Unknown datatype no (<I>)"},
    {1033, 3, 4, "Corrupt MFP: Negative no of elements (<I>)"},
    {1034, 3, 1, "Cannot open file - Computer's error flag = <I>"},
    {1035, 3, 4, "Cannot write to file - Computer's error flag = <I>"},
    {1036, 3, 4, "Cannot read from file - Computer's error flag = <I>"},
    {1037, 3, 0, "File no already in use for another QELLIB file"},
    {1038, 3, 0, "Attempt to open more than <I> QELLIB files simultanously"},
    {1039, 3, 0, "Attempt to reinitialize the file without close and reopen"},
    {1040, 3, 0, "Illegal file status code (Not NEW, OLD or UNKNOWN)"},
    {1041, 3, 4, "Illegal file no in FFILE"},
    {1042, 3, 4, "Illegal operation code in FFILE"},
    {1043, 3, 4, "Negative file address in FFILE"},
    {1045, 3, 4, "Negative word count in FFILE"},
    {1046, 3, 0, "Attempt to define max no of arrays in file as zero or negative"},
    {1047, 3, 4, "Attempt to allocate an already allocated array"},
    {1048, 3, 4, "Attempt to read a non-allocated array"},
    {1049, 3, 0, "Illegal array numbers (or wrong order) specified for delete"},
    {1050, 4, 1, "Core copy of CHKEY corrupted (overwritten) during execution"},
    {1060, 3, 1, "Inconsistent CHKEY: MFPADR = <I> is illegal"},
    {1061, 3, 1, "Inconsistent CHKEY: MFPMAX = <I> is illegal"},
    {1062, 3, 1, "Inconsistent CHKEY: MFPCUR = <I> is illegal"},
    {1063, 3, 1, "Inconsistent CHKEY: MFPNXT = <I> is illegal"},
    {1064, 3, 0, "Inconsistent CHKEY: Decode error - Computer's error flag=<I>"},
    {1065, 3, 0, "Cannot open internal scratchfile - Computer's error flag=<I>"},
    {1066, 3, 0, "Cannot write internal scratchfile - Computer's error flag=<I>"},
    {1067, 3, 0, "Cannot read internal scratchfile - Computer's error flag=<I>"},
    {1069, 3, 4, "Attempt to access an array outside allocated MFP range"},
    {1070, 3, 1, "Cannot read files generated on <A>"},
    {1071, 3, 1, "Cannot generate files for <A>"},
};

// The ranges follow the table's grouping: 1005 is information, 1015 a warning, 1055 fatal and 1044
// an ordinary error.
int undefined_severity(int number) {
    if (number <= 1009) return 1;
    if (number <= 1019) return 2;
    if (number >= 1051 && number <= 1059) return 4;
    return 3;
}

// Indexed by severity minus one, in step with kMarkers.
const char* const kSeverityNames[] = {"INFO", "WARNING", "ERROR", "FATAL ERROR"};
const char* const kMarkers[] = {"---", "===", "***", "!!!"};

// Collapses every run of two or more blanks that is followed by non-blank
// text into one blank; the trailing blanks stay, the width is kept.
void collapse_blanks(std::string& line) {
    // Bounding the scan here keeps the trailing blanks out of the collapsing.
    const std::size_t end = text::trimmed_length(line);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < end; ++i) {
        // The test looks at the last character kept, not the last one read, so a run of any length
        // shrinks to one blank. Since kept never passes i, the line can be rewritten in place.
        if (line[i] == ' ' && kept > 0 && line[kept - 1] == ' ') continue;
        line[kept++] = line[i];
    }
    std::fill(line.begin() + static_cast<std::ptrdiff_t>(kept), line.end(), ' ');
}

// Sends the line to each output's unit for this severity. Unit 0 means that the output does not
// want messages of this severity.
void print_on_units(int severity, std::string_view line) {
    const OutputTable& units = state().units;
    for (const auto& output : units) {
        const int unit = output[static_cast<std::size_t>(severity - 1)];
        if (unit != 0) platform::unit_write(unit, line);
    }
}

// The line as a 100-character line, cut to the printed width after one blank.
std::string printed(std::string line) {
    line.resize(kLineWidth, ' ');
    collapse_blanks(line);
    line.resize(kPrintedWidth);
    line.insert(line.begin(), ' ');
    return line;
}

// First line of a report. Label 0 means none and drops that part.
std::string header_line(int severity, std::string_view routine, int label) {
    std::string line;
    line.reserve(kLineWidth + 1);
    line.append(kMarkers[severity - 1]).append(" QELLIB ");
    // The width fits the longest name, "FATAL ERROR". Shorter names are padded here, but printed
    // then collapses those blanks to one.
    line.append(text::padded(kSeverityNames[severity - 1], 11))
        .append(" - ")
        .append(QLDATE(2, 17))
        .append(" - Routine ")
        .append(routine);
    if (label != 0) line.append(" - Label ").append(text::int_field(label, 10));
    line += ':';
    return printed(std::move(line));
}

// Last line of a report, with the markers filled in. It does not go through printed, so blanks
// within the text are kept.
std::string message_line(int severity, std::string text, int value, std::string_view value_text) {
    // Done before <A>, so an <I> that happens to occur in the inserted text is not replaced.
    if (const auto at = text.find("<I>"); at != std::string::npos) {
        // kNoValueInt stands for a value the caller did not supply. A real value is formatted in a
        // field of 10 and loses its leading blanks.
        const std::string shown = value == kNoValueInt
                                      ? std::string("<UNKNOWN>")
                                      : std::string(text::trim_left(text::int_field(value, 10)));
        text.replace(at, 3, shown);
    }
    if (const auto at = text.find("<A>"); at != std::string::npos) {
        text.replace(at, 3, std::string(text::trim_right(value_text)));
    }
    // Padding comes after the replacements, because these change the length of the text.
    return " " + std::string(kMarkers[severity - 1]) + " " + text::padded(text, kTextWidth);
}

std::string date_text(const platform::LocalTime& t, int mode, std::size_t length) {
    // Adding 100 and dropping the first digit keeps the leading zero: 7 becomes 107 and then "07".
    // The remainder cuts a year to two digits, so 2005 gives "05".
    auto two = [](int v) { return text::padded(std::to_string(100 + v % 100).substr(1), 2); };
    std::string out;
    // Mode 1 gives 16 characters, like "20050307  142509". Any other mode gives 17, like "05-03-07
    // 14:25:09".
    if (mode == 1) {
        out = std::to_string(t.year) + two(t.month) + two(t.day) + "  " + two(t.hour) +
              two(t.minute) + two(t.second);
    } else {
        out = two(t.year) + "-" + two(t.month) + "-" + two(t.day) + " " + two(t.hour) + ":" +
              two(t.minute) + ":" + two(t.second);
    }
    return text::padded(out, length);
}

// Lets QLREPT skip building lines that neither output would print.
bool severity_silent(int severity) {
    const OutputTable& units = state().units;
    return units[0][static_cast<std::size_t>(severity - 1)] == 0 &&
           units[1][static_cast<std::size_t>(severity - 1)] == 0;
}

}  // namespace

// Middle line of a report, describing the current slot and request, so it is meaningful only while
// these still belong to the failing call. Without a slot the file number shown is 0.
std::string context_line(int severity, int context, int number) {
    const Slot* slot = current_slot();
    const Request& r = state().current;
    std::string line;
    line.reserve(kLineWidth + 1);
    line.append(kMarkers[severity - 1])
        .append(" File ")
        .append(text::int_field(slot ? slot->unit : 0, 3));
    // The levels add up: context 1 shows the file alone, while 4 shows the array, address and
    // stored elements as well.
    if (context >= 2) line.append(" / Array ").append(text::int_field(r.array, 8));
    if (context >= 3) line.append(" / Address ").append(text::int_field(r.address, 8));
    if (context >= 4) line.append(" / Elements ").append(text::int_field(r.stored, 8));
    line.append(context == 3 ? " / Msg_no=" : " / Msg_no ").append(text::int_field(number, 5));
    line += ':';
    return printed(std::move(line));
}

// Always returns a usable text. A number outside the range has severity 3, so QLREPT treats an
// unknown code as an error.
MessageText QLMTXT(int number) {
    if (number < kFirstMessage || number > kLastMessage) {
        return {text::padded("Error no" + text::int_field(number, 10) +
                                 " (No text defined for this error number)",
                             kTextWidth),
                3, 0};
    }
    for (const Entry& e : kTable) {
        if (e.number == number) return {text::padded(e.text, kTextWidth), e.severity, e.context};
    }
    return {text::padded("NOT YET DEFINED", kTextWidth), undefined_severity(number), 0};
}

// Prints the report and normalises the caller's code. The incoming sign does not matter; the
// outgoing one tells errors from mere notices.
void QLREPT(int& ierr, std::string_view routine, int label, int value, std::string_view text) {
    // abs() of INT_MIN is undefined; such a code is no message number anyway.
    const int n = ierr == INT32_MIN ? INT32_MAX : std::abs(ierr);
    const MessageText m = QLMTXT(n);
    // From severity 3 upwards the code becomes negative: 1025 turns into -1025, while the warning
    // 1010 stays positive. This comes before the silent return, so switching output off does not
    // change what callers see.
    ierr = m.severity >= 3 ? -n : n;
    if (severity_silent(m.severity)) return;
    print_on_units(m.severity, header_line(m.severity, routine, label));
    if (m.context >= 1) print_on_units(m.severity, context_line(m.severity, m.context, n));
    print_on_units(m.severity, message_line(m.severity, m.text, value, text));
}

// Adds one line to the call chain after a called routine has reported its own error. It goes to
// the units for severity 3, whatever the severity of the message before it.
void QLTRAC(std::string_view routine) {
    print_on_units(3, "");
    print_on_units(3, " *** Error return from " + std::string(routine));
}

// Turns a nonzero FFILE code into a numbered message, reports it and leaves the negative message
// number in ierr. A code of -9 on a read gives the "cannot read" message with 9 as the error flag.
void QLIOER(int& ierr, std::string_view routine, int label, int operation) {
    const int e = ierr == INT32_MIN ? INT32_MAX : std::abs(ierr);
    int value = e;
    // The transfer's own refusals (-991 ... -995) map onto the FFILE messages
    // 1041 ... 1045; a file-system code becomes "cannot write" or "cannot read".
    if (e >= kFfileBadUnit && e <= kFfileBadCount) {
        // The offset keeps the order of the codes, so -993 becomes 1043.
        ierr = e - kFfileBadUnit + kMsgFfileUnit;
        // The texts for these refusals have no place for a value.
        value = 0;
    } else {
        ierr = operation == kWrite ? kMsgCannotWrite : kMsgCannotRead;
    }
    QLREPT(ierr, routine, label, value, kNoValueText);
}

// Returns the current local time as text and remembers the last result in the shared state.
// Several lines printed within one second thus need only one conversion.
std::string QLDATE(int mode, std::size_t length) {
    DateText& last = state().date;
    const std::time_t now = std::time(nullptr);
    // Mode and length belong to the key, since the same second gives a different text for each.
    if (now != last.second || mode != last.mode || length != last.length) {
        last = {now, mode, length, date_text(platform::local_time(now), mode, length)};
    }
    return last.text;
}

}  // namespace qel::qellib
