#include "name_lookups.hpp"

#include <array>
#include <memory>

#include "fixed_text.hpp"
#include "tev.hpp"

namespace qel::core {

namespace {

// The characters of a packed pair (none for a pair whose first integer is 0);
// an illegal character number is reported as unpacked_name describes.
tev::NameField decoded(std::int32_t first, std::int32_t second) {
    if (first == 0) return {};
    tev::NameField field = tev::unpack_name({first, second});
    if (!field.ok) {
        // NUMNAM decodes alike and reports through words 3 and 4 (error
        // counter, print unit) of the block it is given; a block of its own
        // keeps decoding errors of a query away from the data manager's
        // cumulative error counter.
        std::array<std::int32_t, 4> report{0, 0, 0, qelutility().context.error_unit};
        const tev::WorkArray block{report.data(), static_cast<std::int64_t>(report.size())};
        field = tev::NUMNAM(block, first, second, 0);
    }
    return field;
}

// The decoded characters of directory entry i; none for an entry out of range.
tev::NameField directory_field(std::int32_t i) {
    const std::vector<std::int32_t>& names = qelutility().context.directory_names;
    const auto at = static_cast<std::size_t>(i) * 2;
    if (i < 0 || at + 1 >= names.size()) return {};
    return decoded(names[at], names[at + 1]);
}

// Look-ups of the names table before it is indexed: a few are cheaper
// searched, many (every name's QEL numbers, three look-ups each) indexed.
constexpr std::int32_t kLookupsBeforeIndex = 64;

// The index of the recalled file's names, made once enough queries looked
// names up; none before.
const tev::NamesIndex* names_index(Qelutility& q) {
    if (!q.names_index && ++q.unindexed_lookups > kLookupsBeforeIndex)
        q.names_index = std::make_unique<tev::NamesIndex>(q.view());
    return q.names_index.get();
}

}  // namespace

std::string unpacked_name(std::int32_t first, std::int32_t second) {
    return text::padded(text::trim_right(decoded(first, second).text()), kNameLength);
}

std::string directory_name(std::int32_t i) {
    return text::padded(text::trim_right(directory_field(i).text()), kNameLength);
}

bool directory_name_is(std::int32_t i, std::string_view padded_name) {
    const tev::NameField field = directory_field(i);
    const std::string_view name = text::trim_right(field.text());
    return padded_name.size() == kNameLength && padded_name.starts_with(name) &&
           text::trimmed_length(padded_name) <= name.size();
}

std::int32_t data_manager_number(std::string_view name) {
    Qelutility& q = qelutility();
    if (!q.data_manager_open) return 0;
    const tev::NamesIndex::Use indexed(names_index(q));
    return tev::DMSNUM(q.view(), name, 0, static_cast<std::int32_t>(name.size()));
}

std::int32_t qel_number(std::int32_t load_step, std::string_view name) {
    Qelutility& q = qelutility();
    if (!q.data_manager_open) return 0;
    std::int32_t number = 0;
    // The record's type and group come along; only the number is handed out.
    tev::KeyRecord keys;
    const tev::NamesIndex::Use indexed(names_index(q));
    tev::ARKEYS(q.view(), name, load_step, number, keys, q.context.error_unit, q.context.status);
    return number;
}

ArrayExtent extent_of(std::string_view name, std::int32_t pointer) {
    Qelutility& q = qelutility();
    const auto length = static_cast<std::int32_t>(text::trimmed_length(name));
    const tev::ArrayInfo info = tev::array_info(q.view(), name, length);
    const std::int32_t count = info.count;
    const std::int32_t width = info.words_per_element;
    if (pointer < 1 || count <= 0 || width <= 0) return {};
    // 64-bit arrays are addressed in their own view: element p starts at word 2p - 1.
    const std::int64_t first = width == 2 ? 2 * static_cast<std::int64_t>(pointer) - 1 : pointer;
    return {first, static_cast<std::int64_t>(count) * width};
}

}  // namespace qel::core
