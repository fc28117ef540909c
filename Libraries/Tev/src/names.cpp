#include "names.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "control_area.hpp"
#include "fixed_text.hpp"
#include "messages.hpp"
#include "storage.hpp"

namespace qel::tev {

using detail::ControlArea;

namespace {

// Two decimal digits per character, holding its code less 30, so '!' is 3 and '~' is 96. The
// largest group, 96969696, fits 32 bits, and a digit pair of 0 is free to mark the end of a name.
constexpr std::int32_t kGroupWeights[4] = {1000000, 10000, 100, 1};
constexpr int kFirstCode = 33;  // '!'
constexpr int kLastCode = 126;  // '~'
// One below the first data array, so search() has no pair to look at until a definition raises the
// highest number.
constexpr std::int32_t kInitialHighest = 10;

// Name-layer message on the print unit and error counter of `iwa`.
void message(WorkArray iwa, std::int32_t number, std::string_view name, std::int64_t value,
             std::int32_t label, std::int32_t name_length) {
    std::int32_t counter = iwa.word(control::kErrorCount);
    DMSMSG(number, name, value, label, iwa.word(control::kPrintUnit), counter, name_length);
    iwa.set_word(control::kErrorCount, counter);
}

// The name as the caller passed it: name_length characters, blank-padded.
std::string given_name(std::string_view name, std::int32_t name_length) {
    return text::padded(name, static_cast<std::size_t>(std::max<std::int32_t>(name_length, 0)));
}

// Packs up to four characters into one integer; false on an illegal character.
bool pack_group(std::string_view chars, std::int32_t& value) {
    value = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const int c = static_cast<unsigned char>(chars[i]);
        if (c < kFirstCode || c > kLastCode) return false;
        // Callers pass at most four characters, the number of weights. "AB" gives 35 * 1000000 +
        // 36 * 10000 = 35360000.
        value += (c - 30) * kGroupWeights[i];
    }
    return true;
}

// Decodes one integer into `out`; false when a group is an illegal character
// number (its value + 30 is then in `bad`). `ended` tells that a zero group
// ended the name.
bool unpack_group(std::int32_t value, NameField& out, bool& ended, std::int64_t& bad) {
    std::int64_t v = value;
    bool zero = false;
    // One step per character, each with its weight a constant, so that the
    // divisions become multiplications (names are decoded by the hundred).
    const auto step = [&](std::int64_t weight) {
        // Takes the leading digit pair: 35360000 gives 35, which is 'A', then 360000 gives 36,
        // which is 'B', and the remainder 0 ends the name. Digits after a zero pair are not looked
        // at.
        const std::int64_t d = v / weight;
        if (d == 0) {
            zero = true;
            return false;
        }
        if (d < 3 || d > 96) {
            bad = d + 30;
            return false;
        }
        out.chars[static_cast<std::size_t>(out.length)] = static_cast<char>(d + 30);
        ++out.length;
        v -= d * weight;
        return true;
    };
    if (step(kGroupWeights[0]) && step(kGroupWeights[1]) && step(kGroupWeights[2]) &&
        step(kGroupWeights[3])) {
        return true;
    }
    // Four good characters return earlier and leave `ended` alone, which tells the caller that the
    // name may go on in the second word.
    if (zero) ended = true;
    return zero;
}

// The two words of a name pair as one value, so that a pair is compared in
// one step.
std::uint64_t pair_at(const std::int32_t* pair) {
    std::uint64_t value = 0;
    std::memcpy(&value, pair, sizeof value);
    return value;
}

std::uint64_t key_of(PackedName packed) {
    const std::int32_t words[2] = {packed.first, packed.second};
    return pair_at(words);
}

// The first of pairs 0 .. count - 1 at `pairs` equal to `wanted`; count if
// none. Four pairs are compared per step: the table is scanned on every look-up.
std::int64_t first_equal(const std::int32_t* pairs, std::int64_t count, PackedName wanted) {
    const std::uint64_t key = key_of(wanted);
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const std::int32_t* p = pairs + 2 * i;
        // `|`, not `||`: the four comparisons without a branch between them.
        const int found =
            static_cast<int>(pair_at(p) == key) | static_cast<int>(pair_at(p + 2) == key) |
            static_cast<int>(pair_at(p + 4) == key) | static_cast<int>(pair_at(p + 6) == key);
        if (found != 0) break;
    }
    while (i < count && pair_at(pairs + 2 * i) != key) ++i;
    return i;
}

