// A one-line progress display: arrays done of the total, bytes and rate. The
// bar fills by bytes, also within an array written in slices, so that one
// large array does not jump from empty to full.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace k7m::inspector {

class ProgressBar {
  public:
    // Draws on `stream` only when `shown`; otherwise every call does nothing.
    ProgressBar(std::FILE* stream, bool shown, std::size_t total_arrays, std::uint64_t total_bytes);
    // Ends a line left unfinished, so that an error message starts on its own.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // `bytes` more of the current array written.
    void add_bytes(std::uint64_t bytes);
    // One more array done, `bytes` of it not yet added.
    void advance(std::uint64_t bytes);
    // Draws the final state and ends the line.
    void finish();

  private:
    std::string line() const;
    std::size_t filled() const;
    using Clock = std::chrono::steady_clock;
    void draw(bool final);
    void maybe_draw();

    std::FILE* stream_;
    bool shown_;
    std::size_t total_arrays_;
    std::uint64_t total_bytes_;
    std::size_t arrays_ = 0;
    std::uint64_t bytes_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_draw_{};
    std::size_t drawn_length_ = 0;
    std::size_t drawn_filled_ = 0;
    bool finished_ = false;
};

}  // namespace k7m::inspector
