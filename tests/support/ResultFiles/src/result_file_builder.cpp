/*
 * Collects named arrays in a table and turns them into a result file, together with the three
 * book-keeping arrays that describe them. The add calls append table entries, fill key records and
 * advance three shared counters, which decide both the key contents and the QEL numbers. Nothing
 * is laid out until write(), which rebuilds the table, derives the book-keeping from it, puts each
 * data copy at its computed number and hands the result to QelFileBuilder. Numbers of per-step
 * arrays depend on the final counters, so they hold only once the last array has been added.
 */
#include "result_file_builder.hpp"

#include <algorithm>
#include <stdexcept>

#include "qel_writer.hpp"

namespace qel::testing {
namespace {

constexpr std::int32_t kBase = 100;
constexpr std::int32_t kRecordLength = 10;
constexpr int kFirstDataEntry = 11;
// The order fixes the QEL numbers, 101 to 103 from left to right; write(), key_records() and
// qel_number() all rely on it.
constexpr std::array<std::string_view, 3> kBookNames = {"NUMQEL", "KEYQEL", "IARRNM"};

struct GroupInfo {
    std::string_view word;
    std::int32_t code;
    bool structure, result, restart;  // counters it advances
};
// A group that advances two counters, such as S+PO, has one number in the structure series for
// load step 0 and a further one within every load step.
constexpr std::array<GroupInfo, 9> kGroups = {{
    {"STRU", 1, true, false, false},
    {"REST", 2, false, false, true},
    {"POST", 3, false, true, false},
    {"S+RS", 4, true, false, true},
    {"S+PO", 5, true, true, false},
    {"CTRL", 11, true, false, false},
    {"GLOB", 13, true, false, false},
    {"EXCL", 50, true, false, false},
    {"-AR-", 51, true, false, false},
}};

const GroupInfo& group_info(std::string_view word) {
    for (const GroupInfo& g : kGroups) {
        if (g.word == word) return g;
    }
    throw std::runtime_error("unknown group word " + std::string(word));
}

struct TypeInfo {
    std::int32_t code, words_per_element, narrow;
    std::size_t values_index;  // alternative of Values expected
};
// DP and RE both take Doubles and share code and word count; only the narrow flag, kept in key
// word 8, tells write() to store RE values as floats.
TypeInfo type_info(std::string_view word) {
    if (word == "IN") return {1, 1, 0, 0};
    if (word == "SP") return {2, 1, 0, 1};
    if (word == "DP") return {3, 2, 0, 2};
    if (word == "RE") return {3, 2, 1, 2};
    throw std::runtime_error("unknown type word " + std::string(word));
}

std::int32_t value_count(const Values& values) {
    return std::visit([](const auto& v) { return static_cast<std::int32_t>(v.size()); }, values);
}

bool per_step_group(std::int32_t code) {
    return code >= 2 && code <= 5;
}
// Code 0 belongs to working arrays, which have no number in any series, so it is excluded along
// with the purely per-step REST and POST.
bool structure_group(std::int32_t code) {
    return code != 2 && code != 3 && code != 0;
}

}  // namespace

// Each character becomes two decimal digits, its code minus 30, four characters to an integer.
// "MSTRU" gives 47, 53, 54, 52 and then 55, so the result is {47535452, 55000000}; unused
// positions stay 0.
std::array<std::int32_t, 2> pack_array_name(std::string_view name) {
    std::array<std::int32_t, 2> packed{0, 0};
    if (name.size() > 8) throw std::runtime_error("array name too long: " + std::string(name));
    std::int32_t scale = 1000000;
    for (std::size_t i = 0; i < name.size(); ++i) {
        packed[i / 4] += (static_cast<unsigned char>(name[i]) - 30) * scale;
        // After the fourth character the scale starts again at the top pair of digits, because the
        // fifth one opens the second integer.
        scale = (i == 3) ? 1000000 : scale / 100;
    }
    return packed;
}

Ints char_codes(std::string_view text, std::size_t width) {
    Ints codes(width, ' ');
    for (std::size_t i = 0; i < width && i < text.size(); ++i) {
        codes[i] = static_cast<unsigned char>(text[i]);
    }
    return codes;
}

ResultFileBuilder::ResultFileBuilder(int max_arrays) : max_arrays_(max_arrays) {}

// Finds the entry or appends a new one without a key. The reference is valid only until the next
// entry is appended, since the vector may move its elements.
ResultFileBuilder::Entry& ResultFileBuilder::entry_for(std::string_view name) {
    for (Entry& e : entries_) {
        if (!e.name.empty() && e.name == name) return e;
    }
    Entry e;
    e.name = std::string(name);
    entries_.push_back(std::move(e));
    return entries_.back();
}

const ResultFileBuilder::Entry* ResultFileBuilder::find(std::string_view name) const {
    for (const Entry& e : entries_) {
        if (!e.name.empty() && e.name == name) return &e;
    }
    return nullptr;
}

ResultFileBuilder& ResultFileBuilder::add_array(std::string_view name, std::string_view group,
                                                std::string_view type, int load_step,
                                                Values values) {
    const GroupInfo& g = group_info(group);
    const TypeInfo t = type_info(type);
    if (values.index() != t.values_index) {
        throw std::runtime_error("values do not match type word " + std::string(type));
    }
    Entry& e = entry_for(name);
    // The counters advance only when a name gets its key, so further load steps of the same array
    // reuse its position in the series. An entry made earlier by add_name() receives its key here
    // and keeps its place in the table.
    if (!e.has_key) {
        counters_[0] += g.structure ? 1 : 0;
        counters_[1] += g.result ? 1 : 0;
        counters_[2] += g.restart ? 1 : 0;
        // Words 5 to 7 take the counters after the increment, which makes them 1-based positions.
        // The structure counter starts at 3 for the book-keeping arrays, so the first STRU array
        // gets 4 and lands at 104.
        e.key = {t.code,
                 t.words_per_element,
                 value_count(values),
                 g.code,
                 counters_[0],
                 counters_[1],
                 counters_[2],
                 t.narrow,
                 0,
                 0};
        e.has_key = true;
    } else if (e.key[0] != t.code || e.key[3] != g.code || e.key[7] != t.narrow) {
        throw std::runtime_error("array " + std::string(name) +
                                 " redefined with another group or type");
    }
    // Groups without per-step copies always use step 0, whatever was passed, and a negative step
    // counts as 0.
    const int step = per_step_group(g.code) ? std::max(load_step, 0) : 0;
    // Only REST and POST can fail here: they have no structure-series number that a step 0 copy
    // could be stored under.
    if (step == 0 && !structure_group(g.code)) {
        throw std::runtime_error("array " + std::string(name) + " needs a load step >= 1");
    }
    // A second call for the same name and step replaces the earlier values, while the count in the
    // key stays that of the first call.
    e.data[step] = std::move(values);
    return *this;
}

ResultFileBuilder& ResultFileBuilder::add_working(std::string_view name, std::int32_t count) {
    Entry& e = entry_for(name);
    // Group code 0 makes qel_number() return 0, so the array appears in the table but takes no
    // number and advances no counter.
    e.key = {1, 1, count, 0, 0, 0, 0, 0, 0, 0};
    e.has_key = true;
    return *this;
}

ResultFileBuilder& ResultFileBuilder::add_name(std::string_view name) {
    entry_for(name);
    return *this;
}

ResultFileBuilder& ResultFileBuilder::add_blank() {
    entries_.emplace_back();
    return *this;
}

ResultFileBuilder& ResultFileBuilder::book_at_front() {
    book_front_ = true;
    return *this;
}

ResultFileBuilder& ResultFileBuilder::without_scratch() {
    scratch_ = false;
    return *this;
}

ResultFileBuilder& ResultFileBuilder::set_numqel(int element, std::int32_t value) {
    numqel_patches_[element] = value;
    return *this;
}

ResultFileBuilder& ResultFileBuilder::set_key_word(std::string_view name, int word,
                                                   std::int32_t value) {
    key_patches_[{std::string(name), word}] = value;
    return *this;
}

ResultFileBuilder& ResultFileBuilder::set_name_words(int entry, std::int32_t first,
                                                     std::int32_t second) {
    name_patches_[entry] = {first, second};
    return *this;
}

ResultFileBuilder& ResultFileBuilder::truncate_book_record(int qel_number, std::int32_t words) {
    book_truncation_[qel_number] = words;
    return *this;
}

ResultFileBuilder& ResultFileBuilder::omit(int qel_number) {
    omitted_.push_back(qel_number);
    return *this;
}

// Entries 1 ... N in table order; null for a blank entry. The book-keeping
// arrays are represented by null too and filled in by the callers by position.
std::vector<const ResultFileBuilder::Entry*> ResultFileBuilder::table() const {
    // Only these ten leading rows are null. Entries from add_blank() are real pointers with an
    // empty name, and the book-keeping rows point to static entries that key_records() recognises
    // by name. Pointers into entries_ last only until the builder is changed.
    std::vector<const Entry*> rows(kFirstDataEntry - 1, nullptr);
    static const std::array<Entry, 3> book = [] {
        std::array<Entry, 3> b;
        for (std::size_t i = 0; i < 3; ++i) {
            b[i].name = std::string(kBookNames[i]);
            b[i].has_key = true;
        }
        return b;
    }();
    static const Entry scratch = [] {
        Entry s;
        s.name = "MSCRA";
        s.has_key = true;
        s.key = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        return s;
    }();
    if (book_front_) {
        for (const Entry& b : book) rows.push_back(&b);
    }
    for (const Entry& e : entries_) rows.push_back(&e);
    // An MSCRA entry added by the caller takes the place of the default one, so the name is not
    // listed twice.
    if (scratch_ && find("MSCRA") == nullptr) rows.push_back(&scratch);
    if (!book_front_) {
        for (const Entry& b : book) rows.push_back(&b);
    }
    return rows;
}

int ResultFileBuilder::table_size() const {
    return static_cast<int>(table().size());
}

int ResultFileBuilder::table_entry(std::string_view name) const {
    const auto rows = table();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] != nullptr && rows[i]->name == name) return static_cast<int>(i) + 1;
    }
    return 0;
}

