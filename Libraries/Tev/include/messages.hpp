// The data manager's reports: numbered messages of the name and storage
// layers, message buffers of the operations that report through MSGSTO.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qel::tev {

// A 256-character, blank-padded message text; detail lines follow the heading
// after a line feed. Pieces that do not fit are cut.
class MessageBuffer {
  public:
    static constexpr std::size_t kLength = 256;
    MessageBuffer() { clear(); }
    void clear();
    // Replaces the content with `text`.
    void set(std::string_view text);
    // Appends `text` directly after what was written so far.
    void append(std::string_view text);
    // Appends a line feed and then `text`.
    void append_line(std::string_view text);
    std::string_view view() const { return {text_.data(), text_.size()}; }
    // The content up to its last non-blank character.
    std::string_view trimmed() const;

  private:
    std::array<char, kLength> text_{};
    std::size_t end_ = 0;  // one past the last character written
};

// Name-layer message numbers (DMSMSG). Numbers below kNameFirstNote count as
// errors; kNameFailedFor adds the array's name to a report before it.
enum NameMessage : std::int32_t {
    kNameTooLong = 11,           // more than 8 characters
    kNameIllegalCharacter = 12,  // a character outside "!" ... "~"
    kNameIllegalCode = 13,       // a packed pair that decodes to no name
    kNamesOutOfOrder = 14,       // names table created out of order
    kNamesTooLarge = 15,         // names table does not fit the work array
    kNameNotNumbered = 16,       // implicit numbering asked for, not set up
    kNameTaken = 17,             // the name belongs to another array number
    kNamesCorrupt = 20,          // names table corrupt
    kNameIllegalNumber = 21,     // number outside the data arrays
    kNameNotDefined = 22,        // storage asked for an array not defined
    kNameNumberUnknown = 23,     // name asked for an illegal array number
    kNamePointerUndefined = 24,  // pointer asked for an undefined array
    kNameInconsistent = 25,      // inconsistent data-manager entries
    kNameFirstNote = 50,
    kNameFailedFor = 51,  // "Occured for array" after a failure
};

// Storage-layer message numbers (MCMMSG); kOldStorageUsed is a warning.
enum StorageMessage : std::int32_t {
    kOldStorageUsed = 1,           // storage asked for an array that has it
    kIllegalDataArray = 11,        // array number outside 11 ... N
    kIllegalWordsPerElement = 12,  // words per element outside 1 ... 10
    kStorageCorrupt = 13,          // a negative entry or no defined array
    kStorageExceeded = 14,         // storage would pass the work array
    kAllocateUndefined = 24,       // storage asked for an undefined array
    kNegativeDimension = 26,       // negative element count
    kNegativeShrinking = 27,       // release of an array with a negative count
    kRedefineWithStorage = 30,     // redefinition of an array that has storage
};

// Name-layer message `number`; a number below 50 decreases error_counter by 1
// whether or not anything is printed. Nothing is printed when unit < 1.
void DMSMSG(std::int32_t number, std::string_view name, std::int64_t value, std::int32_t label,
            int unit, std::int32_t& error_counter, std::int32_t name_length);

// Storage-layer message `number` with up to three values; changes no counter.
void MCMMSG(std::int32_t number, std::int64_t value1, std::int64_t value2, std::int64_t value3,
            std::int32_t label, int unit);

// Writes the buffer up to its last non-blank, one line per line feed; an
// all-blank buffer gives one empty line.
void MSGSTO(int unit, std::string_view buffer);
inline void MSGSTO(int unit, const MessageBuffer& buffer) {
    MSGSTO(unit, buffer.view());
}

// Reports printed directly by the storage layer and the AR operations.
void report_dmsopn(int unit, std::int64_t nwiwa, std::int64_t nla);
enum class EntryFault { illegal_array, illegal_index, not_in_work_array };
// INGET1/PUTIN1 block; `routine` is "INGET1" or "PUTIN1". Values: number and
// N; number, count and index; number and address.
void report_entry_fault(int unit, std::string_view routine, EntryFault fault, std::int64_t number,
                        std::int64_t value1, std::int64_t value2 = 0);
// One empty line and "  *** ERROR IN <routine> ***".
void report_ar_heading(int unit, std::string_view routine);

}  // namespace qel::tev
