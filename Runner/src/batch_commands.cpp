// The extension commands that read many arrays with the file opened once: a
// listing of a range of the directory and a pull of many arrays (or ranges
// of their elements) into one segment.
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "array_segment.hpp"
#include "block_prefault.hpp"
#include "command_line.hpp"
#include "direct_reader.hpp"
#include "k7m_runner_veltra.hpp"
#include "pull_size.hpp"
#include "reply.hpp"
#include "stop_serving.hpp"
#include "stop_signals.hpp"

namespace k7m {

namespace {

template <class Integer>
bool parse_whole(std::string_view word, Integer& value) {
    const auto [rest, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && rest == word.data() + word.size();
}

// The blank-separated words of `text`; none when there are more than `most`.
std::optional<std::vector<std::string_view>> words_in(std::string_view text, std::size_t most) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const auto end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (word.empty()) continue;
        if (words.size() == most) return std::nullopt;
        words.push_back(word);
    }
    return words;
}

// Every word of `text` as a QEL number; none when a word is not one or
// there are more than `most`.
std::optional<std::vector<std::int32_t>> numbers_in(std::string_view text, std::size_t most) {
    const auto words = words_in(text, most);
    if (!words) return std::nullopt;
    std::vector<std::int32_t> numbers(words->size());
    for (std::size_t i = 0; i < words->size(); ++i)
        if (!parse_whole((*words)[i], numbers[i])) return std::nullopt;
    return numbers;
}

// One item of a pull of many arrays (protocol::pull_item): a number, or a
// number, a first element and a count; none for anything else.
struct PullItem {
    std::int32_t number = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> range;  // first, count
};

std::optional<PullItem> pull_item_of(std::string_view word) {
    PullItem item;
    const auto first_at = word.find(protocol::kRangeSeparator);
    if (first_at == std::string_view::npos)
        return parse_whole(word, item.number) ? std::optional(item) : std::nullopt;
    const std::string_view rest = word.substr(first_at + 1);
    const auto count_at = rest.find(protocol::kRangeSeparator);
    if (count_at == std::string_view::npos) return std::nullopt;
    std::uint32_t first = 0, count = 0;  // element indices of an array: below 2^31
    if (!parse_whole(word.substr(0, first_at), item.number) ||
        !parse_whole(rest.substr(0, count_at), first) ||
        !parse_whole(rest.substr(count_at + 1), count))
        return std::nullopt;
    item.range.emplace(first, count);
    return item;
}

std::optional<std::vector<PullItem>> pull_items_in(std::string_view text, std::size_t most) {
    const auto words = words_in(text, most);
    if (!words) return std::nullopt;
    std::vector<PullItem> items;
    items.reserve(words->size());
    for (const std::string_view word : *words) {
        const auto item = pull_item_of(word);
        if (!item) return std::nullopt;
        items.push_back(*item);
    }
    return items;
}

// Where the item's elements lie in its array, when it can be placed.
std::optional<Placement> placement_of(const PullItem& item, const reading::DirectoryEntry& entry) {
    Placement placement{entry, protocol::kNotPlaced, 0, entry.count};
    if (item.range) {
        const auto [first, count] = *item.range;
        if (count <= 0 || first > entry.count - count) return std::nullopt;
        placement.first = first;
        placement.count = count;
    }
    if (reading::array_length(entry.type, 1) <= 0 || placement.count <= 0) return std::nullopt;
    return placement;
}

void refuse(std::ostream& out, std::string_view reason) {
    reply(out, std::string(protocol::kRefusedPrefix) + std::string(reason));
}

std::string entry_text(const reading::DirectoryEntry& entry) {
    return std::to_string(entry.number) + " " + std::to_string(entry.type) + " " +
           std::to_string(entry.count);
}

}  // namespace