// The index the look-ups use meanwhile (NamesIndex::Use), if any.
const NamesIndex* g_index_in_use = nullptr;

// The numbers whose pairs lie wholly inside the work array: first .. whole.
std::int64_t whole_pairs(std::int64_t table, std::int64_t highest, std::int64_t size) {
    return std::min(highest, (size - table + 1) / 2);
}

// Numbers 11 .. (table word 3) are searched; (0, 0) is no name and never matches.
// The pairs that lie wholly inside the work array are scanned directly (or
// looked up in the index in use, where it describes the table); a pair beyond
// its end reads as zeros, so only the one its end splits can still match.
std::int32_t search(const ControlArea& area, PackedName packed) {
    const std::int64_t table = area.names_table();
    if (table <= 0 || packed == PackedName{}) return 0;
    const std::int64_t first = control::kFirstDataArray;
    const std::int64_t highest = std::min<std::int64_t>(area.iwa.word(table + 2), area.n);
    const std::int64_t whole = whole_pairs(table, highest, area.iwa.size);
    if (g_index_in_use != nullptr && g_index_in_use->describes(area.iwa, table, area.n, highest)) {
        if (const std::int32_t k = g_index_in_use->find(packed); k != 0) return k;
    } else if (whole >= first) {
        const std::int64_t count = whole - first + 1;
        const std::int64_t i = first_equal(&area.iwa[table + 2 * first - 2], count, packed);
        if (i < count) return static_cast<std::int32_t>(first + i);
    }
    const std::int64_t split = std::max(whole + 1, first);
    if (split <= highest && area.iwa.word(table + 2 * split - 2) == packed.first &&
        area.iwa.word(table + 2 * split - 1) == packed.second) {
        return static_cast<std::int32_t>(split);
    }
    return 0;
}

void store_name(const ControlArea& area, std::int64_t k, PackedName packed) {
    const std::int64_t table = area.names_table();
    area.iwa.set_word(table + 2 * k - 2, packed.first);
    area.iwa.set_word(table + 2 * k - 1, packed.second);
}

// DMSDEF with the look-up of the name's present owner given.
template <typename FindOwner>
void define_name(WorkArray iwa, std::string_view name, std::int32_t k, std::int32_t count,
                 std::int32_t words_per_element, std::int32_t label, std::int32_t name_length,
                 FindOwner find_owner) {
    // The checks come before MCMDEF, and the name is stored only after it succeeds, so a refused
    // definition leaves the old name in place. A bad name gives two messages: the cause from
    // NAMNUM, then the note with the name.
    const auto packed = NAMNUM(iwa, name, name_length, label);
    if (!packed) return message(iwa, kNameFailedFor, name, 0, label, name_length);
    const ControlArea area{iwa};
    if (k == 0) return message(iwa, kNameNotNumbered, name, 0, label, name_length);
    if (!area.is_data_array(k))
        return message(iwa, kNameIllegalNumber, name, k, label, name_length);
    // Read before MCMDEF can change it: 0 means the number was not yet defined, which decides at
    // the end whether the highest number may rise.
    const std::int32_t w = area.wpe(k);
    // Without a names table a name cannot be kept anywhere.
    if (w < 0 || area.names_table() <= 0)
        return message(iwa, kNamesCorrupt, name, 0, label, name_length);
    const std::int32_t owner = find_owner(area, *packed);
    if (owner != 0 && owner != k) return message(iwa, kNameTaken, name, owner, label, name_length);
    std::int32_t status = 0;
    MCMDEF(iwa, k, count, words_per_element, label, status);
    if (status < 0) return message(iwa, kNameFailedFor, name, 0, label, name_length);
    store_name(area, k, *packed);
    if (w == 0) {
        const std::int64_t highest_word = area.names_table() + 2;
        iwa.set_word(highest_word, std::max(iwa.word(highest_word), k));
    }
}

}  // namespace

