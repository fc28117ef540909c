// A small work array with guard words behind it, and a capture of the lines
// written to a print unit.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixed_text.hpp"
#include "tev.hpp"
#include "units.hpp"

namespace qel::tev::testing {

inline constexpr int kUnit = 12;
inline constexpr std::int32_t kGuard = 0x5A5A5A5A;
inline constexpr std::int64_t kGuardWords = 16;

// `words` usable words, 8-byte aligned, followed by guard words that no
// operation may touch.
class SmallWorkArray {
  public:
    explicit SmallWorkArray(std::int64_t words)
        : storage_(static_cast<std::size_t>((words + kGuardWords + 1) / 2), 0) {
        iwa_ = {reinterpret_cast<std::int32_t*>(storage_.data()), words};
        for (std::int64_t i = 0; i < kGuardWords; ++i) iwa_.words[words + i] = kGuard;
    }
    WorkArray iwa() const { return iwa_; }
    std::int32_t& operator[](std::int64_t k) const { return iwa_[k]; }
    bool guards_intact() const {
        for (std::int64_t i = 0; i < kGuardWords; ++i) {
            if (iwa_.words[iwa_.size + i] != kGuard) return false;
        }
        return true;
    }
    std::int32_t error_count() const { return iwa_[3]; }

  private:
    std::vector<std::int64_t> storage_;
    WorkArray iwa_;
};

// Opens a scratch unit for the test and gives back what was written, as lines.
class Capture {
  public:
    explicit Capture(int unit = kUnit) : unit_(unit) { platform::unit_open_scratch(unit_); }
    ~Capture() { platform::unit_close(unit_); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        const std::string text = platform::unit_contents(unit_);
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            out.push_back(text.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return out;
    }
    std::string text() const { return platform::unit_contents(unit_); }
    // Forgets what was written so far.
    void reset() { platform::unit_open_scratch(unit_); }

  private:
    int unit_;
};

using Lines = std::vector<std::string>;

}  // namespace qel::tev::testing