void K7M_Runner_veltra::array_directory(std::string_view argument, Loop& loop) {
    const auto range = numbers_in(argument, 2);
    if (!range || range->size() != 2) {
        refuse(streams_.out,
               std::string(protocol::kGetArrdir) + " takes the first and the last QEL number");
        return;
    }
    const std::int64_t first = std::max((*range)[0], 1);
    const std::int64_t last = (*range)[1];
    if (last - first + 1 > protocol::kLongestDirectoryRange) {
        refuse(streams_.out, "a listing covers at most " +
                                 std::to_string(protocol::kLongestDirectoryRange) + " QEL numbers");
        return;
    }
    std::vector<std::string> items;
    if (result_file_ && result_file_->is_open()) {
        const reading::DirectReader file(result_file_->path());
        for (const reading::DirectoryEntry& entry : file.entries())
            if (entry.number >= first && entry.number <= last) items.push_back(entry_text(entry));
    }
    send_items(items, loop);
}

void K7M_Runner_veltra::cut_off_arrays(Loop& loop) {
    std::vector<std::string> items;
    if (result_file_ && result_file_->is_open()) {
        const reading::DirectReader file(result_file_->path());
        for (const std::int32_t n : file.beyond_end()) items.push_back(std::to_string(n));
    }
    send_items(items, loop);
}

void K7M_Runner_veltra::pull_arrays_n(std::string_view argument, Loop& loop) {
    const auto items = pull_items_in(argument, protocol::kMostArraysPerPull);
    if (!items) {
        refuse(streams_.out, std::string(protocol::kPullArraysN) +
                                 " takes QEL numbers or number:first:count ranges, at most " +
                                 std::to_string(protocol::kMostArraysPerPull));
        return;
    }
    if (!result_file_ || !result_file_->is_open()) {
        reply(streams_.out, protocol::kNothing);
        return;
    }
    const reading::DirectReader file(result_file_->path());
    if (!file.opened()) {
        reply(streams_.out, protocol::kNothing);
        return;
    }
    std::vector<Placement> placements;
    std::uint64_t total = 0;
    for (const PullItem& item : *items) {
        Placement placement;
        placement.entry.number = item.number;
        if (const reading::DirectoryEntry* entry = file.find(item.number)) {
            placement.entry = *entry;
            if (const auto placed = placement_of(item, *entry)) {
                placement = *placed;
                placement.offset = static_cast<std::int64_t>(total);
                total += protocol::aligned_size(static_cast<std::uint64_t>(
                    reading::array_length(entry->type, 1) * placement.count));
            }
        }
        if (total > protocol::kMostBytesPerPull) {
            refuse(streams_.out, "a pull of many arrays holds at most " +
                                     std::to_string(protocol::kMostBytesPerPull) + " bytes");
            return;
        }
        placements.push_back(placement);
    }
    place_arrays(file, placements, total, loop);
}

void K7M_Runner_veltra::place_arrays(const reading::DirectReader& file,
                                     std::vector<Placement>& placements, std::uint64_t total,
                                     Loop& loop) {
    std::int64_t base = 0;
    if (total > 0) {
        new_segment(loop, total + kSegmentOverhead);
        auto* block = static_cast<std::byte*>(loop.segment->allocate(total));
        base = loop.segment->handle_of(block);
        {
            const BlockPrefault prefault(block, total);
            for (Placement& placement : placements) {
                if (placement.offset == protocol::kNotPlaced) continue;
                const std::span<std::byte> room(
                    block + placement.offset,
                    static_cast<std::size_t>(reading::array_length(placement.entry.type, 1) *
                                             placement.count));
                if (!file.read_range(placement.entry, placement.first, placement.count, room))
                    placement.offset = protocol::kNotPlaced;  // changed on the file meanwhile
            }
        }
        if (stop_signal() != 0) {
            drop_segment(loop);  // its name was never sent
            throw StopRequested();
        }
        loop.segment->publish();
    }
    reply_part(streams_.out, total > 0 ? protocol::kPulled : protocol::kDone);
    if (total > 0) reply_part(streams_.out, std::string(protocol::kSegmentPrefix) + segment_name_);
    std::string lines;
    for (const Placement& placement : placements) {
        const std::int64_t offset = placement.offset == protocol::kNotPlaced
                                        ? protocol::kNotPlaced
                                        : base + placement.offset;
        lines += entry_text(placement.entry) + " " + std::to_string(offset) + "\n";
    }
    streams_.out << lines << std::flush;
    if (!streams_.out) {
        if (total > 0) drop_segment(loop);  // the client cannot remove what it was not told
        throw ReplyNotWritten();
    }
}

}  // namespace k7m
