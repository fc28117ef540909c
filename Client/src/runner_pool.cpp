#include "runner_pool.hpp"

#include <cstdlib>
#include <string_view>

#include "k7m/installation.hpp"
#include "runner_end.hpp"

namespace k7m::detail {

namespace {

// Whether `session` can serve another File: every reply read, the runner
// alive and running (not stopped), its named objects still there.
bool fit_for_reuse(client::Session& session) {
    return session.in_step() && session.process().running() && !session.process().stopped() &&
           session.objects_present();
}

constexpr std::chrono::seconds kDiscardWait{1};

void discard(std::vector<std::unique_ptr<client::Session>>& unfit) {
    for (auto& session : unfit) end_session(*session, Ending::discard, kDiscardWait);
}

}  // namespace

RunnerPool& RunnerPool::instance() {
    static RunnerPool pool;
    return pool;
}

RunnerPool::RunnerPool() : owner_(current_process()) {}

RunnerPool::~RunnerPool() {
    const std::lock_guard lock(mutex_);
    if (current_process() == owner_) {
        // Each session ends its runner with EXIT; one that could not answer
        // it (stopped, or without its objects) is stopped instead.
        for (auto& session : idle_)
            if (!fit_for_reuse(*session)) end_session(*session, Ending::discard, kDiscardWait);
        idle_.clear();
        return;
    }
    // A forked child's copies of its parent's runners: not ours to end.
    for (auto& session : idle_) [[maybe_unused]] auto* kept = session.release();
}

std::unique_ptr<client::Session> RunnerPool::take(const std::string& runner,
                                                  const std::string& library,
                                                  const client::Session::Options& options) {
    std::vector<std::unique_ptr<client::Session>> unfit;  // ended after the lock is given up
    std::unique_ptr<client::Session> taken;
    {
        const std::lock_guard lock(mutex_);
        if (current_process() != owner_) return nullptr;
        for (auto it = idle_.begin(); it != idle_.end() && !taken;) {
            if (!fit_for_reuse(**it)) {
                unfit.push_back(std::move(*it));
                it = idle_.erase(it);
            } else if ((*it)->runner() == runner && (*it)->library() == library) {
                taken = std::move(*it);
                it = idle_.erase(it);
            } else {
                ++it;
            }
        }
    }
    discard(unfit);
    if (taken) taken->prepare(options);
    return taken;
}

void RunnerPool::give_back(std::unique_ptr<client::Session> session) {
    std::vector<std::unique_ptr<client::Session>> unfit;  // ended after the lock is given up
    std::unique_ptr<client::Session> evicted;
    {
        const std::lock_guard lock(mutex_);
        if (current_process() != owner_) {
            [[maybe_unused]] auto* kept = session.release();
            return;
        }
        session->prepare({});  // no caller's interrupt check is kept alive in the pool
        if (!session->in_step()) {
            unfit.push_back(std::move(session));
        } else {
            idle_.push_back(std::move(session));
            if (idle_.size() > kIdleRunners) {  // the longest idle one ends
                evicted = std::move(idle_.front());
                idle_.erase(idle_.begin());
            }
        }
    }
    discard(unfit);
}

std::size_t RunnerPool::end_all() {
    std::vector<std::unique_ptr<client::Session>> ending;  // ended after the lock is given up
    {
        const std::lock_guard lock(mutex_);
        if (current_process() != owner_) return 0;
        ending.swap(idle_);
    }
    for (auto& session : ending)
        if (!fit_for_reuse(*session)) end_session(*session, Ending::discard, kDiscardWait);
    return ending.size();
}

bool runner_reuse_allowed() {
    const char* setting = std::getenv(kRunnerReuseVariable);
    return setting == nullptr || std::string_view(setting) != "0";
}

}  // namespace k7m::detail
