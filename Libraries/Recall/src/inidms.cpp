#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "recall.hpp"

namespace qel::recall {
namespace {

// Scratch array that holds the file's key records and names while they are
// matched to the data manager's.
constexpr std::string_view kScratch = "MSCRA";

// Words `pointer` ... of a data-manager array of `count` integers; empty when
// the pointer is unknown or the array does not fit in the work array.
std::span<std::int32_t> array_words(tev::WorkArray iwa, std::int32_t pointer, std::int64_t count) {
    return pointer > 0 ? iwa.ints(pointer, count) : std::span<std::int32_t>{};
}

// The file's record length and key-record count are usable: the key records
// must fit the data manager's (10 words each) and the scratch array's size
// must be a 32-bit count.
bool usable_book(std::int32_t record_length, std::int32_t records) {
    if (record_length < 1 || record_length > tev::kKeyRecordLength || records < 0) return false;
    const std::int64_t scratch = (static_cast<std::int64_t>(record_length) + 2) * records;
    return scratch <= std::numeric_limits<std::int32_t>::max();
}

// Element e (1-based) of a NUMQEL copy.
std::int32_t& numqel_element(std::span<std::int32_t> numqel, std::int32_t e) {
    return numqel[static_cast<std::size_t>(e - 1)];
}

// After ARINIT: the file's series sizes into the data manager's NUMQEL, and
// the file's key records copied to the data manager's arrays of the same
// names (matched through a scratch array). False on the first failure.
bool copy_file_book(tev::WorkArray iwa, int n, int qel_unit, int print_unit, std::int32_t& own) {
    std::span<std::int32_t> numqel = recall_state().file_numqel;
    GTAQEL(numqel, {}, tev::kNumqelLength, tev::kNumqelQel, 1, 0, qel_unit, print_unit, own);
    if (own != 0) return false;
    const std::int32_t rl = numqel_element(numqel, tev::numqel::kRecordLength);
    const std::int32_t nf = numqel_element(numqel, tev::numqel::kRecordCount);
    if (numqel_element(numqel, tev::numqel::kBase) != tev::kQelBase || !usable_book(rl, nf))
        return false;

    std::int32_t pointer = 0;
    tev::ARPOIN(iwa, tev::kNumqel, pointer, print_unit, own);
    const auto dm_numqel = array_words(iwa, pointer, tev::kNumqelLength);
    if (own != 0 || dm_numqel.empty()) return false;
    for (const std::int32_t e : {tev::numqel::kStructureRecords, tev::numqel::kResultRecords,
                                 tev::numqel::kRestartRecords}) {
        numqel_element(dm_numqel, e) = numqel_element(numqel, e);
    }

    const std::int64_t key_words = static_cast<std::int64_t>(rl) * nf;
    std::int32_t scratch = 0;
    tev::ARBOOK(iwa, kScratch, scratch, (rl + 2) * nf, "SKIP", "IN", print_unit, own);
    const auto scratch_words =
        array_words(iwa, scratch, key_words + 2 * static_cast<std::int64_t>(nf));
    if (own != 0 || scratch_words.size() !=
                        static_cast<std::size_t>(key_words + 2 * static_cast<std::int64_t>(nf))) {
        return false;
    }
    const auto file_keys = scratch_words.first(static_cast<std::size_t>(key_words));
    const auto file_names = scratch_words.subspan(static_cast<std::size_t>(key_words));
    GTAQEL(file_keys, {}, rl * nf, tev::kKeyqelQel, 1, 0, qel_unit, print_unit, own);
    if (own != 0) return false;
    GTAQEL(file_names, {}, 2 * nf, tev::kIarrnmQel, 1, 0, qel_unit, print_unit, own);
    if (own != 0) return false;

    std::int32_t keys = 0;
    std::int32_t names = 0;
    tev::ARPOIN(iwa, tev::kKeyqel, keys, print_unit, own);
    if (own != 0) return false;
    tev::ARPOIN(iwa, tev::kIarrnm, names, print_unit, own);
    if (own != 0) return false;
    const std::int64_t numbers = static_cast<std::int64_t>(n) + tev::kBookArrays;
    KEYCPY(array_words(iwa, keys, tev::kKeyRecordLength * numbers),
           array_words(iwa, names, 2 * numbers), n, file_keys, file_names, nf, rl);

    tev::ARFREE(iwa, kScratch, "NOCLEAN", print_unit, own);
    return own == 0;
}

// The file's packed names sorted, each with its entry number, so that every
// data-manager name finds the first file entry of the same name in one binary
// search instead of a scan of the whole list.
class FileNameIndex {
  public:
    explicit FileNameIndex(std::span<const std::int32_t> names) {
        entries_.reserve(names.size() / 2);
        for (std::size_t i = 0; 2 * i + 1 < names.size(); ++i) {
            // (0, 0) is no name and never matches.
            if (names[2 * i] != 0 || names[2 * i + 1] != 0)
                entries_.push_back({key(names[2 * i], names[2 * i + 1]), i});
        }
        std::sort(entries_.begin(), entries_.end());
    }
    std::optional<std::size_t> first_entry(std::int32_t first, std::int32_t second) const {
        const std::uint64_t wanted = key(first, second);
        const auto at = std::lower_bound(entries_.begin(), entries_.end(), Entry{wanted, 0});
        if (at == entries_.end() || at->key != wanted) return std::nullopt;
        return at->entry;
    }

