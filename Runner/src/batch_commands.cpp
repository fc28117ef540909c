// The extension commands that read many arrays with the file opened once: a
// listing of a range of the directory and a pull of many arrays into one
// segment.
#include <charconv>
#include <optional>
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

// Every blank-separated word of `text` as a QEL number; none when a word is
// not one or there are more than `most`.
std::optional<std::vector<std::int32_t>> numbers_in(std::string_view text, std::size_t most) {
    std::vector<std::int32_t> numbers;
    while (!text.empty()) {
        const auto end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (word.empty()) continue;
        std::int32_t number = 0;
        const auto [rest, error] = std::from_chars(word.data(), word.data() + word.size(), number);
        if (error != std::errc() || rest != word.data() + word.size()) return std::nullopt;
        if (numbers.size() == most) return std::nullopt;
        numbers.push_back(number);
    }
    return numbers;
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
    const auto numbers = numbers_in(argument, protocol::kMostArraysPerPull);
    if (!numbers) {
        refuse(streams_.out, std::string(protocol::kPullArraysN) + " takes QEL numbers, at most " +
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
    for (const std::int32_t number : *numbers) {
        Placement placement;
        placement.entry.number = number;
        if (const reading::DirectoryEntry* entry = file.find(number)) {
            placement.entry = *entry;
            const std::int64_t length = reading::array_length(entry->type, entry->count);
            if (length > 0) {
                placement.offset = static_cast<std::int64_t>(total);
                total += protocol::aligned_size(static_cast<std::uint64_t>(length));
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
                const std::span<std::byte> room(block + placement.offset,
                                                static_cast<std::size_t>(reading::array_length(
                                                    placement.entry.type, placement.entry.count)));
                if (!file.read(placement.entry, room))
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
