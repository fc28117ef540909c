// Setting up the book-keeping arrays, booking and releasing arrays by name.
#include "book.hpp"

#include <array>
#include <limits>
#include <string>

#include "book_detail.hpp"
#include "control_area.hpp"
#include "names.hpp"

namespace qel::tev {

using detail::element;
using detail::error_counted;
using detail::key_index;
using detail::name_length;
using detail::set_element;

namespace {

// The list is a run of fixed-width fields, field k (from 1) starting at (k - 1) * length: with
// length 8, k = 11 starts at offset 80. A field past the end gives an empty view and a last field
// cut short gives what is left, so a short list is accepted.
std::string_view list_entry(std::string_view names, std::int64_t k, std::int32_t length) {
    const std::int64_t start = (k - 1) * length;
    if (start >= static_cast<std::int64_t>(names.size())) return {};
    return names.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

// The order structure, result, restart is the one ARINFO is handed. The values are a copy, so the
// counters must be advanced before this is called.
std::array<std::int32_t, 3> counters_of(std::span<const std::int32_t> numqel) {
    return {element(numqel, numqel::kStructureCounter), element(numqel, numqel::kResultCounter),
            element(numqel, numqel::kRestartCounter)};
}

// Advances the NUMQEL counters a new key record of group `code` takes.
void advance_counters(std::span<std::int32_t> numqel, std::int32_t code) {
    // The three tests are independent: a code that lies in more than one series steps each of
    // their counters.
    auto bump = [&](std::int64_t i) { set_element(numqel, i, element(numqel, i) + 1); };
    if (in_structure_series(code)) bump(numqel::kStructureCounter);
    if (in_result_series(code)) bump(numqel::kResultCounter);
    if (in_restart_series(code)) bump(numqel::kRestartCounter);
}

// Defines the names list's arrays (as unbooked markers) and the three
// book-keeping arrays, gives the latter storage, makes their key records and
// packs every name into IARRNM; false when any of it failed.
bool set_up_arrays(WorkArray iwa, std::string_view names, std::int32_t length, std::int32_t n,
                   int unit) {
    const std::int64_t records = static_cast<std::int64_t>(n) + kBookArrays;
    // KEYQEL's count must be a 32-bit count.
    if (kKeyRecordLength * records > std::numeric_limits<std::int32_t>::max()) return false;
    // Until the loop below ends, nothing but this object may write the names table, because its
    // filter would miss the change. The plain DMSDEF calls therefore come after the last define.
    NameDefinitions definitions(iwa);
    // Count 0 with kMarkerWords is the mark by which ARBOOK later recognises a listed name that
    // was not booked yet. An entry of length 0 leaves its number undefined but still takes up its
    // place in the list.
    for (std::int64_t k = control::kFirstDataArray; k <= n; ++k) {
        const std::string_view entry = list_entry(names, k, length);
        if (name_length(entry) > 0) {
            definitions.define(entry, static_cast<std::int32_t>(k), 0, kMarkerWords, 0,
                               name_length(entry));
        }
    }
    const auto r32 = static_cast<std::int32_t>(records);
    // The three own arrays take the numbers just above the list's: for n = 50 they are 51, 52 and
    // 53. They need real counts here, since DMSPTR below gives storage by the definition.
    DMSDEF(iwa, kNumqel, n + 1, kNumqelLength, 1, 0, 6);
    DMSDEF(iwa, kKeyqel, n + 2, kKeyRecordLength * r32, 1, 0, 6);
    DMSDEF(iwa, kIarrnm, n + 3, 2 * r32, 1, 0, 6);
    if (error_counted(iwa)) return false;
    const std::int32_t pk = DMSPTR(iwa, kKeyqel, 0, 6);
    const std::int32_t pn = DMSPTR(iwa, kNumqel, 0, 6);
    const std::int32_t pi = DMSPTR(iwa, kIarrnm, 0, 6);
    if (error_counted(iwa)) return false;
    const auto keys = detail::book_array(iwa, kKeyqel, pk);
    const auto numqel = detail::book_array(iwa, kNumqel, pn);
    const auto iarrnm = detail::book_array(iwa, kIarrnm, pi);
    // Zero has a meaning in KEYQEL: book_new takes a type code of 0 as a key record not yet made.
    // In IARRNM the pair (0, 0) is no name.
    WFILL(keys, keys.size(), 1, 0);
    WFILL(numqel, numqel.size(), 1, 0);
    WFILL(iarrnm, iarrnm.size(), 1, 0);
    // Later calls depend on these entries: take_book reads the record length back from NUMQEL and
    // uses it as the stride through KEYQEL.
    set_element(numqel, numqel::kRecordCount, r32);
    set_element(numqel, numqel::kStructureCounter, 1);
    set_element(numqel, numqel::kRecordLength, kKeyRecordLength);
    set_element(numqel, numqel::kNameLength, length);
    set_element(numqel, numqel::kBase, kQelBase);

    // The three take structure indices 1, 2, 3: QEL numbers 101, 102, 103.
    std::int32_t status = 0;
    // Pairs of array number and element pointer, in number order; counts below runs parallel to
    // it.
    const std::array<std::pair<std::int32_t, std::int32_t>, kBookArrays> own{
        {{n + 1, pn}, {n + 2, pk}, {n + 3, pi}}};
    const std::array<std::int32_t, kBookArrays> counts{kNumqelLength, kKeyRecordLength * r32,
                                                       2 * r32};
    for (std::size_t i = 0; i < own.size(); ++i) {
        // The counter was set to 1 for the first record, so only the next two set it. It ends at
        // 3, and as advance_counters steps before use, the first structure array booked later gets
        // 4, QEL number 104.
        if (i > 0) set_element(numqel, numqel::kStructureCounter, static_cast<std::int32_t>(i + 1));
        const auto counters = counters_of(numqel);
        ARINFO(keys, own[i].first, "-AR-", "IN", counts[i], 1, kKeyRecordLength, counters,
               own[i].second, unit, status);
    }
    if (status < 0) return false;
    // Name k takes entries 2k - 1 and 2k, so number 11 is stored in entries 21 and 22.
    auto store = [&](std::int64_t k, PackedName packed) {
        set_element(iarrnm, 2 * k - 1, packed.first);
        set_element(iarrnm, 2 * k, packed.second);
    };
    // A blank or unpackable entry is skipped and keeps its zero pair, as do the numbers below 11.
    for (std::int64_t k = control::kFirstDataArray; k <= n; ++k) {
        const std::string_view entry = detail::name_part(list_entry(names, k, length));
        if (const auto packed = pack_name(entry); !entry.empty() && packed) store(k, *packed);
    }
    // records - 2 is n + 1, matching the numbers defined above. The results are used untested
    // because DMSDEF has already accepted these names.
    store(records - 2, *pack_name(kNumqel));
    store(records - 1, *pack_name(kKeyqel));
    store(records, *pack_name(kIarrnm));
    return !error_counted(iwa);
}

}  // namespace

// There is one state for the whole process, made at the first call. Its message buffers outlive
// the call that filled them, until the next ARINIT or ARBOOK clears its own.
BookState& book_state() {
    static BookState state;
    return state;
}

void ARINIT(WorkArray iwa, std::string_view names, std::int32_t name_length, std::int32_t n,
            int unit, std::int32_t& status) {
    MessageBuffer& buffer = book_state().arinit;
    buffer.clear();
    // The length is tested before anything is written to the work array. Names are packed 8
    // characters at most, and a length of 0 would make every list entry start at offset 0.
    bool ok = name_length >= 1 && name_length <= 8;
    if (ok) {
        // The names table must exist before set_up_arrays defines anything by name.
        DMSANN(iwa, 0);
        ok = !error_counted(iwa);
    }
    // The book-keeping arrays need numbers of their own: n = 50 requires 53, compared with the N
    // that DMSOPN stored in word 6.
    const std::int64_t required = static_cast<std::int64_t>(n) + kBookArrays;
    const std::int64_t available = iwa.word(control::kMaxArray);
    if (ok && available < required) {
        report_ar_heading(unit, "ARINIT");
        detail::report_empty(unit, 1);
        detail::report_line(unit, "      ", "DMS initiated with too few array_numbers ");
        detail::report_line(unit, "      ", "Required : " + text::int_field(required, 8));
        detail::report_line(unit, "      ", "Available: " + text::int_field(available, 8));
        detail::decrease(status);
    } else if (!ok || !set_up_arrays(iwa, names, name_length, n, unit)) {
        status = -1;
        buffer.set("*** ERROR IN ARINIT ***");
    }
    // After the report of too few array numbers the buffer is still blank, so this adds one empty
    // line.
    if (status < 0) MSGSTO(unit, buffer);
}

namespace {

// The book-keeping arrays as ARBOOK and ARFREE see them.
struct Book {
    // Both spans point into the work array itself, so writing through a const Book changes the
    // stored records. They hold only until a release moves storage.
    std::span<std::int32_t> numqel;
    std::span<std::int32_t> keys;
    std::int32_t record_length = 0;