  private:
    struct Entry {
        std::uint64_t key;
        std::size_t entry;
        // NOLINTNEXTLINE(modernize-use-nullptr): a false finding on a defaulted <=>
        friend auto operator<=>(const Entry&, const Entry&) = default;
    };
    static std::uint64_t key(std::int32_t first, std::int32_t second) {
        return (std::uint64_t{static_cast<std::uint32_t>(first)} << 32) |
               static_cast<std::uint32_t>(second);
    }
    std::vector<Entry> entries_;
};

}  // namespace

void KEYCPY(std::span<std::int32_t> dm_keys, std::span<const std::int32_t> dm_names, int n,
            std::span<const std::int32_t> file_keys, std::span<const std::int32_t> file_names,
            int file_count, int record_length) {
    if (record_length < 1) return;
    const auto rl = static_cast<std::size_t>(record_length);
    const std::size_t dm_numbers =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), dm_names.size() / 2);
    const std::size_t file_numbers = std::min({static_cast<std::size_t>(std::max(file_count, 0)),
                                               file_names.size() / 2, file_keys.size() / rl});
    const FileNameIndex index(file_names.first(2 * file_numbers));
    for (std::size_t j = 0; j < dm_numbers; ++j) {
        const std::int32_t first = dm_names[2 * j];
        const std::int32_t second = dm_names[2 * j + 1];
        if (first == 0 && second == 0) continue;
        if ((j + 1) * rl > dm_keys.size()) break;
        if (const auto i = index.first_entry(first, second)) {
            std::copy_n(file_keys.begin() + static_cast<std::ptrdiff_t>(*i * rl), rl,
                        dm_keys.begin() + static_cast<std::ptrdiff_t>(j * rl));
        }
    }
}

void ARINI1(tev::WorkArray iwa, std::string_view names, int name_length, int n, int qel_unit,
            int print_unit, int& status) {
    RecallState& state = recall_state();
    state.file_numqel.fill(0);
    state.arini1_message.clear();
    std::int32_t own = 0;
    tev::ARINIT(iwa, names, name_length, n, print_unit, own);
    const bool ok = own == 0 && copy_file_book(iwa, n, qel_unit, print_unit, own);
    if (!ok) {
        status = -1;
        state.arini1_message.set("*** ERROR IN ARINI1 ***");
    }
    if (status < 0) tev::MSGSTO(print_unit, state.arini1_message);
}

void INIDMS(tev::WorkArray iwa, std::int32_t nwiwa, std::string_view names, int n, int name_length,
            int qel_unit, int print_unit, int& status) {
    tev::MessageBuffer& message = recall_state().inidms_message;
    message.clear();
    std::int32_t own = 0;
    // n + 3 array numbers; a list length that cannot be one is refused by DMSOPN.
    const std::int64_t numbers = static_cast<std::int64_t>(n) + tev::kBookArrays;
    const auto nla = static_cast<std::int32_t>(
        numbers > std::numeric_limits<std::int32_t>::max() ? 0 : -numbers);
    tev::DMSOPN(iwa, nwiwa, nla, print_unit, own);
    if (own == 0) ARINI1(iwa, names, name_length, n, qel_unit, print_unit, own);
    if (own != 0) {
        status = -1;
        message.set("*** ERROR IN INIDMS ***");
    }
    if (status < 0) tev::MSGSTO(print_unit, message);
}

}  // namespace qel::recall
