// Array names: the packed two-integer form of a name and the names table
// beside the control area, with the name-level operations on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "work_array.hpp"

namespace qel::tev {

// A name of 1 to 8 characters as two integers, two decimal digits per
// character (code - 30), characters 1-4 in `first`, 5-8 in `second`.
// (0, 0) is no name.
struct PackedName {
    std::int32_t first = 0;
    std::int32_t second = 0;
    friend bool operator==(const PackedName&, const PackedName&) = default;
};

// A name unpacked into a blank-padded 8-character field.
struct NameField {
    std::array<char, 8> chars{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::int32_t length = 0;  // number of characters decoded
    bool ok = true;           // false when a group held an illegal character number
    std::string_view field() const { return {chars.data(), chars.size()}; }
    std::string_view text() const { return {chars.data(), static_cast<std::size_t>(length)}; }
};

// Pure packing and unpacking, without messages. pack_name gives no value for a
// name longer than 8 characters or with a character outside '!' .. '~'.
std::optional<PackedName> pack_name(std::string_view name);
NameField unpack_name(PackedName packed);

// Creates the names table directly after the control area.
void DMSANN(WorkArray iwa, std::int32_t label);

// Packs the first name_length characters of name; reports messages 11/12 (and
// then returns no value).
std::optional<PackedName> NAMNUM(WorkArray iwa, std::string_view name, std::int32_t name_length,
                                 std::int32_t label);

// Unpacks a pair; reports message 13 on an illegal character number. Uses only
// words 3 and 4 of iwa, so a caller without a data manager may pass a small
// block whose words 3 and 4 are the error counter and print unit.
NameField NUMNAM(WorkArray iwa, std::int32_t first, std::int32_t second, std::int32_t label);

// Array number of a name; 0 when it has none.
std::int32_t DMSNUM(WorkArray iwa, std::string_view name, std::int32_t label,
                    std::int32_t name_length);

// Name of array number k (blank field and length 0 when it has none).
NameField DMSNAM(WorkArray iwa, std::int32_t k, std::int32_t label);

// What the silent query DMSINF answers.
enum InfoCode : std::int32_t { kInfoCount = 1, kInfoWordsPerElement = 2, kInfoAddress = 3 };

// Silent query: the element count, words per element or address (a word
// number) by `code`, 0 for other codes; -1 for an invalid, empty or unknown
// name. Never prints and leaves the error counter as it was.
std::int32_t DMSINF(WorkArray iwa, std::string_view name, std::int32_t code,
                    std::int32_t name_length);

// The three answers of DMSINF from one look-up of the name, for callers that
// need more than one of them.
struct ArrayInfo {
    bool known = false;  // the name is valid and has a number
    std::int32_t number = 0;
    std::int32_t count = -1;
    std::int32_t words_per_element = -1;
    std::int32_t address = -1;
};
ArrayInfo array_info(WorkArray iwa, std::string_view name, std::int32_t name_length);

// Element pointer of the named array, giving it storage first when it has
// none; 0 on failure.
std::int32_t DMSPTR(WorkArray iwa, std::string_view name, std::int32_t label,
                    std::int32_t name_length);

// DMSPTR for a valid name whose number k a look-up (array_info) has just
// given, without looking it up again.
std::int32_t pointer_of_number(WorkArray iwa, std::int32_t k, std::string_view name,
                               std::int32_t label, std::int32_t name_length);

// Defines or redefines array k under the name.
void DMSDEF(WorkArray iwa, std::string_view name, std::int32_t k, std::int32_t count,
            std::int32_t words_per_element, std::int32_t label, std::int32_t name_length);

namespace detail {
struct ControlArea;
}

// DMSDEF for many definitions in a row, as ARINIT makes for a file's list of
// names. Answers and messages are DMSDEF's; but a filter of the pairs in the
// names table (a bit per pair's hash) tells most new names to be nowhere in
// the table without a search. Every pair a definition can change (its own)
// is added to the filter, so nothing else may write the table between two
// definitions; a table that could be written otherwise is always searched.
class NameDefinitions {
  public:
    explicit NameDefinitions(WorkArray iwa);
    void define(std::string_view name, std::int32_t k, std::int32_t count,
                std::int32_t words_per_element, std::int32_t label, std::int32_t name_length);

  private:
    bool indexed() const;
    std::size_t bit_of(std::uint64_t key) const;
    void follow(std::int64_t k);
    std::int32_t owner(const detail::ControlArea& area, PackedName packed) const;

    WorkArray iwa_;
    std::int64_t table_ = 0;  // 0 when not filtered
    std::int64_t n_ = 0;
    std::vector<std::uint64_t> filter_;
};

// An index of the names table: the number each name's look-up finds (the
// first that holds it), for many look-ups of a table that does not change in
// between (a client asking every name's QEL numbers of a recalled file). It
// describes the table it was made of only as long as the table's place, N,
// highest number and the work array are the same; a look-up of any other
// table searches as before. Nothing checks that the pairs themselves stayed:
// whoever keeps an index drops it before anything may write the table.
class NamesIndex {
  public:
    explicit NamesIndex(WorkArray iwa);

    // While a Use lives, the look-ups by name (DMSNUM, DMSPTR, array_info
    // and those built on them) take their numbers from `index` (none: search
    // as always) wherever it describes the table.
    class Use {
      public:
        explicit Use(const NamesIndex* index);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

      private:
        const NamesIndex* before_;
    };

    // Whether the index was made of this table as it stands: `table` its
    // first word, `highest` the highest number searched.
    bool describes(WorkArray iwa, std::int64_t table, std::int64_t n, std::int64_t highest) const;
    // The first number among those indexed that holds `packed`; 0 if none.
    std::int32_t find(PackedName packed) const;

  private:
    const std::int32_t* words_ = nullptr;
    std::int64_t size_ = 0;
    std::int64_t table_ = 0;
    std::int64_t n_ = 0;
    std::int64_t highest_ = 0;
    std::vector<std::pair<std::uint64_t, std::int32_t>>
        sorted_;  // (pair, number), by pair then number
};

// Releases the named array's storage; the name stays with its number.
void DMSREL(WorkArray iwa, std::string_view name, std::int32_t label, std::int32_t name_length);

}  // namespace qel::tev
