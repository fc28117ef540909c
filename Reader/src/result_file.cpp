#include "result_file.hpp"

#include <algorithm>
#include <span>
#include <string_view>
#include <unordered_set>

#include "protocol.hpp"
#include "pull_size.hpp"
#include "qelnum_list.hpp"
#include "readable_file.hpp"
#include "slot_text.hpp"

namespace k7m::reading {

namespace {

// No name list of a real file comes near this; a count that would need more is
// treated as an empty list rather than trusted with an allocation.
constexpr std::uint64_t kMaxNameBlock = std::uint64_t{1} << 30;

// Asks the library to fill `count` slots of `width` bytes and takes their items.
template <typename Fill>
std::vector<std::string> slot_list(std::int32_t count, std::size_t width, Fill fill) {
    if (count <= 0) return {};
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * width;
    if (bytes > kMaxNameBlock) return {};
    std::vector<char> block(bytes, '\0');
    fill(block.data());
    return slot_items(block, width);
}

}  // namespace

ResultFile::ResultFile(const LibraryExports& library, const std::string& path) : library_(library) {
    if (!protocol::library_takes_whole(path) || !protocol::opens_for_reading(path)) return;
    path_ = path;
    open_ = true;
    library_.qelutility_init(path_.c_str());
    library_.qellist_init();
    library_.progfind_init();
    program_type_ = library_.progfind_main();
    // A failed recall is not reported: queries answer what the library holds.
    // Without a work array, though, nothing could be recalled at all.
    work_array_reserved_ = library_.program_init() != QEL_NO_WORK_ARRAY;
    library_.femtool_init();
}

ResultFile::~ResultFile() {
    library_.femtool_finalize();
    library_.program_finalize();
    library_.qelutility_finalize();
}

std::string ResultFile::program_name_of(std::int32_t program_type) {
    switch (program_type) {
        case QEL_PROGRAM_LANTOR:
            return "LANTOR";
        case QEL_PROGRAM_TIRPAN:
        case QEL_PROGRAM_RESERVED_3:
        case QEL_PROGRAM_RESERVED_4:
            return "MERVIK/TIRPAN";
        case QEL_PROGRAM_DORVEN:
            return "DORVEN/TIRPAN";
        default:
            return "UNKNOWN";
    }
}

std::string ResultFile::program_name() const {
    return program_name_of(program_type_);
}

std::string ResultFile::time_stamp() {
    if (!open_) return {};
    library_.get_timestamp(time_stamp_.data());
    const auto end = std::find(time_stamp_.begin(), time_stamp_.end(), '\0');
    return std::string(time_stamp_.begin(), end);
}

std::vector<std::string> ResultFile::header() {
    if (!open_) return {};
    library_.get_header(header_.data());
    return slot_items(header_, QEL_HEADER_SLOT);
}

std::vector<std::string> ResultFile::geometry_names() {
    if (!open_) return {};
    return slot_list(library_.get_ngeoms(), QEL_GEOMETRY_SLOT,
                     [this](char* b) { library_.get_geomnames(b); });
}

std::vector<std::string> ResultFile::result_names() {
    if (!open_) return {};
    if (program_type_ == QEL_PROGRAM_DORVEN)
        return slot_list(library_.get_ndynrestypes(), QEL_DYNAMIC_RESULT_SLOT,
                         [this](char* b) { library_.get_dynresnames(b); });
    return slot_list(library_.get_nrestypes(), QEL_RESULT_SLOT,
                     [this](char* b) { library_.get_resnames(b); });
}

std::vector<std::string> ResultFile::array_names() {
    if (!open_) return {};
    return slot_list(library_.get_narrnames(), QEL_ARRAY_NAME_SLOT,
                     [this](char* b) { library_.get_arrnams(b); });
}

std::vector<std::int32_t> ResultFile::qel_numbers(const std::string& name) const {
    if (!open_ || !protocol::can_name_an_array(name)) return {};
    const std::int32_t limit = std::min(library_.get_nloadsteps(), library_.get_maxloadprints());
    return qelnum_list(limit, [this, &name](std::int32_t step) {
        return library_.find_qelnum(&step, name.c_str());
    });
}

std::vector<NamedNumbers> ResultFile::all_qel_numbers() {
    return all_qel_numbers(array_names());
}

std::vector<NamedNumbers> ResultFile::all_qel_numbers(std::span<const std::string> names) const {
    std::vector<NamedNumbers> all;
    all.reserve(names.size());
    std::unordered_set<std::string_view> seen(names.size());
    for (const std::string& name : names) {
        if (!protocol::can_name_an_array(name) || !seen.insert(name).second) continue;
        all.push_back({name, qel_numbers(name)});
    }
    return all;
}

void ResultFile::pull_by_index(ArrayBuffer buffer, std::int32_t& type, std::int32_t& count,
                               const std::string& name, std::int32_t index) const {
    const auto numbers = qel_numbers(name);
    if (index < 0 || static_cast<std::size_t>(index) >= numbers.size()) return;
    pull_by_number(buffer, type, count, numbers[static_cast<std::size_t>(index)]);
}

void ResultFile::pull_by_number(ArrayBuffer buffer, std::int32_t& type, std::int32_t& count,
                                std::int32_t number) const {
    if (!open_) return;
    std::array<char, QEL_TYPE_NAME_BUFFER> type_name{};
    library_.qellist_arrinfo(&type, &count, &number, type_name.data());
    if (buffer.data == nullptr) return;
    // The file is opened anew for every call: if another program rewrote it
    // since the buffer was sized, the array may no longer fit.
    const std::int64_t length = array_length(type, count);
    if (length > 0 && static_cast<std::uint64_t>(length) <= buffer.bytes)
        library_.qellist_array(buffer.data, &number);
}

}  // namespace k7m::reading
