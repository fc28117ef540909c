// Paths that name something other than a regular file, of the kinds this
// system has: an ordinary open of them could block (a named pipe without its
// other end) or read what is no result file (a device).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace k7m::testing {

class SpecialFiles {
  public:
    // Makes them in (or for) the directory `dir`; they stay while this lives.
    explicit SpecialFiles(const std::filesystem::path& dir);

    const std::vector<std::string>& paths() const { return paths_; }

  private:
    std::vector<std::string> paths_;
    std::shared_ptr<void> held_;  // what keeps them there, where something must
};

}  // namespace k7m::testing
