// A result file written by the builder and opened the way the library opens
// it: INIQEL on unit 11, the booking list from the file's array table, INIDMS
// in a work array, with the data manager's messages on scratch unit 12.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixed_text.hpp"
#include "qellib.hpp"
#include "recall.hpp"
#include "result_file_builder.hpp"
#include "tev.hpp"
#include "units.hpp"

namespace qel::recall::testing {

inline constexpr int kQelUnit = 11;
inline constexpr int kPrintUnit = 12;
inline constexpr std::int64_t kWords = 4'000'000;

class RecallFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("recall_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        qel::platform::unit_open_scratch(kPrintUnit);
        iwa_ = block_.view();
    }
    void TearDown() override {
        int ierr = 0;
        qel::qellib::QELCLS(kQelUnit, ierr);
        qel::platform::unit_close(kPrintUnit);
        std::filesystem::remove_all(dir_);
    }

    std::string path() const { return (dir_ / "result.qel").string(); }

    // The booking list the library builds: slots 11 ... N-3 from the table
    // entries after the first ten, skipping the book-keeping arrays at 11-13
    // when they lead the table.
    static std::string booking_list(const qel::testing::ResultFileBuilder& b, bool book_front) {
        const auto names = b.table_names();
        const int n = static_cast<int>(names.size()) - 3;
        std::string list(static_cast<std::size_t>(std::max(n, 0)) * 8, ' ');
        for (int k = 11; k <= n; ++k) {
            const std::string& name = names[static_cast<std::size_t>(k - 1) + (book_front ? 3 : 0)];
            qel::text::put(std::span<char>(list).subspan(static_cast<std::size_t>(k - 1) * 8, 8),
                           name);
        }
        return list;
    }

    // Writes the file, opens it and the data manager; returns INIDMS's status.
    int open(const qel::testing::ResultFileBuilder& b, bool book_front = false) {
        b.write(path());
        int status = 0;
        qel::recall::INIQEL("OLD", path(), 1, kQelUnit, kPrintUnit, kPrintUnit, status);
        EXPECT_EQ(status, 0) << messages();
        const std::string list = booking_list(b, book_front);
        qel::recall::INIDMS(iwa_, static_cast<std::int32_t>(kWords), list,
                            static_cast<int>(list.size() / 8), 8, kQelUnit, kPrintUnit, status);
        return status;
    }

    std::string messages() const { return qel::platform::unit_contents(kPrintUnit); }

    // Address of the named array's storage (0 when not booked), without any report.
    std::int32_t address(std::string_view name) const {
        return qel::tev::DMSINF(iwa_, name, 3, static_cast<std::int32_t>(name.size()));
    }
    std::int32_t pointer(std::string_view name) {
        std::int32_t status = 0;
        const std::int32_t p = qel::tev::ARGTIP(iwa_, name, kPrintUnit, status);
        EXPECT_EQ(status, 0) << name;
        return p;
    }

    std::filesystem::path dir_;
    qel::tev::WorkBlock block_{kWords};
    qel::tev::WorkArray iwa_;
};

}  // namespace qel::recall::testing