std::optional<PackedName> pack_name(std::string_view name) {
    if (name.size() > 8) return std::nullopt;
    PackedName packed;
    // "TEMPS" splits into "TEMP" = 54394750 and "S" = 53000000. An empty name packs to (0, 0),
    // which search() refuses.
    if (!pack_group(name.substr(0, 4), packed.first)) return std::nullopt;
    if (name.size() > 4 && !pack_group(name.substr(4), packed.second)) return std::nullopt;
    return packed;
}

NameField unpack_name(PackedName packed) {
    NameField out;
    bool ended = false;
    std::int64_t bad = 0;
    out.ok = unpack_group(packed.first, out, ended, bad);
    if (out.ok && !ended && packed.second > 0)
        out.ok = unpack_group(packed.second, out, ended, bad);
    return out;
}

void DMSANN(WorkArray iwa, std::int32_t label) {
    const ControlArea area{iwa};
    const std::int64_t n = area.n;
    // sound() already requires the first free word to be at least 3N + 1, so this demands exactly
    // that word. A second call is refused because the first one moved it.
    if (!area.sound() || area.first_free() > 3 * n + 1) {
        return message(iwa, kNamesOutOfOrder, "", 0, label, 0);
    }
    const std::int64_t c = area.first_free();
    // The table takes 2N words: for N = 20 it runs from 61 to 100, and with NWIWA at 90 the
    // message would report 10 words too many.
    const std::int64_t e = c + 2 * n - 1;
    if (e > area.nwiwa()) return message(iwa, kNamesTooLarge, "", e - area.nwiwa(), label, 0);
    area.set_address(control::kNamesTable, static_cast<std::int32_t>(c));
    area.set_first_free(e + 1);
    // Direct indexing is in range because e is at most NWIWA, which sound() holds to the array's
    // size. The highest number lies inside the cleared words, so it must be written after the
    // fill.
    std::fill_n(&iwa[c], 2 * n, 0);
    iwa[c + 2] = kInitialHighest;
    iwa[control::kBookEnd] += static_cast<std::int32_t>(2 * n);
}

std::optional<PackedName> NAMNUM(WorkArray iwa, std::string_view name, std::int32_t name_length,
                                 std::int32_t label) {
    const std::string given = given_name(name, name_length);
    // name_length counts, not the text's own length: 3 letters with name_length 12 are too long,
    // and with name_length 5 the padding blanks are refused as illegal characters.
    if (given.size() > 8) {
        message(iwa, kNameTooLong, given, 0, label, name_length);
        return std::nullopt;
    }
    auto packed = pack_name(given);
    if (!packed) message(iwa, kNameIllegalCharacter, given, 0, label, name_length);
    return packed;
}

NameField NUMNAM(WorkArray iwa, std::int32_t first, std::int32_t second, std::int32_t label) {
    NameField out;
    bool ended = false;
    std::int64_t bad = 0;
    out.ok = unpack_group(first, out, ended, bad);
    if (out.ok && !ended && second > 0) out.ok = unpack_group(second, out, ended, bad);
    if (!out.ok) message(iwa, kNameIllegalCode, "", bad, label, 0);
    return out;
}

std::int32_t DMSNUM(WorkArray iwa, std::string_view name, std::int32_t label,
                    std::int32_t name_length) {
    const auto packed = NAMNUM(iwa, name, name_length, label);
    if (!packed) {
        message(iwa, kNameFailedFor, name, 0, label, name_length);
        return 0;
    }
    return search(ControlArea{iwa}, *packed);
}

NameField DMSNAM(WorkArray iwa, std::int32_t k, std::int32_t label) {
    const ControlArea area{iwa};
    if (!area.is_data_array(k)) {
        message(iwa, kNameNumberUnknown, "", k, label, 0);
        return {};
    }
    const std::int64_t table = area.names_table();
    if (table <= 0) return {};
    NameField out = NUMNAM(iwa, iwa.word(table + 2 * k - 2), iwa.word(table + 2 * k - 1), label);
    if (!out.ok) message(iwa, kNameFailedFor, out.text(), 0, label, out.length);
    return out;
}

