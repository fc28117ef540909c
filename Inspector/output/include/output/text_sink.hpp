// Text collected in a buffer and written to a stream in large pieces, so that
// printing millions of values costs one stream call per 64 KiB.
#pragma once

#include <ostream>
#include <string>

#include "model/inspector_error.hpp"

namespace k7m::inspector {

class TextSink {
  public:
    explicit TextSink(std::ostream& stream) : stream_(stream) { buffer_.reserve(kPiece + 256); }
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    // Append to this, then call `maybe_flush()` after each item.
    std::string& buffer() { return buffer_; }

    void maybe_flush() {
        if (buffer_.size() >= kPiece) flush();
    }

    // Writes what is left; throws InspectorError when the stream failed.
    void flush() {
        errno = 0;
        stream_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
        if (!stream_) write_failed("the output");
    }

  private:
    static constexpr std::size_t kPiece = 64 * 1024;
    std::ostream& stream_;
    std::string buffer_;
};

}  // namespace k7m::inspector