std::vector<std::string> ResultFileBuilder::table_names() const {
    std::vector<std::string> names;
    for (const Entry* e : table()) names.push_back(e == nullptr ? std::string() : e->name);
    return names;
}

std::array<std::int32_t, 3> ResultFileBuilder::series() const {
    return counters_;
}

int ResultFileBuilder::load_steps() const {
    int steps = 0;
    for (const Entry& e : entries_) {
        if (!e.data.empty()) steps = std::max(steps, e.data.rbegin()->first);
    }
    return steps;
}

// Numbers run through the structure series first, then through one block per load step, with
// results ahead of restart arrays. With counters 4, 2, 1, step 1 fills 105 to 107 and step 2 fills
// 108 to 110; the first result array of step 2 is 100 + 4 + 3 + 1 = 108.
std::int32_t ResultFileBuilder::qel_number(std::string_view name, int load_step) const {
    for (std::size_t i = 0; i < kBookNames.size(); ++i) {
        if (name == kBookNames[i]) return kBase + static_cast<std::int32_t>(i) + 1;
    }
    const Entry* e = find(name);
    if (e == nullptr || !e->has_key) return 0;
    const auto [a, b, c] = counters_;
    if (a + b + c <= 0) return 0;
    const std::int32_t g = e->key[3];
    const std::int32_t i1 = e->key[4], i2 = e->key[5], i3 = e->key[6];
    const std::int32_t step_base = (b + c) * (load_step - 1);
    if (load_step >= 1) {
        if (g == 1 || g == 11 || g == 13 || g == 50 || g == 51) return kBase + i1;
        if (g == 2 || g == 4) return kBase + a + b + step_base + i3;
        if (g == 3 || g == 5) return kBase + a + step_base + i2;
        return 0;
    }
    // Step 0 exists only in the structure series, so REST, POST and working arrays yield 0 here.
    return structure_group(g) && g != 0 ? kBase + i1 : 0;
}