ArrayInfo array_info(WorkArray iwa, std::string_view name, std::int32_t name_length) {
    const std::int32_t unit = iwa.word(control::kPrintUnit);
    const std::int32_t errors = iwa.word(control::kErrorCount);
    // Unit 0 keeps the query silent, and restoring the saved counter undoes any errors it counts.
    // A return added before the two writes below would leave the work array silent.
    iwa.set_word(control::kPrintUnit, 0);
    ArrayInfo info;
    const auto packed = NAMNUM(iwa, name, name_length, 0);
    if (packed && packed->first != 0) {
        if (const std::int32_t k = search(ControlArea{iwa}, *packed); k != 0) {
            info.known = true;
            info.number = k;
            info.count = iwa.word(k);
            info.words_per_element = INGET1(iwa, control::kWordsTable, k);
            info.address = INGET1(iwa, control::kAddressTable, k);
        }
    }
    iwa.set_word(control::kPrintUnit, unit);
    iwa.set_word(control::kErrorCount, errors);
    return info;
}

std::int32_t DMSINF(WorkArray iwa, std::string_view name, std::int32_t code,
                    std::int32_t name_length) {
    const ArrayInfo info = array_info(iwa, name, name_length);
    if (!info.known) return -1;
    switch (code) {
        case kInfoCount:
            return info.count;
        case kInfoWordsPerElement:
            return info.words_per_element;
        case kInfoAddress:
            return info.address;
        default:
            return 0;
    }
}

std::int32_t DMSPTR(WorkArray iwa, std::string_view name, std::int32_t label,
                    std::int32_t name_length) {
    const auto packed = NAMNUM(iwa, name, name_length, label);
    if (!packed) {
        message(iwa, kNameFailedFor, name, 0, label, name_length);
        return 0;
    }
    return pointer_of_number(iwa, search(ControlArea{iwa}, *packed), name, label, name_length);
}

std::int32_t pointer_of_number(WorkArray iwa, std::int32_t k, std::string_view name,
                               std::int32_t label, std::int32_t name_length) {
    const ControlArea area{iwa};
    // search() gives 0 for an unknown name, and wpe(0) would read word N, the count of the last
    // array, so 0 is caught first.
    const std::int64_t w = k == 0 ? 0 : area.wpe(k);
    if (w == 0) {
        message(iwa, kNamePointerUndefined, name, 0, label, name_length);
        return 0;
    }
    const std::int64_t a = area.address(k);
    if (a == 0) {
        std::int32_t status = 0;
        const std::int32_t pointer = MCMALC(iwa, k, label, status);
        if (status < 0) message(iwa, kNameFailedFor, name, 0, label, name_length);
        return pointer;
    }
    // Pointers count elements from 1: address 101 with 4 words per element gives 100 / 4 + 1 = 26,
    // while 102 is not on an element boundary and is refused. w is not 0 here, so the division is
    // defined.
    if (w < 0 || a < 0 || (a - 1) % w != 0) {
        message(iwa, kNameInconsistent, name, 0, label, name_length);
        return 0;
    }
    return static_cast<std::int32_t>((a - 1) / w + 1);
}

void DMSDEF(WorkArray iwa, std::string_view name, std::int32_t k, std::int32_t count,
            std::int32_t words_per_element, std::int32_t label, std::int32_t name_length) {
    define_name(iwa, name, k, count, words_per_element, label, name_length, search);
}

NameDefinitions::NameDefinitions(WorkArray iwa) : iwa_(iwa) {
    const ControlArea area{iwa};
    const std::int64_t table = area.names_table();
    // Definitions write words up to 2N besides the names table's own; a table
    // above them, wholly inside the work array, changes only in the pair of
    // the number defined.
    if (!area.sound() || table <= 2 * area.n || table + 2 * area.n - 1 > iwa.size) return;
    table_ = table;
    n_ = area.n;
    // About 32 bits per number, so that few names that are not in the table
    // pass, up to 1 MiB: beyond that more of them are searched for.
    constexpr std::size_t kMostBits = std::size_t{1} << 23;
    // The size stays a power of two because bit_of() masks with it: N = 1000 asks for 32000 bits
    // and gets 32768.
    std::size_t bits = 1024;
    while (bits < kMostBits && bits < 32 * static_cast<std::size_t>(n_)) bits *= 2;
    filter_.assign(bits / 64, 0);
    for (std::int64_t k = control::kFirstDataArray; k <= n_; ++k) follow(k);
}

