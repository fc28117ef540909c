// A read-only mapping of a whole result file, for the opt-in arrays that are
// views of the file itself (Options::map_file). Reading a part of it that
// another program cut off the file since raises SIGBUS (on Windows an
// in-page error), which ends the process: the price of reading nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace k7m::detail {

class FileMapping {
  public:
    // Maps `path` read-only; throws ResourceError when the system refuses.
    explicit FileMapping(const std::string& path);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // The file's bytes as they were mapped (empty for an empty file).
    std::span<const std::byte> bytes() const { return {start_, size_}; }

  private:
    const std::byte* start_ = nullptr;
    std::size_t size_ = 0;
    void* handle_ = nullptr;  // the system's mapping object, where it has one
};

}  // namespace k7m::detail