    std::int32_t key(std::int64_t k, std::int64_t j) const {
        return element(keys, key_index(k, j, record_length));
    }
};

Book take_book(WorkArray iwa) {
    const std::int32_t pn = DMSPTR(iwa, kNumqel, 0, 6);
    const std::int32_t pk = DMSPTR(iwa, kKeyqel, 0, 6);
    // The pointer is not needed here; the call is made for its effect on the data manager,
    // including any error it counts.
    DMSPTR(iwa, kIarrnm, 0, 6);
    Book book{detail::book_array(iwa, kNumqel, pn), detail::book_array(iwa, kKeyqel, pk)};
    book.record_length = element(book.numqel, numqel::kRecordLength);
    return book;
}

// Words per element of a type word; 0 for an unknown word.
std::int32_t words_of(std::string_view type) {
    // Known types give 1 or 2 words, which leaves 0 free to mean unknown.
    const std::int32_t code = type_code_of(type);
    return code < 0 ? 0 : (code == kDoubleKey ? 2 : 1);
}

// Books an array that has no storage: defines it with its real count and
// size, gives it storage and makes (or updates) its key record. False on
// failure, with the detail line (if any) in `buffer`.
bool book_new(WorkArray iwa, const Book& book, std::string_view name, std::int32_t& pointer,
              std::int32_t count, std::string_view group, std::string_view type, std::int32_t w,
              std::int32_t w0, int unit, MessageBuffer& buffer) {
    const std::int32_t length = name_length(name);
    std::int32_t status = 0;
    if (w == 0) {
        // An unknown type word reserves nothing: the key-record writer that
        // would have been used rejects it.
        const std::int32_t k = DMSNUM(iwa, name, 0, length);
        if (w0 == 0 && book.key(k, keyword::kTypeCode) == 0) {
            ARINFO(book.keys, k, group, type, count, w, book.record_length,
                   counters_of(book.numqel), 0, unit, status);
        } else {
            ARUPDA(book.keys, k, group, type, count, w, book.record_length, 0, unit, status);
        }
        return false;
    }
    // The product is taken in 64 bits, as 2 words times a large 32-bit count can pass the 32-bit
    // range. A negative count passes this test and is left for DMSDEF to refuse.
    const std::int64_t needed = static_cast<std::int64_t>(w) * count;
    const std::int32_t free = MCMFRE(iwa);
    if (needed > free) {
        buffer.append_line("Insufficient space for array ");
        buffer.append(name);
        buffer.append_line(text::int_field(needed, 10) + " words needed, " +
                           text::int_field(free, 10) + " words available");
        return false;
    }
    const std::int32_t k = DMSNUM(iwa, name, 0, length);
    // Each error lowers the counter by 1, so a smaller value after DMSDEF shows that this very
    // call reported one.
    const std::int32_t errors = iwa.word(control::kErrorCount);
    DMSDEF(iwa, name, k, count, w, 0, length);
    // A known array whose definition was refused (a negative count from a
    // file) must not get storage under its old definition.
    const bool refused = k != 0 && iwa.word(control::kErrorCount) < errors;
    if (!refused) pointer = DMSPTR(iwa, name, 0, length);
    if (error_counted(iwa)) return false;
    // ARBOOK passes w0 = 0 for a marker, so a first booking makes a new record and takes new
    // numbers. An array defined before, such as one released and booked again, has its record
    // updated and advances no counter.
    if (w0 == 0 && book.key(k, keyword::kTypeCode) == 0) {
        // The step comes before counters_of so that the new record gets the new value.
        advance_counters(book.numqel, group_code_of(group));
        ARINFO(book.keys, k, group, type, count, w, book.record_length, counters_of(book.numqel),
               pointer, unit, status);
    } else {
        ARUPDA(book.keys, k, group, type, count, w, book.record_length, pointer, unit, status);
    }
    return status >= 0;
}

}  // namespace

void ARBOOK(WorkArray iwa, std::string_view name, std::int32_t& pointer, std::int32_t count,
            std::string_view group, std::string_view type, int unit, std::int32_t& status) {
    MessageBuffer& buffer = book_state().arbook;
    buffer.clear();
    const Book book = take_book(iwa);
    const std::int32_t w = words_of(type);
    const std::int32_t length = name_length(name);
    bool ok = false;
    // Misspellings in these texts ("Occured", "Re-allocatng", "lengthfor") are
    // kept on purpose: stored logs and their readers compare the lines.
    if (detail::ControlArea{iwa}.names_table() <= 0) {
        buffer.set("*** ERROR IN ARBOOK ***");
        buffer.append_line("DMS not prepared for Name Option  ");
        buffer.append_line("Occured during booking of: ");
        buffer.append(name);
        detail::decrease(status);
        MSGSTO(unit, buffer);
        return;
    }
    // The heading is written before the outcome is known, so that each failing case only appends
    // its detail lines; success clears the whole text.
    buffer.set("*** ERROR IN ARBOOK ***");
    const ArrayInfo info = array_info(iwa, name, length);
    const std::int32_t n0 = info.count;
    const std::int32_t w0 = info.words_per_element;
    const std::int32_t a0 = info.address;
    // The caller receives the present address even when the booking is then refused; it is -1 for
    // an unknown name.
    pointer = a0;
    // The cases are tried in order, and the marker must come first: its words per element are not
    // a real size and must not be compared with w.
    if (a0 <= 0 && n0 == 0 && w0 == kMarkerWords) {
        ok = book_new(iwa, book, name, pointer, count, group, type, w, 0, unit, buffer);
    } else if (w0 > 0 && w0 != w) {
        buffer.append_line("Re-allocatng with new data-type for array: ");
        buffer.append(name);
    } else if (w0 > 0 && a0 <= 0) {  // NOLINT(bugprone-branch-clone): the booking's cases in turn
        ok = book_new(iwa, book, name, pointer, count, group, type, w, w0, unit, buffer);
    } else if (w0 > 0) {
        // Existing storage is never resized: an array holding 100 elements and booked with 120 is
        // refused and stays as it was.
        if (n0 != count) {
            buffer.append_line("Re-allocatng with new lengthfor array: ");
            buffer.append(name);
        } else {
            // Booked again with equal count and type: the storage it has.
            pointer = DMSPTR(iwa, name, 0, length);
            ok = !error_counted(iwa);
        }
    } else {
        ok = book_new(iwa, book, name, pointer, count, group, type, w, w0, unit, buffer);
    }
    if (ok) {
        buffer.clear();
    } else {
        detail::decrease(status);
    }
    // The test is on status, not ok: a status already negative on entry prints even after a
    // successful booking, then as one empty line.
    if (status < 0) MSGSTO(unit, buffer);
}

void ARFREE(WorkArray iwa, std::string_view name, std::string_view release, int unit,
            std::int32_t& status) {
    // Only units above 5 are passed on: unit 6 stays 6, while unit 5 becomes 0.
    const int print = unit > 5 ? unit : 0;
    const Book book = take_book(iwa);
    // Trailing blanks are ignored, but case counts.
    const std::string_view word = text::trim_right(release);
    const bool clean = word == "CLEAN";
    if (!clean && word != "NOCLEAN") {
        report_ar_heading(print, "ARFREE");
        detail::report_line(print, "      ",
                            "Illegal release message for array :" + std::string(name));
        detail::report_empty(print, 1);
        status = -1;
        return;
    }
    const std::int32_t length = name_length(name);
    const std::int32_t k = DMSNUM(iwa, name, 0, length);
    if (error_counted(iwa)) {
        report_ar_heading(print, "ARFREE");
        status = -1;
        return;
    }
    // Only an array of the working group loses its key record. Other groups keep theirs, so a
    // later booking can update it.
    if (book.key(k, keyword::kGroupCode) == kWorkingGroup) {
        // A working array must have zero in all three indices. The test precedes every change, so
        // a refusal leaves record and storage untouched.
        if (book.key(k, keyword::kStructureIndex) != 0 || book.key(k, keyword::kResultIndex) != 0 ||
            book.key(k, keyword::kRestartIndex) != 0) {
            report_ar_heading(print, "ARFREE");
            detail::report_line(print, "      ",
                                "Illegal qel - number for array :" + std::string(name));
            detail::report_empty(print, 1);
            status = -1;
            return;
        }
        for (std::int64_t j = 1; j <= kKeyRecordLength; ++j) {
            set_element(book.keys, key_index(k, j, book.record_length), 0);
        }
    }
    // Cleaning has to come before DMSREL, which gives up the storage and moves the arrays above it
    // down.
    if (clean) {
        const ArrayInfo info = array_info(iwa, name, length);
        // The length is in words: 100 elements of 2 words clear 200. An unknown name gives -1 * -1
        // = 1 word at address -1, for which ints returns an empty span, so nothing is cleared.
        const std::int64_t words = static_cast<std::int64_t>(info.count) * info.words_per_element;
        const auto storage = iwa.ints(info.address, words);
        WFILL(storage, storage.size(), 1, 0);
    }
    // From here on the spans in book and any pointers to arrays stored above this one may be out
    // of date, so the key record is handled earlier.
    DMSREL(iwa, name, 0, length);
    if (error_counted(iwa)) {
        report_ar_heading(print, "ARFREE");
        status = -1;
    }
}

}  // namespace qel::tev