bool NameDefinitions::indexed() const {
    const ControlArea area{iwa_};
    // Checked at each definition, since the table or N may have changed since construction. Names
    // stored by other means are not noticed, so while this object is in use definitions must go
    // through define(), or owner() could miss a taken name.
    return table_ != 0 && area.names_table() == table_ && area.n == n_;
}

std::size_t NameDefinitions::bit_of(std::uint64_t key) const {
    // Fibonacci hashing: the high bits of the product mix both words.
    const std::uint64_t mixed = key * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(mixed >> 32) & (filter_.size() * 64 - 1);
}

void NameDefinitions::follow(std::int64_t k) {
    const std::uint64_t key = pair_at(&iwa_[table_ + 2 * k - 2]);
    const std::size_t bit = bit_of(key);
    filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

std::int32_t NameDefinitions::owner(const ControlArea& area, PackedName packed) const {
    const std::size_t bit = bit_of(key_of(packed));
    // Bits are only added, so a replaced name may still pass, but a name that was followed cannot
    // be missed. A clear bit ends the look-up at once; a set one still needs the search.
    if ((filter_[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) return 0;
    return search(area, packed);
}

void NameDefinitions::define(std::string_view name, std::int32_t k, std::int32_t count,
                             std::int32_t words_per_element, std::int32_t label,
                             std::int32_t name_length) {
    if (!indexed()) return DMSDEF(iwa_, name, k, count, words_per_element, label, name_length);
    define_name(iwa_, name, k, count, words_per_element, label, name_length,
                [this](const ControlArea& area, PackedName packed) { return owner(area, packed); });
    // After a refused definition the pair is unchanged and its bit already set, so the outcome
    // need not be tested. The range test keeps the read inside the table.
    if (k >= control::kFirstDataArray && k <= n_) follow(k);
}

NamesIndex::NamesIndex(WorkArray iwa) : words_(iwa.words), size_(iwa.size) {
    const ControlArea area{iwa};
    table_ = area.names_table();
    n_ = area.n;
    if (table_ <= 0) return;
    highest_ = std::min<std::int64_t>(iwa.word(table_ + 2), n_);
    const std::int64_t whole = whole_pairs(table_, highest_, size_);
    for (std::int64_t k = control::kFirstDataArray; k <= whole; ++k) {
        const std::uint64_t key = pair_at(&iwa[table_ + 2 * k - 2]);
        if (key != 0) sorted_.emplace_back(key, static_cast<std::int32_t>(k));
    }
    std::sort(sorted_.begin(), sorted_.end());
}

bool NamesIndex::describes(WorkArray iwa, std::int64_t table, std::int64_t n,
                           std::int64_t highest) const {
    return iwa.words == words_ && iwa.size == size_ && table == table_ && n == n_ &&
           highest == highest_;
}

std::int32_t NamesIndex::find(PackedName packed) const {
    const std::uint64_t key = key_of(packed);
    const auto at = std::lower_bound(sorted_.begin(), sorted_.end(),
                                     std::pair<std::uint64_t, std::int32_t>{key, 0});
    return at != sorted_.end() && at->first == key ? at->second : 0;
}

NamesIndex::Use::Use(const NamesIndex* index) : before_(std::exchange(g_index_in_use, index)) {}

NamesIndex::Use::~Use() {
    g_index_in_use = before_;
}

void DMSREL(WorkArray iwa, std::string_view name, std::int32_t label, std::int32_t name_length) {
    const std::int32_t k = DMSNUM(iwa, name, label, name_length);
    // DMSNUM gives 0 for both bad and unknown names, so a bad name gets this message after its
    // own.
    if (k < control::kFirstDataArray)
        return message(iwa, kNameNotDefined, name, 0, label, name_length);
    std::int32_t status = 0;
    MCMREL(iwa, k, label, status);
    if (status < 0) message(iwa, kNameFailedFor, name, 0, label, name_length);
}

}  // namespace qel::tev
