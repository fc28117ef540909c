// One result file opened in the result library: the opening sequence on
// construction, the closing sequence on destruction, and the library's
// counts and fixed-width slots turned into texts and lists. The runner
// serves its commands from one; an in-process File recalls what it needs
// from one and lets it go.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "library_exports.hpp"

namespace k7m::reading {

// A caller's block for a pulled array: the library writes into it only an
// array that fits.
struct ArrayBuffer {
    void* data = nullptr;
    std::uint64_t bytes = 0;
};

// The QEL numbers of one array name, one per load step.
struct NamedNumbers {
    std::string name;
    std::vector<std::int32_t> numbers;
};

class ResultFile {
  public:
    // Leaves the library alone when the file does not open for reading, or
    // when the library could not take its path whole (it would open another
    // file): is_open() is then false, and the result file answers every
    // query as an empty file does, never from the library's state. The
    // caller holds the library's lock until the result file is destroyed.
    ResultFile(const LibraryExports& library, const std::string& path);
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

    // The non-empty items of the library's slots.
    std::vector<std::string> header();
    std::vector<std::string> geometry_names();
    std::vector<std::string> result_names();
    std::vector<std::string> array_names();

    std::vector<std::int32_t> qel_numbers(const std::string& name) const;
    // The QEL numbers of every name of array_names() that can name an array,
    // once each, in the order of the array table.
    std::vector<NamedNumbers> all_qel_numbers();
    // The same for `names`, the items of array_names() taken before.
    std::vector<NamedNumbers> all_qel_numbers(std::span<const std::string> names) const;

    // `type` and `count` are written only when `index` lies within the QEL
    // numbers of `name`. With a buffer the library also writes the elements,
    // provided the array (as the library describes it now) fits the buffer.
    void pull_by_index(ArrayBuffer buffer, std::int32_t& type, std::int32_t& count,
                       const std::string& name, std::int32_t index) const;
    void pull_by_number(ArrayBuffer buffer, std::int32_t& type, std::int32_t& count,
                        std::int32_t number) const;

    static std::string program_name_of(std::int32_t program_type);

  private:
    const LibraryExports& library_;
    std::string path_;
    bool open_ = false;
    bool work_array_reserved_ = true;
    std::int32_t program_type_ = QEL_PROGRAM_UNKNOWN;
    std::array<char, QEL_TIMESTAMP_BUFFER> time_stamp_{};
    std::array<char, QEL_HEADER_LINES * QEL_HEADER_SLOT> header_{};
};

}  // namespace k7m::reading
