#include "file_library_states.hpp"

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace k7m::reading {

namespace {

namespace platform = qel::platform;

// At most this many sets wait for an opening: as many as openings were under
// way at once, up to this bound, so that a burst of threads leaves no more.
constexpr std::size_t kKeptStates = 16;

struct Kept {
    std::mutex lock;
    std::vector<std::unique_ptr<platform::ModuleStates>> free;
};

// Never destroyed: a thread still opening a file while the process ends
// (a daemon thread of an interpreter) must not find it gone.
Kept& kept() {
    static Kept* const k = new Kept;
    return *k;
}

std::unique_ptr<platform::ModuleStates> take() {
    {
        Kept& k = kept();
        const std::lock_guard lock(k.lock);
        if (!k.free.empty()) {
            auto states = std::move(k.free.back());
            k.free.pop_back();
            return states;
        }
    }
    return std::make_unique<platform::ModuleStates>();
}

void give_back(std::unique_ptr<platform::ModuleStates> states) {
    Kept& k = kept();
    const std::lock_guard lock(k.lock);
    if (k.free.size() < kKeptStates) k.free.push_back(std::move(states));
}

}  // namespace

LentFileLibraryStates::LentFileLibraryStates() : states_(take()) {
    use_.emplace(*states_);
}

LentFileLibraryStates::~LentFileLibraryStates() {
    use_.reset();
    if (std::uncaught_exceptions() == exceptions_) give_back(std::move(states_));
}

}  // namespace k7m::reading