Ints ResultFileBuilder::numqel() const {
    const auto [a, b, c] = counters_;
    Ints words{a, b, c, a, b, c, kRecordLength, table_size(), 8, kBase};
    words.resize(20, 0);
    return words;
}

Ints ResultFileBuilder::key_records() const {
    const auto rows = table();
    const auto n = static_cast<std::int32_t>(rows.size());
    Ints words(static_cast<std::size_t>(n) * kRecordLength, 0);
    // Lengths of the three book-keeping arrays for n table rows: with 14 rows they are 20, 140 and
    // 28. They are taken before any truncation, so a shortened record still has its full length in
    // its key.
    const std::array<std::int32_t, 3> book_counts = {20, kRecordLength * n, 2 * n};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Entry* e = rows[i];
        // Rows without a key keep ten zero words, and key patches do not reach them.
        if (e == nullptr || !e->has_key) continue;
        std::array<std::int32_t, 10> key = e->key;
        for (std::size_t b = 0; b < kBookNames.size(); ++b) {
            if (e->name == kBookNames[b]) {
                key = {1, 1, book_counts[b], 51, static_cast<std::int32_t>(b) + 1, 0, 0, 0, 0, 0};
            }
        }
        // Patches change only this copy. Data placement reads the stored key, so a patched group
        // or position does not move the array itself.
        for (int w = 1; w <= kRecordLength; ++w) {
            const auto patch = key_patches_.find({e->name, w});
            if (patch != key_patches_.end()) key[static_cast<std::size_t>(w - 1)] = patch->second;
        }
        std::copy(key.begin(), key.end(),
                  words.begin() + static_cast<std::ptrdiff_t>(i * kRecordLength));
    }
    return words;
}

