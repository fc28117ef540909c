#include "runner_pool.hpp"

#include <cstdlib>
#include <string_view>

#include "k7m/installation.hpp"

namespace k7m::detail {

RunnerPool& RunnerPool::instance() {
    static RunnerPool pool;
    return pool;
}

RunnerPool::RunnerPool() : owner_(current_process()) {}

RunnerPool::~RunnerPool() {
    const std::lock_guard lock(mutex_);
    if (current_process() == owner_) {
        idle_.clear();  // each session ends its runner with EXIT
        return;
    }
    // A forked child's copies of its parent's runners: not ours to end.
    for (auto& session : idle_) [[maybe_unused]] auto* kept = session.release();
}

std::unique_ptr<client::Session> RunnerPool::take(const std::string& runner,
                                                  const std::string& library,
                                                  const client::Session::Options& options) {
    const std::lock_guard lock(mutex_);
    if (current_process() != owner_) return nullptr;
    for (auto it = idle_.begin(); it != idle_.end();) {
        if (!(*it)->process().running()) {
            it = idle_.erase(it);  // died while it waited: its session removes what it left
            continue;
        }
        if ((*it)->runner() == runner && (*it)->library() == library) {
            auto session = std::move(*it);
            idle_.erase(it);
            session->prepare(options);
            return session;
        }
        ++it;
    }
    return nullptr;
}

void RunnerPool::give_back(std::unique_ptr<client::Session> session) {
    std::unique_ptr<client::Session> evicted;  // ended after the lock is given up
    {
        const std::lock_guard lock(mutex_);
        if (current_process() != owner_) {
            [[maybe_unused]] auto* kept = session.release();
            return;
        }
        session->prepare({});  // no caller's interrupt check is kept alive in the pool
        idle_.push_back(std::move(session));
        if (idle_.size() > kIdleRunners) {  // the longest idle one ends
            evicted = std::move(idle_.front());
            idle_.erase(idle_.begin());
        }
    }
}

std::size_t RunnerPool::end_all() {
    std::vector<std::unique_ptr<client::Session>> ending;  // ended after the lock is given up
    {
        const std::lock_guard lock(mutex_);
        if (current_process() != owner_) return 0;
        ending.swap(idle_);
    }
    return ending.size();
}

bool runner_reuse_allowed() {
    const char* setting = std::getenv(kRunnerReuseVariable);
    return setting == nullptr || std::string_view(setting) != "0";
}

}  // namespace k7m::detail
