#include "direct_reader.hpp"

#include <algorithm>
#include <array>
#include <sstream>

#include "file_library_states.hpp"
#include "fixed_text.hpp"
#include "k7m/element_type.hpp"
#include "pull_size.hpp"
#include "qellib.hpp"
#include "qellist.hpp"
#include "units.hpp"

namespace k7m::reading {

namespace {

namespace qellib = qel::qellib;
namespace qellist = qel::qellist;
namespace platform = qel::platform;

// The file table of the opening's own states (its copy of the file library
// is not the result library's): one unit, and a scratch unit that hears its
// messages when a file is refused. Nothing goes to standard output, which
// may be a runner's protocol channel.
constexpr int kUnit = 11;
constexpr int kMessageUnit = 12;
constexpr int kSilent = 0;

// Errors and fatal errors to `unit`, nothing else.
void route_file_library_messages(int unit) {
    qellib::QELINI(unit);
    qellib::QELOUT({{{kSilent, kSilent, unit, unit}, {kSilent, kSilent, kSilent, kSilent}}});
}

bool open_on_unit(const std::string& path) {
    std::string name = path;
    int ierr = 0;
    qellib::QELOLD(kUnit, name, ierr);
    return ierr == 0;
}

void close_unit() {
    int ierr = 0;
    qellib::QELCLS(kUnit, ierr);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Opens the refused file once more with the messages heard, to tell why.
std::vector<std::string> refusal_messages(const std::string& path) {
    if (platform::unit_open_scratch(kMessageUnit) != 0) return {};
    route_file_library_messages(kMessageUnit);
    if (open_on_unit(path)) close_unit();  // changed since: nothing to tell
    route_file_library_messages(kSilent);
    auto lines = lines_of(platform::unit_contents(kMessageUnit));
    platform::unit_close(kMessageUnit);
    return lines;
}

}  // namespace

DirectReader::DirectReader(const std::string& path) {
    open_error_ = file_.open(path, platform::OpenStatus::Old);
    if (open_error_ != 0) return;
    // The file library is not re-entrant: each opening has states of its own,
    // and leaves nothing open in them, so that the reader can be used from
    // any thread afterwards without them.
    const LentFileLibraryStates own_states;
    route_file_library_messages(kSilent);
    if (!open_on_unit(path)) {
        // Refusals are rare: only they pay for hearing the messages.
        messages_ = refusal_messages(path);
        return;
    }
    std::array<char, qellist::kTimestampLength> stamp{};
    int status = 0;
    qellist::GET_FTIMESTAMP(kUnit, stamp, status);
    time_stamp_ = std::string(qel::text::trim_right({stamp.data(), stamp.size()}));
    qellist::GET_ARRAYBOUND(kUnit, highest_, status);
    if (status != 0) highest_ = 0;
    // The header's count is only a claim: no more arrays than the file has
    // room for directory entries, so a damaged header cannot make a reader
    // walk billions of numbers.
    bytes_ = std::max<std::int64_t>(file_.size_bytes(), 0);
    const std::int64_t room =
        bytes_ / (std::int64_t{qellib::mfp::kEntryWords} * qellib::kWordBytes);
    const auto walked = static_cast<std::int32_t>(std::min<std::int64_t>(highest_, room));
    if (const auto rules = qellib::read_rules(kUnit)) {
        format_ = rules->format;
        native_order_ = !rules->swapped;
        read_locked_ = rules->read_locked;
    }
    take_directory(kUnit, walked);
    close_unit();
    opened_ = true;
}

void DirectReader::take_directory(int unit, std::int32_t walked) {
    for (std::int32_t n = 1; n <= walked; ++n) {
        const auto place = qellist::locate_array(unit, n, bytes_);
        if (place && place->beyond_end) beyond_end_.push_back(n);
        if (!place || place->beyond_end || !element_type(place->type)) continue;
        entries_.push_back({n, place->type, place->count});
        offsets_.push_back(place->offset);
    }
}

const DirectoryEntry* DirectReader::find(std::int32_t number) const {
    const auto at =
        std::lower_bound(entries_.begin(), entries_.end(), number,
                         [](const DirectoryEntry& e, std::int32_t n) { return e.number < n; });
    return at == entries_.end() || at->number != number ? nullptr : &*at;
}

bool DirectReader::big_endian() const {
    return qellib::stores_big_endian(format_);
}

std::int64_t DirectReader::data_offset(const DirectoryEntry& entry) const {
    const DirectoryEntry* ours = find(entry.number);
    return ours == nullptr ? 0 : offsets_[static_cast<std::size_t>(ours - entries_.data())];
}

bool DirectReader::read(const DirectoryEntry& entry, std::span<std::byte> into) const {
    return read_range(entry, 0, entry.count, into);
}

bool DirectReader::read_range(const DirectoryEntry& entry, std::int64_t first, std::int64_t count,
                              std::span<std::byte> into) const {
    const DirectoryEntry* ours = find(entry.number);
    if (!opened_ || read_locked_ || ours == nullptr || ours->type != entry.type ||
        ours->count != entry.count || first < 0 || count <= 0 || first > entry.count - count)
        return false;
    const std::int64_t element = array_length(entry.type, 1);
    const std::int64_t length = count * element;
    if (element <= 0 || static_cast<std::uint64_t>(length) > into.size()) return false;
    const auto bytes = into.first(static_cast<std::size_t>(length));
    std::size_t got = 0;
    const std::int64_t offset =
        offsets_[static_cast<std::size_t>(ours - entries_.data())] + first * element;
    const int error = file_.read_bytes(static_cast<std::uint64_t>(offset), bytes, got);
    // A file cut off since it was opened ends the read early.
    if (error != 0 || got != bytes.size()) return false;
    return qellib::to_running_order(bytes, count, entry.type, format_);
}

}  // namespace k7m::reading
