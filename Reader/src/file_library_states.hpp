// The file library's states the direct readers open their files in, lent out
// one to each opening for its length so that openings on different threads
// run at once, and kept for the next when it is done: a state holds page
// caches for every slot of the open-file table, too much to make per file.
#pragma once

#include <exception>
#include <memory>
#include <optional>

#include "module_states.hpp"

namespace k7m::reading {

// A set of the file library's states of its own, installed on the calling
// thread while this lives. What the opening leaves open in it when it ends
// by an exception (a file on a unit) would meet the next opening, so such a
// set is thrown away instead of kept.
class LentFileLibraryStates {
  public:
    LentFileLibraryStates();
    ~LentFileLibraryStates();
    LentFileLibraryStates(const LentFileLibraryStates&) = delete;
    LentFileLibraryStates& operator=(const LentFileLibraryStates&) = delete;

  private:
    std::unique_ptr<qel::platform::ModuleStates> states_;
    std::optional<qel::platform::UseModuleStates> use_;
    int exceptions_ = std::uncaught_exceptions();
};

}  // namespace k7m::reading