Ints ResultFileBuilder::packed_names() const {
    const auto rows = table();
    Ints words(2 * rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::array<std::int32_t, 2> packed{0, 0};
        if (rows[i] != nullptr && !rows[i]->name.empty()) packed = pack_array_name(rows[i]->name);
        // Patches go by row position, so they can also give a name to the leading empty rows and
        // to blank entries.
        const auto patch = name_patches_.find(static_cast<int>(i) + 1);
        if (patch != name_patches_.end()) packed = patch->second;
        words[2 * i] = packed[0];
        words[2 * i + 1] = packed[1];
    }
    return words;
}

void ResultFileBuilder::write(const std::string& path) const {
    std::map<int, Values> arrays;  // by QEL number
    Ints numqel_words = numqel();
    for (const auto& [element, value] : numqel_patches_) {
        // Elements outside 1 to 20 are ignored. The patch touches only the written record; table
        // size and numbering elsewhere still come from the real state.
        if (element >= 1 && element <= 20)
            numqel_words[static_cast<std::size_t>(element - 1)] = value;
    }
    const std::array<Ints, 3> book = {numqel_words, key_records(), packed_names()};
    for (std::size_t b = 0; b < book.size(); ++b) {
        Ints words = book[b];
        const auto cut = book_truncation_.find(kBase + static_cast<int>(b) + 1);
        if (cut != book_truncation_.end()) {
            // The cut can only shorten a record: a larger count leaves it whole, and a negative
            // one empties it.
            words.resize(
                std::min(words.size(), static_cast<std::size_t>(std::max(cut->second, 0))));
        }
        arrays[kBase + static_cast<int>(b) + 1] = words;
    }
    for (const Entry& e : entries_) {
        for (const auto& [step, values] : e.data) {
            const std::int32_t q = qel_number(e.name, step);
            if (q <= 0) continue;
            if (e.key[7] == 1) {  // 64-bit array stored as 32-bit reals
                const Doubles& d = std::get<Doubles>(values);
                arrays[q] = Floats(d.begin(), d.end());
            } else {
                arrays[q] = values;
            }
        }
    }
    // Runs after everything is placed, so book-keeping arrays can be dropped too, and before the
    // directory is sized, so an omitted top number no longer counts.
    for (const int q : omitted_) arrays.erase(q);

    // The directory has at least one place even if all arrays were omitted, and a max_arrays_ that
    // is too small is raised to the highest number present.
    int highest = 1;
    if (!arrays.empty()) highest = arrays.rbegin()->first;
    QelFileBuilder file(std::max(max_arrays_, highest));
    for (const auto& [q, values] : arrays) {
        // The init-capture q = q is needed because C++17 lambdas cannot capture a structured
        // binding directly.
        std::visit(
            [&file, q = q](const auto& v) {
                using T = typename std::decay_t<decltype(v)>::value_type;
                if constexpr (std::is_same_v<T, std::int32_t>)
                    file.add_ints(q, v);
                else if constexpr (std::is_same_v<T, float>)
                    file.add_reals(q, v);
                else
                    file.add_doubles(q, v);
            },
            values);
    }
    file.write(path);
}

}  // namespace qel::testing
