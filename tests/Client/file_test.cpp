// k7m::File as a user meets it: the answers of a sample file, failures by
// type, texts that are not ASCII, and the faults found at the client edge: a
// path that names no regular file, a fork while another thread waits, a wait
// that is interrupted, a mapping the system refuses; threads sharing a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <k7m/file.hpp>
#include <thread>
#include <vector>

#include "qel_writer.hpp"
#include "qellib.hpp"
#include "runner_test_support.hpp"
#include "sample_result.hpp"

namespace {

using namespace k7m::testing;
using qel::testing::ProgramKind;

k7m::Options options(std::chrono::milliseconds timeout = 20s) {
    return {.runner = K7M_RUNNER, .timeout = timeout};
}

template <class T>
std::vector<T> copied(std::span<const T> values) {
    return {values.begin(), values.end()};
}

TEST(File, AnswersWhatTheSampleHolds) {
    ScratchDir dir;
    const auto sample =
        write_sample_result((dir.path() / "t.qel").string(), ProgramKind::Tirpan, 3);
    k7m::File f(sample.path, options());
    EXPECT_EQ(f.program(), sample.program);
    EXPECT_EQ(f.array_names(), sample.array_names);
    EXPECT_EQ(f.qel_numbers(kStepArray), sample.step_numbers);
    for (std::size_t step = 0; step < sample.step_numbers.size(); ++step) {
        const k7m::Array a = f.array(kStepArray, step);
        EXPECT_EQ(a.qel_number(), sample.step_numbers[step]);
        EXPECT_EQ(copied(a.values<double>()), sample.step_values[step]);
        const auto info = f.info(a.qel_number());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->type, k7m::ElementType::double_precision);
        EXPECT_EQ(info->count, sample.step_values[step].size());
    }
    const k7m::Array big = f.array(sample.big_number);
    EXPECT_THROW(big.values<float>(), k7m::Error);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is the point
    const k7m::Array kept = big;  // copies share the mapping
    EXPECT_EQ(f.close(), 0);
    EXPECT_THROW(f.program(), k7m::Error);
    EXPECT_EQ(copied(kept.values<double>()), sample.big_values);  // arrays outlive their file
}

// Threads may share a File (its calls take turns), and threads that open
// files of their own at the same time share the pool of idle runners; arrays
// outlive their file and pass between threads. The ThreadSanitizer pass of
// scripts/test.sh runs this for data races as well.
TEST(File, ThreadsShareOneFileAndOpenTheirOwn) {
    ScratchDir dir;
    const auto sample =
        write_sample_result((dir.path() / "t.qel").string(), ProgramKind::Tirpan, 3);
    k7m::File shared(sample.path, options());
    std::vector<std::future<std::vector<k7m::Array>>> work;
    work.reserve(4);
    for (int t = 0; t < 4; ++t) {
        work.push_back(std::async(std::launch::async, [&] {
            std::vector<k7m::Array> pulled;
            for (std::size_t step = 0; step < sample.step_numbers.size(); ++step) {
                pulled.push_back(shared.array(kStepArray, step));
                EXPECT_EQ(shared.array_names(), sample.array_names);
            }
            k7m::File own(sample.path, options());
            EXPECT_EQ(own.program(), sample.program);
            pulled.push_back(own.array(sample.big_number));
            return pulled;
        }));
    }
    for (auto& w : work) {
        const std::vector<k7m::Array> pulled = w.get();
        ASSERT_EQ(pulled.size(), sample.step_numbers.size() + 1);
        for (std::size_t step = 0; step < sample.step_numbers.size(); ++step)
            EXPECT_EQ(copied(pulled[step].values<double>()), sample.step_values[step]);
        EXPECT_EQ(copied(pulled.back().values<double>()), sample.big_values);
    }
}

