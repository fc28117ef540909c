// Helpers for the end-to-end runner tests: scratch directories, the shared
// directory of the named objects and reading a runner's lines by hand.
#pragma once

#include <gtest/gtest.h>

#include <boost/interprocess/shared_memory_object.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client_error.hpp"
#include "runner_process.hpp"

namespace k7m::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where this platform's named objects live.
inline const fs::path kSharedDirectory = K7M_SHARED_DIRECTORY;

// A directory of its own, removed with everything in it.
class ScratchDir {
  public:
    ScratchDir() {
        std::random_device seed;
        path_ = fs::temp_directory_path() /
                ("k7m_test_" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    std::string write(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / name, std::ios::binary) << content;
        return (path_ / name).string();
    }

  private:
    fs::path path_;
};

// Names in the shared directory that contain `text`.
inline std::vector<std::string> shared_objects_with(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(kSharedDirectory)) {
        const auto name = entry.path().filename().string();
        if (name.find(text) != std::string::npos) found.push_back(name);
    }
    return found;
}

// The base name of the runner with process id `pid`, from the condition it
// has mapped once its start-up is done; empty if that does not happen in time.
inline std::string runner_base_name(pid_t pid, std::chrono::milliseconds timeout = 10s) {
    const std::string suffix = "_cond";
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    do {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        for (std::string line; std::getline(maps, line);) {
            const auto name = line.find("/K7M_");
            if (name == std::string::npos || !line.ends_with(suffix)) continue;
            return line.substr(name + 1, line.size() - name - 1 - suffix.size());
        }
        std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < give_up);
    return {};
}

// Removes the segments a test left behind on purpose.
class SegmentCleanup {
  public:
    void add(const std::string& name) { names_.push_back(name); }
    ~SegmentCleanup() {
        for (const auto& n : names_) boost::interprocess::shared_memory_object::remove(n.c_str());
    }

  private:
    std::vector<std::string> names_;
};

// The lines a runner writes until its output ends or `count` have come.
inline std::vector<std::string> read_lines(client::RunnerProcess& p, std::size_t count,
                                           std::chrono::milliseconds timeout = 5s) {
    std::vector<std::string> lines;
    while (lines.size() < count) {
        auto line = p.read_line(timeout);
        if (!line) break;
        lines.push_back(*line);
    }
    return lines;
}

// What a runner started with a stand-in library answers to INITIALIZE `file`
// (a stand-in file of 131 arrays) and GET_MAXARRS: the usual answer when the
// library given is the instance it is linked against (`linked` empty);
// otherwise no reply, a non-zero status and two lines naming the file given
// and the one linked.
inline void expect_linked_instance_answer(client::RunnerProcess& p, const std::string& file,
                                          const std::string& given, const std::string& linked,
                                          std::chrono::seconds limit) {
    try {
        p.send_line("INITIALIZE " + file);
        p.send_line("CALL GET_MAXARRS");
        p.send_line("EXIT");
    } catch (const client::RunnerGone&) {
        // A runner that refuses its library may end before its input is written.
        if (linked.empty()) throw;
    }
    const auto out = read_lines(p, 100);
    const auto status = p.wait_exit(limit);
    ASSERT_TRUE(status.has_value());
    if (linked.empty()) {
        EXPECT_EQ(*status, 0);
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(out[3], "131");
        EXPECT_EQ(p.error_output(), "");
    } else {
        EXPECT_NE(*status, 0);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(p.error_output(),
                  "Error in binding Veltra plugin functions: " + given +
                      "\nException: the runner is linked against another copy of the library: " +
                      linked + "\n");
    }
}

}  // namespace k7m::testing
