// One runner session of more than 100,000 mixed commands over several result
// files: every answer is checked, and the runner's resident memory, its open
// descriptors and its objects in the shared directory do not grow.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>

#include "protocol.hpp"
#include "runner_test_support.hpp"
#include "sample_result.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"

namespace {

using namespace k7m::testing;
using k7m::client::Session;
using qel::testing::ProgramKind;

constexpr long kCommands = 100'000;
constexpr int kCommandsPerFile = 200;  // between two INITIALIZE commands

struct Usage {
    long rss_kib = 0;
    long descriptors = 0;
    long shared_objects = 0;
};

long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

long count_entries(const fs::path& dir) {
    long n = 0;
    for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

// Shared-directory objects of this runner: its mutex and condition, and any
// segment of `segments` still there.
long runner_objects(const std::string& base, const std::vector<std::string>& segments) {
    long n = static_cast<long>(shared_objects_with(base).size());
    for (const std::string& s : segments) n += fs::exists(kSharedDirectory / s) ? 1 : 0;
    return n;
}

Usage usage_of(Session& session, const std::string& base,
               const std::vector<std::string>& segments) {
    const pid_t pid = session.process().pid();
    return {resident_kib(pid), count_entries("/proc/" + std::to_string(pid) + "/fd"),
            runner_objects(base, segments)};
}

std::ostream& operator<<(std::ostream& out, const Usage& u) {
    return out << "VmRSS " << u.rss_kib << " kB, " << u.descriptors << " descriptors, "
               << u.shared_objects << " shared objects";
}

bool holds(const std::optional<PulledArray>& pulled, const std::vector<double>& values) {
    return pulled && pulled->reply.type == 3 &&
           pulled->bytes.size() == values.size() * sizeof(double) &&
           std::memcmp(pulled->bytes.data(), values.data(), pulled->bytes.size()) == 0;
}

// Answers that the file description does not give are taken from the first
// visit and must come back the same on every later one.
struct Remembered {
    std::vector<std::string> header, geometries, results;
    std::string stamp, maxarrs;
};

class Soak {
  public:
    Soak(Session& session, std::vector<SampleResult> files)
        : session_(session), files_(std::move(files)) {
        remembered_.resize(files_.size());
    }

    // INITIALIZE and kCommandsPerFile further commands on file `f`.
    void visit(std::size_t f, bool first) {
        const SampleResult& file = files_[f];
        Remembered& memo = remembered_[f];
        const auto init = session_.initialize(file.path);
        ++commands_;
        ASSERT_TRUE(init.file_found);
        base_ = init.base_name;
        if (first) {
            memo = {session_.list(k7m::protocol::kGetHeader),
                    session_.list(k7m::protocol::kGetGeomnames),
                    session_.list(k7m::protocol::kGetResnames),
                    session_.call(k7m::protocol::kGetTimestamp),
                    session_.call(k7m::protocol::kGetMaxarrs)};
            commands_ += 5;
        }
        const auto steps = static_cast<std::int32_t>(file.step_numbers.size());
        for (int i = 0; i < kCommandsPerFile; ++i, ++commands_) {
            switch (i % 11) {
                case 0:
                    ASSERT_EQ(session_.call(k7m::protocol::kGetProgram), file.program);
                    break;
                case 1:
                    ASSERT_EQ(session_.call(k7m::protocol::kGetTimestamp), memo.stamp);
                    break;
                case 2:
                    ASSERT_EQ(session_.call(k7m::protocol::kGetMaxarrs), memo.maxarrs);
                    break;
                case 3:
                    ASSERT_EQ(session_.list(k7m::protocol::kGetHeader), memo.header);
                    break;
                case 4:
                    ASSERT_EQ(session_.list(k7m::protocol::kGetGeomnames), memo.geometries);
                    break;
                case 5:
                    ASSERT_EQ(session_.list(k7m::protocol::kGetResnames), memo.results);
                    break;
                case 6:
                    ASSERT_EQ(session_.list(k7m::protocol::kGetArrnams), file.array_names);
                    break;
                case 7:
                    ASSERT_EQ(session_.qel_numbers(kStepArray), file.step_numbers);
                    break;
                case 8: {
                    // Positions past the list's end answer "0".
                    const std::int32_t index = (i / 11) % (steps + 1);
                    const auto pulled = pull(session_, index, kStepArray);
                    if (index < steps) {
                        ASSERT_TRUE(
                            holds(pulled, file.step_values[static_cast<std::size_t>(index)]));
                        segments_.push_back(pulled->reply.segment);
                    } else {
                        ASSERT_FALSE(pulled);
                    }
                    break;
                }
                case 9: {
                    const auto pulled = pull_n(session_, file.big_number);
                    ASSERT_TRUE(holds(pulled, file.big_values));
                    segments_.push_back(pulled->reply.segment);
                    break;
                }
                default: {
                    // QEL number 0 names no array.
                    const auto reply =
                        session_.pull_reply(k7m::protocol::command(k7m::protocol::kPullArrayN, 0));
                    ASSERT_FALSE(reply);
                }
            }
        }
    }

    long commands() const { return commands_; }
    const std::string& base() const { return base_; }
    const std::vector<std::string>& segments() const { return segments_; }

  private:
    Session& session_;
    std::vector<SampleResult> files_;
    std::vector<Remembered> remembered_;
    long commands_ = 0;
    std::string base_;
    std::vector<std::string> segments_;  // every segment pulled (the client removes each)
};

TEST(Soak, HundredThousandCommandsWithoutGrowth) {
    ScratchDir dir;
    std::vector<SampleResult> files;
    files.reserve(4);
    const ProgramKind kinds[] = {ProgramKind::Tirpan, ProgramKind::Lantor, ProgramKind::Tirpan,
                                 ProgramKind::Lantor};
    const int big_counts[] = {3000, 1500, 20'000, 700};
    for (int i = 0; i < 4; ++i)
        files.push_back(
            write_sample_result((dir.path() / ("f" + std::to_string(i) + ".qel")).string(),
                                kinds[i], i + 1, big_counts[i]));

    Session session(K7M_RUNNER, K7M_LIBRARY);
    Soak soak(session, files);
    // One round over every file first: what the runner allocates once is in
    // place before the first figures are taken.
    for (std::size_t f = 0; f < files.size(); ++f) {
        soak.visit(f, true);
        if (HasFatalFailure()) return;
    }
    const Usage start = usage_of(session, soak.base(), {});
    Usage peak = start;
    const auto began = std::chrono::steady_clock::now();
    for (std::size_t round = 0; soak.commands() < kCommands; ++round) {
        soak.visit(round % files.size(), false);
        if (HasFatalFailure()) return;
        const Usage now = usage_of(session, soak.base(), {});
        peak.rss_kib = std::max(peak.rss_kib, now.rss_kib);
        peak.descriptors = std::max(peak.descriptors, now.descriptors);
        peak.shared_objects = std::max(peak.shared_objects, now.shared_objects);
    }
    const Usage end = usage_of(session, soak.base(), soak.segments());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << "commands: " << soak.commands() << " in " << seconds << " s\n"
              << "start: " << start << "\nend:   " << end << "\npeak:  " << peak << std::endl;

#if defined(__SANITIZE_ADDRESS__)
    // Freed memory waits in quarantine and shadow pages stay, so resident
    // memory grows by design; LeakSanitizer checks the runner at its exit.
    std::cout << "resident memory not compared under AddressSanitizer" << std::endl;
#else
    // Pages of the work array come and go with the files; 1 MiB covers the
    // rounding of the allocator, far below what a leak per command would add.
    EXPECT_LE(end.rss_kib, start.rss_kib + 1024);
#endif
    EXPECT_EQ(end.descriptors, start.descriptors);
    EXPECT_EQ(end.shared_objects, start.shared_objects);
    EXPECT_EQ(start.shared_objects, 2);  // the mutex and the condition
    EXPECT_GT(soak.segments().size(), 10'000u);
    EXPECT_EQ(session.exit(), 0);
    EXPECT_EQ(shared_objects_with(soak.base()), std::vector<std::string>{});
}

}  // namespace
