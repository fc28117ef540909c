// The frame of every export that opens the result file itself: close the
// result unit, open the stored path on it, and close it again at the end,
// writing the "error, lab:" record after each step that leaves the library
// status non-zero.
#pragma once

#include <cstdint>

#include "library_state.hpp"

namespace qel::core {

// Closes the result unit; the outcome becomes the library status.
void close_result_file(LibraryContext& context);

// Opens the stored path on the result unit; the outcome becomes the library status.
void open_result_file(LibraryContext& context);

// Opens on construction and closes on destruction. The location code current
// at the end (an export may move it on) labels the closing record.
class ResultFileFrame {
  public:
    ResultFileFrame(LibraryContext& context, std::int32_t location);
    ~ResultFileFrame();
    ResultFileFrame(const ResultFileFrame&) = delete;
    ResultFileFrame& operator=(const ResultFileFrame&) = delete;

  private:
    LibraryContext& context_;
};

}  // namespace qel::core
