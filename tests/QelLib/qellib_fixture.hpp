// Common ground for the file-library tests: a fresh library with its messages
// on a scratch unit, a private temporary directory, and file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qellib_internal.hpp"
#include "record_file.hpp"
#include "units.hpp"

namespace qel::qellib::testing {

inline constexpr int kMessageUnit = 20;

// Whether `text` has the shape of `pattern`: 'd' stands for a digit, every
// other character for itself.
inline bool fits(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool ok =
            pattern[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == pattern[i];
        if (!ok) return false;
    }
    return true;
}

// The line with its first message date ("YY-MM-DD HH:MM:SS") replaced by "<DATE>".
inline std::string mask_date(std::string line) {
    constexpr std::string_view kDate = "dd-dd-dd dd:dd:dd";
    for (std::size_t i = 0; i + kDate.size() <= line.size(); ++i) {
        if (fits(std::string_view(line).substr(i, kDate.size()), kDate)) {
            return line.replace(i, kDate.size(), "<DATE>");
        }
    }
    return line;
}

class QelLibTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const Slot& slot : state().slots) {
            if (slot.unit != 0) platform::disconnect_unit(std::abs(slot.unit));
        }
        state() = LibraryState{};
        platform::testing::fail_record_read(0, 0);
        ASSERT_EQ(platform::unit_open_scratch(kMessageUnit), 0);
        QELINI(kMessageUnit);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ =
            std::filesystem::temp_directory_path() / ("qellib_" + std::to_string(::getpid()) + "_" +
                                                      info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }

    void TearDown() override {
        for (const Slot& slot : state().slots) {
            if (slot.unit != 0) platform::disconnect_unit(std::abs(slot.unit));
        }
        platform::unit_close(kMessageUnit);
        std::filesystem::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // The lines written to the message unit so far (dates replaced by "<DATE>"),
    // and forgets them.
    std::vector<std::string> take_lines() {
        const std::string all = platform::unit_contents(kMessageUnit);
        const std::string fresh = all.substr(seen_);
        seen_ = all.size();
        std::vector<std::string> lines;
        std::istringstream in(fresh);
        for (std::string line; std::getline(in, line);) lines.push_back(mask_date(line));
        return lines;
    }

    // The same lines without their trailing blanks.
    std::vector<std::string> take_trimmed() {
        std::vector<std::string> lines = take_lines();
        for (std::string& l : lines) l.erase(l.find_last_not_of(' ') + 1);
        return lines;
    }

    static std::vector<char> file_bytes(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }

    static std::string header_text(const std::string& p, int first, int last) {
        const std::vector<char> bytes = file_bytes(p);
        return std::string(bytes.begin() + first - 1, bytes.begin() + last);
    }

    // Opens `p` on `unit` and returns ierr.
    static int open_old(int unit, const std::string& p) {
        std::string name = p;
        int ierr = 0;
        QELOLD(unit, name, ierr);
        return ierr;
    }

    static int close(int unit) {
        int ierr = 0;
        QELCLS(unit, ierr);
        return ierr;
    }

    std::filesystem::path dir_;
    std::size_t seen_ = 0;
};

}  // namespace qel::qellib::testing
