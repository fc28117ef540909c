// The reads of many arrays at once: the directory in ranges, and pulls that
// place many arrays in one segment, mapped once and shared by their Arrays.
#include <algorithm>

#include "file_errors.hpp"
#include "file_state.hpp"
#include "k7m/text.hpp"
#include "protocol.hpp"
#include "segment_mapping.hpp"
#include "session.hpp"

namespace k7m::detail {

namespace {

// A group of arrays (or ranges of them) that one pull may carry.
struct Group {
    std::vector<std::string> items;   // protocol::pull_item words
    std::vector<std::size_t> places;  // where each goes in the result
    std::uint64_t bytes = 0;

    // A group with nothing in it accepts anything up to the byte limit, so ranges_of must sort out
    // larger ranges before asking; otherwise a fresh group would be overfilled.
    bool takes(std::uint64_t more) const {
        return items.size() < protocol::kMostArraysPerPull &&
               bytes + more <= protocol::kMostBytesPerPull;
    }
};

}  // namespace

// Binary search, so the entries must rise strictly by number, which directory_of enforces. The
// pointer leads into the given vector and lasts only as long as that vector is unchanged.
const ArrayInfo* directory_entry(const std::vector<DirectoryEntry>& entries, std::int32_t number) {
    const auto at =
        std::lower_bound(entries.begin(), entries.end(), number,
                         [](const DirectoryEntry& e, std::int32_t n) { return e.qel_number < n; });
    return at == entries.end() || at->qel_number != number ? nullptr : &at->info;
}

// Asks for the numbers 1 to highest_ in consecutive ranges. If a range held 100 numbers and
// highest_ were 250, the requests would be 1-100, 101-200 and 201-250. The result is stored only
// after the last range has arrived, so an exception halfway leaves no partial directory behind.
const std::vector<DirectoryEntry>& FileState::directory_of(client::Session& session) {
    if (directory_) return *directory_;
    std::vector<DirectoryEntry> entries;
    // With highest_ at zero or below the loop does not run and an empty directory is kept. The
    // 64-bit counter lets `first` step past the largest 32-bit number without overflow.
    const std::int64_t highest = std::max<std::int64_t>(highest_, 0);
    for (std::int64_t first = 1; first <= highest; first += protocol::kLongestDirectoryRange) {
        const std::int64_t last = std::min(highest, first + protocol::kLongestDirectoryRange - 1);
        for (const auto& item :
             session.directory(static_cast<std::int32_t>(first), static_cast<std::int32_t>(last))) {
            const auto type = element_type(item.type);
            // The comparison also holds across range borders, since `entries` spans them all. A
            // repeated number is refused too, because the lookup needs a strict rise.
            if (!type || (!entries.empty() && item.number <= entries.back().qel_number))
                throw client::ProtocolError("a directory listing out of order or type");
            entries.push_back({item.number, {*type, static_cast<std::size_t>(item.count)}});
        }
    }
    return directory_.emplace(std::move(entries));
}

// The directory's description of `number`, which must be one the runner
// delivers.
const ArrayInfo& FileState::readable_info(client::Session& session, std::int32_t number) {
    // The returned reference stays valid across later calls: directory_of fills directory_ once
    // and then hands out the same vector.
    const ArrayInfo* at = directory_entry(directory_of(session), number);
    if (at == nullptr) throw_no_such_number(path_, number);
    if (!is_delivered(at->type))
        throw_not_delivered(path_, number, at->type, static_cast<std::int64_t>(at->count));
    return *at;
}

std::vector<Array> FileState::arrays_of(client::Session& s, std::span<const std::int32_t> numbers) {
    std::vector<ArrayRange> whole;
    whole.reserve(numbers.size());
    // Each number is looked up here, so an unknown or undeliverable one throws before any pull is
    // sent.
    for (const std::int32_t number : numbers)
        whole.push_back({number, 0, readable_info(s, number).count});
    return ranges_of(s, whole);
}

// Results come back in the order of `ranges`, whatever order the pulls run in: each range carries
// its index along. The first loop checks and sorts every range, and only then does pulling begin,
// so a bad range costs no transfer.
std::vector<Array> FileState::ranges_of(client::Session& s, std::span<const ArrayRange> ranges) {
    std::vector<Array> found(ranges.size());
    // Starts with one group so that groups.back() is valid from the first range on.
    std::vector<Group> groups(1);
    std::vector<std::size_t> alone;  // too big to share a pull
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const ArrayRange& range = ranges[i];
        const ArrayInfo& info = readable_info(s, range.qel_number);
        check_range(path_, range, info.count);
        // The aligned size is what counts against the limit, so the group's total includes the
        // padding between blocks.
        const std::uint64_t bytes = protocol::aligned_size(range.count * element_size(info.type));
        // An empty range needs no bytes and no runner; its Array still carries the type, number
        // and first index.
        if (range.count == 0) {
            found[i] = Array({}, {}, info.type, 0, range.qel_number, range.first);
        } else if (bytes > protocol::kMostBytesPerPull) {
            alone.push_back(i);
        } else {
            // Groups fill in input order and earlier ones are not revisited. With a limit of 100
            // bytes, sizes 60, 30 and 20 give one group of 60 and 30 and a second of 20.
            if (!groups.back().takes(bytes)) groups.emplace_back();
            // For a range inside the array, an equal count means it starts at 0, so the number
            // alone describes it.
            const bool whole = range.count == info.count;
            groups.back().items.push_back(
                whole ? protocol::pull_item(range.qel_number)
                      : protocol::pull_item(range.qel_number, range.first, range.count));
            groups.back().places.push_back(i);
            groups.back().bytes += bytes;
        }
    }
    // The first group is still empty when every range was empty or too big to share; no pull is
    // sent for it.
    for (const Group& group : groups)
        if (!group.items.empty()) pull_together(s, group.items, group.places, ranges, found);
    // More than one pull carries: the whole array, through the single pull.
    for (const std::size_t i : alone)
        found[i] = part_of(pulled(s, ranges[i].qel_number), ranges[i]);
    return found;
}

