// The runner's handle on one result file opened in the library: the opening
// sequence on construction, the closing sequence on destruction, and the
// library's counts and fixed-width slots turned into lines and lists.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "qelutility_mod.h"

namespace k7m {

// A caller's block for a pulled array: the library writes into it only an
// array that fits.
struct ArrayBuffer {
    void* data = nullptr;
    std::uint64_t bytes = 0;
};

class ResultFile {
  public:
    // Writes "File not found" to `out` and leaves the library alone when the
    // file does not open for reading, or when the library could not take its
    // path whole (it would open another file). Such a result file answers
    // every query as an empty file does, never from the library's state.
    ResultFile(const std::string& path, std::ostream& out);
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Whether the library's opening sequence ran for the file.
    bool is_open() const { return open_; }
    const std::string& path() const { return path_; }
    // False when the library could not reserve its work array, so that
    // nothing of the file could be recalled.
    bool work_array_reserved() const { return work_array_reserved_; }

    std::string program_name() const;
    std::string time_stamp();

    // One line per non-empty item, each ended by a line feed.
    std::string header_text();
    std::string geometry_names();
    std::string result_names();
    std::string array_names();

    std::vector<std::int32_t> qel_numbers(const std::string& name) const;

    // `type` and `count` are written only when `index` lies within the QEL
    // numbers of `name`. With a buffer the library also writes the elements,
    // provided the array (as the library describes it now) fits the buffer.
    void pull_by_index(ArrayBuffer buffer, std::int32_t& type, std::int32_t& count,
                       const std::string& name, std::int32_t index) const;
    void pull_by_number(ArrayBuffer buffer, std::int32_t& type, std::int32_t& count,
                        std::int32_t number) const;

    static std::string program_name_of(std::int32_t program_type);

  private:
    std::string path_;
    bool open_ = false;
    bool work_array_reserved_ = true;
    std::int32_t program_type_ = QEL_PROGRAM_UNKNOWN;
    std::array<char, QEL_TIMESTAMP_BUFFER> time_stamp_{};
    std::array<char, QEL_HEADER_LINES * QEL_HEADER_SLOT> header_{};
    std::int32_t geometry_count_ = 0;
    std::int32_t result_count_ = 0;
    std::int32_t array_name_count_ = 0;
};

}  // namespace k7m
