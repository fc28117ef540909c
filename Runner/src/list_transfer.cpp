#include "list_transfer.hpp"

#include <algorithm>
#include <sstream>

#include "stop_serving.hpp"

namespace k7m {

namespace {

// A batch leaves in one write, flushed the moment its last line is written:
// the client cannot act on a batch before it has all of it, and one write per
// line would cost a system call and a wake-up of the client for each.
void send_batch(std::ostream& out, std::int64_t head, const std::vector<std::string>& items,
                std::size_t first, std::size_t count) {
    std::string block = std::to_string(head);
    block.push_back('\n');
    for (std::size_t i = first; i < first + count; ++i) {
        block += items[i];
        block.push_back('\n');
    }
    out << block << std::flush;
}

}  // namespace

void send_list(std::ostream& out, const std::vector<std::string>& items, std::int32_t batch,
               const AwaitAcknowledgement& await) {
    const auto size = static_cast<std::size_t>(batch);
    std::size_t sent = 0;
    while (items.size() - sent > size) {
        send_batch(out, -static_cast<std::int64_t>(batch), items, sent, size);
        sent += size;
        if (!await(false)) throw AcknowledgementMissing();
    }
    const std::size_t rest = items.size() - sent;
    send_batch(out, static_cast<std::int64_t>(rest), items, sent, rest);
    if (!await(true)) throw AcknowledgementMissing();
}

std::vector<std::string> text_items(const std::string& text) {
    const auto count = std::count(text.begin(), text.end(), '\n');
    std::istringstream lines(text);
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count));
    std::string line;
    for (std::ptrdiff_t i = 0; i < count && std::getline(lines, line); ++i) items.push_back(line);
    return items;
}

}  // namespace k7m