Array FileState::part_of(const Array& whole, const ArrayRange& range) {
    // An equal count means the whole array, which is returned as it is.
    if (range.count == whole.size()) return whole;
    const std::size_t size = element_size(whole.type());
    // Offsets are in bytes: first 10 and count 5 of 8-byte elements give 40 bytes from byte 80.
    // Passing owner_ on keeps the mapping alive for as long as the part exists.
    return Array(whole.owner_, whole.bytes().subspan(range.first * size, range.count * size),
                 whole.type(), range.count, whole.qel_number(), range.first);
}

void FileState::pull_together(client::Session& session, const std::vector<std::string>& items,
                              const std::vector<std::size_t>& places,
                              std::span<const ArrayRange> ranges, std::vector<Array>& into) {
    // The k-th reply item answers items[k], and places[k] leads back to its range and its slot in
    // `into`.
    const auto reply = session.pull_items(items);
    if (!reply) throw client::ProtocolError("the runner has no file to pull from");
    std::shared_ptr<const Mapping> mapping;
    // Mapped once for the whole reply; every Array built below shares ownership, so the mapping
    // goes with the last of them. Without a segment it stays null, and an item of a known type is
    // then reported as not read.
    if (!reply->segment.empty()) mapping = std::make_shared<const Mapping>(reply->segment);
    for (std::size_t k = 0; k < items.size(); ++k) {
        const auto& item = reply->items[k];
        const ArrayRange& range = ranges[places[k]];
        if (item.number != range.qel_number)
            throw client::ProtocolError("a pull of many arrays answered out of order");
        // Type 0: the runner finds no such array in the file any more (cut
        // short or replaced since it was listed), as its pull of one says.
        if (item.type == 0) throw_no_such_number(path_, item.number);
        const auto type = element_type(item.type);
        if (!type) throw client::ProtocolError("a pull of many arrays answered out of order");
        if (item.offset == protocol::kNotPlaced || !mapping)
            throw_not_read(path_, item.number, item.type, item.count);
        into[places[k]] =
            Array(mapping, mapping->block(item.offset, range.count * element_size(*type)), *type,
                  range.count, item.number, range.first);
    }
}

}  // namespace k7m::detail
