// The direct reader opens files on several threads at once, each opening in
// file-library states of its own: two openings are inside the file library
// together (they meet there, so neither waits for the other to finish), the
// process's own open files are not touched, and a reader opened on a thread
// that has ended reads on any other.
#include "direct_reader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "file_library_states.hpp"
#include "qel_writer.hpp"
#include "qellib.hpp"
#include "qellist.hpp"
#include "record_file.hpp"

namespace k7m::reading::testing {
namespace {

namespace fs = std::filesystem;
namespace platform = qel::platform;

class DirectReaderThreads : public ::testing::Test {
  protected:
    // A file of `arrays` arrays of doubles, array n holding n, n + 1, ...
    std::string file(const std::string& name, int arrays) {
        const fs::path path =
            fs::temp_directory_path() / ("qel_reader_" + std::to_string(::getpid()) + "_" + name);
        qel::testing::QelFileBuilder builder(64);
        for (int n = 1; n <= arrays; ++n) builder.add_doubles(n, values_of(n));
        builder.write(path.string());
        made_.push_back(path);
        return path.string();
    }
    static std::vector<double> values_of(int number) {
        std::vector<double> v(static_cast<std::size_t>(number) * 10);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = number + static_cast<double>(i);
        return v;
    }
    static bool reads_every_array(const DirectReader& reader, int arrays) {
        if (!reader.opened() || reader.entries().size() != static_cast<std::size_t>(arrays))
            return false;
        for (const DirectoryEntry& e : reader.entries()) {
            std::vector<double> got(static_cast<std::size_t>(e.count));
            if (!reader.read(e, std::as_writable_bytes(std::span(got)))) return false;
            if (got != values_of(e.number)) return false;
        }
        return true;
    }
    void TearDown() override {
        platform::testing::on_connect_unit(nullptr);
        for (const auto& path : made_) fs::remove(path);
    }

  private:
    std::vector<fs::path> made_;
};

// Where two openings meet: each connection of a unit waits here until the
// other opening has come too. An opening that held the file library alone
// would keep the other out, and the wait would end without a meeting.
struct Meeting {
    std::mutex lock;
    std::condition_variable changed;
    int arrived = 0;
    int inside = 0;
    bool met = false;  // both were inside at once
};
Meeting meeting;

void meet_the_other_opening() {
    std::unique_lock lock(meeting.lock);
    ++meeting.arrived;
    if (++meeting.inside == 2) {
        meeting.met = true;
        meeting.changed.notify_all();
    }
    // Only the failure waits this long; a meeting ends it at once.
    meeting.changed.wait_for(lock, std::chrono::seconds(60), [] { return meeting.met; });
    --meeting.inside;
}

TEST_F(DirectReaderThreads, TwoOpeningsAreInsideTheFileLibraryAtOnce) {
    const std::string paths[2] = {file("a.qel", 3), file("b.qel", 5)};
    {
        const std::lock_guard lock(meeting.lock);
        meeting.arrived = meeting.inside = 0;
        meeting.met = false;
    }
    platform::testing::on_connect_unit(&meet_the_other_opening);
    std::unique_ptr<DirectReader> readers[2];
    std::thread first([&] { readers[0] = std::make_unique<DirectReader>(paths[0]); });
    std::thread second([&] { readers[1] = std::make_unique<DirectReader>(paths[1]); });
    first.join();
    second.join();
    platform::testing::on_connect_unit(nullptr);
    EXPECT_TRUE(meeting.met) << "one opening waited for the other to finish";
    EXPECT_EQ(meeting.arrived, 2);
    EXPECT_TRUE(reads_every_array(*readers[0], 3));
    EXPECT_TRUE(reads_every_array(*readers[1], 5));
}

TEST_F(DirectReaderThreads, OpeningLeavesTheProcessFilesAloneAndReadsOnAnyThread) {
    // The process's own file library has a file open on the unit the
    // readers use.
    const std::string held = file("held.qel", 2);
    const std::string path = file("read.qel", 6);
    std::string name = held;
    int ierr = 0;
    qel::qellib::QELOLD(11, name, ierr);
    ASSERT_EQ(ierr, 0);

    std::unique_ptr<DirectReader> reader;
    std::thread([&] { reader = std::make_unique<DirectReader>(path); }).join();
    ASSERT_TRUE(reader->opened());
    bool read[2] = {false, false};
    std::thread one([&] { read[0] = reads_every_array(*reader, 6); });
    std::thread two([&] { read[1] = reads_every_array(*reader, 6); });
    one.join();
    two.join();
    EXPECT_TRUE(read[0]);
    EXPECT_TRUE(read[1]);

    std::int32_t highest = 0;
    int status = 0;
    qel::qellist::GET_ARRAYBOUND(11, highest, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(highest, 2);  // the held file's, not the reader's
    qel::qellib::QELCLS(11, ierr);
    EXPECT_EQ(ierr, 0);
}

// An opening cut short by an exception may leave a unit connected: its
// states are not lent again.
TEST_F(DirectReaderThreads, StatesLeftByAnExceptionAreNotLentAgain) {
    const std::string path = file("left.qel", 1);
    EXPECT_THROW(
        {
            const LentFileLibraryStates lent;
            ASSERT_EQ(platform::connect_unit(11, path, platform::OpenStatus::Old), 0);
            throw std::runtime_error("cut short");
        },
        std::runtime_error);
    const LentFileLibraryStates lent;
    EXPECT_EQ(platform::connected_unit(11), nullptr);
}

}  // namespace
}  // namespace k7m::reading::testing