// Above 8 MiB the runner maps a segment's pages on a second thread while the
// array is read into it, alone or among others.
TEST(File, ALargeArrayArrivesWholeAloneAndInABatch) {
    ScratchDir dir;
    const auto sample = write_sample_result((dir.path() / "t.qel").string(), ProgramKind::Tirpan, 4,
                                            2'000'000);  // 16 MB
    k7m::File f(sample.path, options());
    EXPECT_EQ(copied(f.array(sample.big_number).values<double>()), sample.big_values);
    std::vector<std::int32_t> numbers = sample.step_numbers;
    numbers.push_back(sample.big_number);
    const std::vector<k7m::Array> batch = f.arrays(numbers);
    ASSERT_EQ(batch.size(), numbers.size());
    for (std::size_t step = 0; step < sample.step_numbers.size(); ++step)
        EXPECT_EQ(copied(batch[step].values<double>()), sample.step_values[step]);
    EXPECT_EQ(copied(batch.back().values<double>()), sample.big_values);
}

// What a call throws, by its most specific class of the library's family.
std::string thrown_kind(const std::function<void()>& call) {
    try {
        call();
    } catch (const k7m::NotQelError&) {
        return "NotQelError";
    } catch (const k7m::FileOpenError&) {
        return "FileOpenError";
    } catch (const k7m::NoSuchArrayError&) {
        return "NoSuchArrayError";
    } catch (const k7m::RunnerError&) {
        return "RunnerError";
    } catch (const k7m::Error& e) {
        return std::string("Error: ") + e.what();
    }
    return "nothing";
}

TEST(File, FailuresAreExceptionsByKind) {
    ScratchDir dir;
    const auto sample =
        write_sample_result((dir.path() / "t.qel").string(), ProgramKind::Lantor, 1);
    const std::string text = dir.write("notes.txt", std::string(4096, 'x'));
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string blank = dir.write("trailing.qel ", "x");
    k7m::File f(sample.path, options());
    const struct {
        const char* what;
        std::function<void()> call;
        const char* kind;
    } cases[] = {
        {"missing file", [&] { k7m::File(dir.path() / "missing.qel", options()); },
         "FileOpenError"},
        {"folder", [&] { k7m::File(dir.path(), options()); }, "FileOpenError"},
        // Opening a pipe for reading would wait for a writer for good.
        {"named pipe", [&] { k7m::File(fifo, options()); }, "FileOpenError"},
        {"line break", [&] { k7m::File(sample.path + "\nEXIT", options()); }, "FileOpenError"},
        {"trailing blank", [&] { k7m::File(blank, options()); }, "FileOpenError"},
        {"not a QEL file", [&] { k7m::File(text, options()); }, "NotQelError"},
        {"no runner", [&] { k7m::File(sample.path, {.runner = dir.path() / "none"}); },
         "RunnerError"},
        {"unknown name", [&] { f.qel_numbers("NOSUCH"); }, "NoSuchArrayError"},
        {"impossible name", [&] { f.qel_numbers("TOO LONG NAME"); }, "NoSuchArrayError"},
        {"unknown number", [&] { f.array(99999); }, "NoSuchArrayError"},
        {"step beyond the list", [&] { f.array(kStepArray, 99); }, "NoSuchArrayError"},
    };
    for (const auto& c : cases) {
        auto kind = std::async(std::launch::async, [&] { return thrown_kind(c.call); });
        if (kind.wait_for(30s) != std::future_status::ready) {
            ADD_FAILURE() << c.what << " did not end";
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // releases a blocked open
        }
        EXPECT_EQ(kind.get(), c.kind) << c.what;
    }
    // Failures about arrays leave the conversation intact.
    EXPECT_EQ(f.qel_numbers(kStepArray), sample.step_numbers);
}

TEST(File, TextsAreUtf8AndALineFeedSeparatesItems) {
    using namespace qel::testing;
    ScratchDir dir;
    ProgramFileContent content = sample_content(ProgramKind::Tirpan);
    content.header = {"Title", "Caf\xE9 model", "first\nsecond"};  // Latin-1; a line feed inside
    content.geometries = {"Web fr\xC3\xA4me", "Deck"};             // UTF-8 already
    const std::string path = (dir.path() / "texts.qel").string();
    tirpan_file(content).write(path);
    // The time stamp is the header's bytes as they stand: "YYYYMMDD  hhmmss", here in Latin-1.
    patch_header(path, qel::qellib::header::kWritten.first, "20261215  02000\xE9");
    k7m::File f(path, options());
    // The wire counts a line feed inside a text as the end of an item.
    EXPECT_EQ(f.header(), (std::vector<std::string>{"Caf\xC3\xA9 model", "first", "second"}));
    EXPECT_EQ(f.geometry_names(), (std::vector<std::string>{"Web fr\xC3\xA4me", "Deck"}));
    EXPECT_EQ(f.time_stamp(), "2026-12-15 / 02-00-0\xC3\xA9");
}

