// Sets of module states: what a thread connects inside an installed set stays
// in that set (not the process's, not another thread's), scopes nest, a set
// carried to another thread brings its files along, and a test's injected
// read fault reaches reads in any set.
#include "module_states.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "record_file.hpp"

namespace qel::platform {
namespace {

class ModuleStatesTest : public ::testing::Test {
  protected:
    std::string file(const std::string& name) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("qel_states_" + std::to_string(::getpid()) + "_" + name);
        std::ofstream(path, std::ios::binary) << std::string(2 * kRecordBytes, 'x');
        made_.push_back(path);
        return path.string();
    }
    void TearDown() override {
        testing::fail_record_read(0, 0);
        disconnect_unit(kUnit);
        for (const auto& path : made_) std::filesystem::remove(path);
    }
    static constexpr int kUnit = 7;

  private:
    std::vector<std::filesystem::path> made_;
};

TEST_F(ModuleStatesTest, ASetKeepsItsOwnConnectionsOnWhateverThreadItIsInstalled) {
    const std::string process_file = file("process");
    const std::string set_file = file("set");
    ASSERT_EQ(connect_unit(kUnit, process_file, OpenStatus::Old), 0);
    RecordFile* process_connection = connected_unit(kUnit);

    ModuleStates set;
    RecordFile* set_connection = nullptr;
    std::thread([&] {
        const UseModuleStates use(set);
        EXPECT_EQ(installed_module_states(), &set);
        EXPECT_EQ(connected_unit(kUnit), nullptr);  // not the process's
        ASSERT_EQ(connect_unit(kUnit, set_file, OpenStatus::Old), 0);
        set_connection = connected_unit(kUnit);
        {
            ModuleStates inner;
            const UseModuleStates nested(inner);
            EXPECT_EQ(connected_unit(kUnit), nullptr);
        }
        EXPECT_EQ(connected_unit(kUnit), set_connection);  // back to the outer set
    }).join();

    // The thread has ended; its set's file is still open, in the set.
    EXPECT_EQ(installed_module_states(), nullptr);
    EXPECT_EQ(connected_unit(kUnit), process_connection);
    {
        const UseModuleStates use(set);
        ASSERT_NE(connected_unit(kUnit), nullptr);
        EXPECT_EQ(connected_unit(kUnit), set_connection);
        EXPECT_EQ(disconnect_unit(kUnit), 0);
    }
    EXPECT_EQ(connected_unit(kUnit), process_connection);
}

TEST_F(ModuleStatesTest, AnInjectedFaultReachesAReadInAnySet) {
    const std::string path = file("fault");
    testing::fail_record_read(2, EIO);
    std::thread([&] {
        ModuleStates set;
        const UseModuleStates use(set);
        ASSERT_EQ(connect_unit(kUnit, path, OpenStatus::Old), 0);
        std::vector<std::byte> back(2 * kRecordBytes);
        std::int64_t done = 0;
        EXPECT_EQ(connected_unit(kUnit)->read(1, back, done), EIO);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(connected_unit(kUnit)->read(1, back, done), 0);  // it fires once
        disconnect_unit(kUnit);
    }).join();
}

}  // namespace
}  // namespace qel::platform
