/*
 * Writes a list as headed batches and waits after each one; a negative head tells the reader that
 * more follows.
 */
#include "list_transfer.hpp"

#include "stop_serving.hpp"

namespace k7m {

namespace {

void send_batch(std::ostream& out, std::int64_t head, const std::vector<std::string>& items,
                std::size_t first, std::size_t count) {
    std::string text = std::to_string(head);
    text += '\n';
    for (std::size_t i = first; i < first + count; ++i) {
        text += items[i];
        text += '\n';
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) throw ReplyNotWritten();
}

}  // namespace

void send_list(std::ostream& out, const std::vector<std::string>& items, std::int32_t batch,
               const AwaitAcknowledgement& await) {
    // Must be positive: with 0 the loop below would never advance on a non-empty list.
    const auto size = static_cast<std::size_t>(batch);
    std::size_t sent = 0;
    // Strictly greater, so the last batch keeps a positive head: for batch 100, 250 items give
    // heads -100, -100, 50, and 100 items just 100.
    while (items.size() - sent > size) {
        send_batch(out, -static_cast<std::int64_t>(batch), items, sent, size);
        sent += size;
        if (!await()) throw AcknowledgementMissing();
    }
    const std::size_t rest = items.size() - sent;
    send_batch(out, static_cast<std::int64_t>(rest), items, sent, rest);
    if (!await()) throw AcknowledgementMissing();
}

}  // namespace k7m