// Waits up to `limit` for child `pid`; its exit status, or -1 when it hangs
// (it is killed then).
int child_status(pid_t pid, std::chrono::seconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(File, AChildForkedDuringACallNeitherHangsNorTouchesTheRunner) {
    ScratchDir dir;
    const auto sample =
        write_sample_result((dir.path() / "t.qel").string(), ProgramKind::Tirpan, 2);
    // The interrupt check is asked inside the file's waits: once armed, its
    // first call says that the other thread waits inside a call.
    std::atomic<bool> armed = false;
    std::promise<void> inside;
    auto signalling = options(5s);
    signalling.check_interrupt = [&] {
        if (armed.exchange(false)) inside.set_value();
    };
    k7m::File f(sample.path, signalling);
    const auto expected = copied(f.array(sample.big_number).values<double>());
    // Another thread waits inside a call, holding the file's lock, while the
    // runner is stopped.
    ::kill(static_cast<pid_t>(f.runner_pid()), SIGSTOP);
    armed = true;
    auto waiting = std::async(std::launch::async, [&] {
        try {
            f.array(sample.big_number);
        } catch (const k7m::RunnerError&) {
        }
    });
    inside.get_future().wait();
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 1;
        try {
            f.program();
        } catch (const k7m::RunnerError&) {
            code = 0;  // refused at once
        }
        f.close();  // must leave the parent's runner alone
        std::_Exit(code);
    }
    EXPECT_EQ(child_status(child, 60s), 0);
    ::kill(static_cast<pid_t>(f.runner_pid()), SIGCONT);
    waiting.get();
    // The parent's runner was not told to exit by the child: a new file works.
    k7m::File again(sample.path, options());
    EXPECT_EQ(copied(again.array(sample.big_number).values<double>()), expected);
}

struct Stop {};

TEST(File, AnInterruptEndsAWaitWithinASecondAndTheRunnerWithIt) {
    ScratchDir dir;
    const auto sample =
        write_sample_result((dir.path() / "t.qel").string(), ProgramKind::Lantor, 1);
    k7m::end_idle_runners();  // idle runners of earlier tests are children too
    // The wait asks the check between slices of waiting; the fourth time, the
    // check says the wait is interrupted. The shortest time between two
    // checks is the slice itself: a loaded machine only adds to each.
    std::vector<std::chrono::steady_clock::time_point> checks;
    k7m::Options stalled{.runner = "/bin/sleep", .library = "100", .timeout = 600s};
    stalled.check_interrupt = [&] {
        checks.push_back(std::chrono::steady_clock::now());
        if (checks.size() == 4) throw Stop{};
    };
    EXPECT_THROW(k7m::File(sample.path, stalled), Stop);
    ASSERT_EQ(checks.size(), 4u);
    std::chrono::steady_clock::duration shortest = 600s;
    for (std::size_t i = 1; i < checks.size(); ++i)
        shortest = std::min(shortest, checks[i] - checks[i - 1]);
    EXPECT_LT(shortest, 1s) << "an interrupt would wait for the end of a slice this long";
    // The stalled "runner" was ended and reaped: no child is left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

std::uint64_t address_space_in_use() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

TEST(File, AMappingTheSystemRefusesIsAResourceErrorThatLaterCallsRecoverFrom) {
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves the address space";
    ScratchDir dir;
    const auto sample = write_sample_result((dir.path() / "t.qel").string(), ProgramKind::Tirpan, 5,
                                            2'000'000);  // 16 MB
    k7m::File f(sample.path, options());
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = address_space_in_use() + 4 * 1024 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    bool refused = false;
    try {
        f.array(sample.big_number);
    } catch (const k7m::ResourceError&) {
        refused = true;
    }
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &before), 0);
    EXPECT_TRUE(refused);
    EXPECT_EQ(copied(f.array(sample.big_number).values<double>()), sample.big_values);
}

}  // namespace
