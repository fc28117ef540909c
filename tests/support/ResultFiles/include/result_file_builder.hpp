// Builds result files as the analysis programs write them: data arrays by
// name, group, type and load step at the QEL numbers their key records give,
// together with the data manager's book-keeping arrays 101 (counters), 102
// (key records) and 103 (packed names). Hooks produce broken variants.
//
//   ResultFileBuilder b;
//   b.add_array("MSTRU", "STRU", "IN", 0, Ints{...});
//   b.add_array("TNPRES", "POST", "DP", 1, Doubles{...});
//   b.write(path);
//
// Throws std::runtime_error for requests that cannot describe a file (unknown
// group or type word, values of the wrong kind, a name defined twice with
// different group or type).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qel::testing {

using Ints = std::vector<std::int32_t>;
using Floats = std::vector<float>;
using Doubles = std::vector<double>;
using Values = std::variant<Ints, Floats, Doubles>;

// Packs a name of 1 to 8 characters as the book-keeping stores it.
std::array<std::int32_t, 2> pack_array_name(std::string_view name);

// One character code per integer (the low byte is the character), `width`
// codes, blank-padded; a text longer than `width` is cut.
Ints char_codes(std::string_view text, std::size_t width);

class ResultFileBuilder {
  public:
    // `max_arrays` is the directory size of the file; 0 makes it just large
    // enough for the highest QEL number written.
    explicit ResultFileBuilder(int max_arrays = 0);

    // Data array `name` of group word `group` ("STRU", "REST", "POST", "S+RS",
    // "S+PO", "CTRL", "GLOB", "EXCL") and type word `type` ("IN" Ints, "SP"
    // Floats, "DP" Doubles, "RE" Doubles stored on the file as 32-bit reals).
    // `load_step` >= 1 gives the per-step copy of REST, POST, S+RS and S+PO
    // arrays; 0 the structure-series copy (the only one of the other groups).
    // The first call for a name makes its table entry and key record.
    ResultFileBuilder& add_array(std::string_view name, std::string_view group,
                                 std::string_view type, int load_step, Values values);
    // A working array ("SKIP" key record with `count` integers, no data).
    ResultFileBuilder& add_working(std::string_view name, std::int32_t count);
    // A table entry with a name but no key record.
    ResultFileBuilder& add_name(std::string_view name);
    // A table entry without a name.
    ResultFileBuilder& add_blank();
    // Places NUMQEL, KEYQEL, IARRNM at table entries 11-13 instead of at the end.
    ResultFileBuilder& book_at_front();
    // Leaves out the scratch array MSCRA, which is otherwise added as a working
    // array after the entries given.
    ResultFileBuilder& without_scratch();

    // Hooks for broken variants, applied when the file is written.
    // Element (1-based) of record 101.
    ResultFileBuilder& set_numqel(int element, std::int32_t value);
    // Word (1-based) of the key record of table entry `name`.
    ResultFileBuilder& set_key_word(std::string_view name, int word, std::int32_t value);
    // Packed name of table entry `entry` (1-based).
    ResultFileBuilder& set_name_words(int entry, std::int32_t first, std::int32_t second);
    // Writes only the first `words` words of record 101, 102 or 103.
    ResultFileBuilder& truncate_book_record(int qel_number, std::int32_t words);
    // Does not write QEL number `qel_number` at all.
    ResultFileBuilder& omit(int qel_number);

    // What the file holds.
    int table_size() const;                        // N, the number of key records
    int table_entry(std::string_view name) const;  // 1-based, 0 when absent
    std::vector<std::string> table_names() const;  // N names, blank entries ""
    std::int32_t qel_number(std::string_view name, int load_step) const;  // 0: none
    std::array<std::int32_t, 3> series() const;                           // A, B, C
    int load_steps() const;                                               // highest load step given

    // Creates (or replaces) the file.
    void write(const std::string& path) const;

  private:
    struct Entry {
        std::string name;  // empty for a blank entry
        bool has_key = false;
        std::array<std::int32_t, 10> key{};
        std::map<int, Values> data;  // by load step (0: structure series)
    };
    Entry& entry_for(std::string_view name);
    const Entry* find(std::string_view name) const;
    std::vector<const Entry*> table() const;
    Ints numqel() const;
    Ints key_records() const;
    Ints packed_names() const;

    int max_arrays_;
    bool book_front_ = false;
    bool scratch_ = true;
    std::vector<Entry> entries_;
    std::array<std::int32_t, 3> counters_{3, 0, 0};
    std::map<int, std::int32_t> numqel_patches_;
    std::map<std::pair<std::string, int>, std::int32_t> key_patches_;
    std::map<int, std::array<std::int32_t, 2>> name_patches_;
    std::map<int, std::int32_t> book_truncation_;
    std::vector<int> omitted_;
};

// Structure data "MSTRU" in its two layouts.
// Fixed layout: S(p) is the parameter at position p (1-based) of the fixed
// table of 200 identifiers; the array has `words` words (at least the highest
// position given), the others 0. S(1) >= 0 selects the layout.
Ints fixed_structure(const std::map<int, std::int32_t>& values_by_position, int words = 200);

struct DirectoryOptions {
    std::int32_t unit = 0;         // D(2): unit for identifier messages
    std::int32_t case_option = 0;  // D(4): 1 converts to upper case
    std::int32_t silent = 0;       // D(5): not 0 hides missing parameters
};
// Directory layout: identifiers 1 and 2 are the layout placeholders LAYOUT
// and DIROFF (S(1) = -1, S(2) = directory offset); parameter i (from 3 on, in
// the order given) has its value at S(i). The directory follows the values.
Ints directory_structure(const std::vector<std::pair<std::string, std::int32_t>>& parameters,
                         DirectoryOptions options = {});

}  // namespace qel::testing
