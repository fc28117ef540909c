/*
 * Draws a progress line that overwrites itself by means of a carriage return. add_bytes() counts
 * bytes alone and advance() one array with its bytes; both leave it to maybe_draw() whether a
 * redraw is due. finish() draws a last time and ends the line, and the destructor ends it if
 * finish() was not called, so that later output starts on a fresh line.
 */
#include "output/progress_bar.hpp"

#include <algorithm>
#include <cstdio>

namespace k7m::inspector {

namespace {

constexpr std::size_t kWidth = 24;  // cells of the bar

std::string mebibytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace

ProgressBar::ProgressBar(std::FILE* stream, bool shown, std::size_t total_arrays,
                         std::uint64_t total_bytes)
    : stream_(stream), shown_(shown), total_arrays_(total_arrays), total_bytes_(total_bytes) {
    draw(false);
}

ProgressBar::~ProgressBar() {
    if (shown_ && !finished_) std::fputc('\n', stream_);
}

void ProgressBar::add_bytes(std::uint64_t bytes) {
    bytes_ += bytes;
    maybe_draw();
}

// `bytes` is added to what add_bytes() has counted, so bytes already reported there must not be
// passed again.
void ProgressBar::advance(std::uint64_t bytes) {
    ++arrays_;
    bytes_ += bytes;
    maybe_draw();
}

void ProgressBar::maybe_draw() {
    // A redraw at most ten times a second, or when the bar grows (at most
    // once per cell), keeps the terminal cheap.
    if (filled() != drawn_filled_ || Clock::now() - last_draw_ >= std::chrono::milliseconds(100))
        draw(false);
}

void ProgressBar::finish() {
    if (finished_) return;
    finished_ = true;
    draw(true);
}

std::size_t ProgressBar::filled() const {
    // Bytes measure the progress, arrays stand in when no bytes are expected, and with neither the
    // bar is full. 50 of 200 bytes give 0.25, hence 6 of the 24 cells.
    const double done = total_bytes_ > 0    ? static_cast<double>(bytes_) / total_bytes_
                        : total_arrays_ > 0 ? static_cast<double>(arrays_) / total_arrays_
                                            : 1.0;
    // The clamp keeps `kWidth - filled` in line() from wrapping when more bytes arrive than were
    // announced.
    return static_cast<std::size_t>(std::clamp(done, 0.0, 1.0) * kWidth);
}

std::string ProgressBar::line() const {
    const std::size_t filled = this->filled();
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(bytes_) / seconds : 0;
    return "[" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " +
           std::to_string(arrays_) + "/" + std::to_string(total_arrays_) + " arrays, " +
           mebibytes(bytes_) + "/" + mebibytes(total_bytes_) + " MiB, " +
           mebibytes(static_cast<std::uint64_t>(rate)) + " MiB/s";
}

void ProgressBar::draw(bool final) {
    if (!shown_) return;
    last_draw_ = Clock::now();
    drawn_filled_ = filled();
    std::string text = line();
    // Blanks over the rest of a longer previous line.
    const std::size_t length = text.size();
    if (length < drawn_length_) text.append(drawn_length_ - length, ' ');
    // The length without blanks, so the padding does not carry over to later lines.
    drawn_length_ = length;
    std::fprintf(stream_, "\r%s%s", text.c_str(), final ? "\n" : "");
    std::fflush(stream_);
}

}  // namespace k7m::inspector
