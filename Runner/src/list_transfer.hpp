// Sending a list through the pipe in acknowledged batches.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace k7m {

// Returns false when the client did not acknowledge in time.
using AwaitAcknowledgement = std::function<bool()>;

// Full batches go out headed by the negated batch size, the rest headed by its
// count (0 for an empty list); every batch is acknowledged before going on.
// An item holds no line feed.
// A batch (head and items) is written and flushed as one piece: the client
// cannot act on it before its last line anyway. Throws ReplyNotWritten when
// the stream fails and AcknowledgementMissing when an acknowledgement does not
// come.
void send_list(std::ostream& out, const std::vector<std::string>& items, std::int32_t batch,
               const AwaitAcknowledgement& await);

}  // namespace k7m
