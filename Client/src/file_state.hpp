// What a File holds: the conversation with its runner behind a lock, the
// answers kept once asked, and the rules every client shares: which path the
// runner is given, what is not a QEL file, what a failed call leaves behind.
//
// After a reply came late or broke the protocol, the replies that follow can
// no longer be matched to their commands: the failure is kept and every later
// call fails the same way. A process forked from the owner shares the
// runner's pipes but not the conversation (and maybe a lock held by a thread
// it does not have): it may neither talk to the runner nor end it.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"
#include "k7m/file.hpp"
#include "runner_end.hpp"
#include "runner_program.hpp"

namespace k7m::client {
class Session;
}

namespace k7m::detail {

// The entry of `number` in a directory sorted by QEL number; null when absent.
const ArrayInfo* directory_entry(const std::vector<DirectoryEntry>& entries, std::int32_t number);

// The runner transport.
class FileState final : public Backend {
  public:
    FileState(const std::filesystem::path& path, Options options);
    ~FileState() override;
    FileState(const FileState&) = delete;
    FileState& operator=(const FileState&) = delete;

    const std::filesystem::path& path() const noexcept override { return path_; }
    std::string program() override;
    std::string time_stamp() override;
    std::int32_t highest_qel_number() override;
    std::vector<std::string> texts(std::string_view word) override;
    std::vector<std::int32_t> qel_numbers(std::string_view name) override;
    std::vector<NamedQelNumbers> all_qel_numbers() override;
    std::optional<ArrayInfo> info(std::int32_t number) override;
    Array array(std::int32_t number) override;
    Array array(std::string_view name, std::size_t step) override;
    std::vector<DirectoryEntry> directory() override;
    std::vector<Array> arrays(std::span<const std::int32_t> numbers) override;
    std::vector<Array> ranges(std::span<const ArrayRange> ranges) override;
    DataRange data_range(std::int32_t number) override;
    std::endian byte_order() override;
    std::vector<std::string> library_lines() const override;
    Damage damage() override;
    long long runner_pid() const noexcept override { return runner_pid_; }
    Transport transport() const noexcept override { return Transport::runner; }

    int close() override;
    bool closed() const override;

  private:
    template <class Work>
    auto guarded(Work&& work);
    void check_owner() const;
    bool open_with(std::unique_ptr<client::Session> session, bool idle);
    void open_file(client::Session& session);
    std::string called(client::Session& session, std::string_view what);
    const std::vector<std::string>& listed(client::Session& session, std::string_view word);
    const std::vector<std::int32_t>& numbers_of(client::Session& session, std::string_view name);
    Array pulled(client::Session& session, std::int32_t number);
    Array not_pulled(client::Session& session, std::int32_t number);
    const std::vector<DirectoryEntry>& directory_of(client::Session& session);
    std::vector<Array> arrays_of(client::Session& session, std::span<const std::int32_t> numbers);
    std::vector<Array> ranges_of(client::Session& session, std::span<const ArrayRange> ranges);
    // The range of a whole array pulled alone, sharing its mapping.
    static Array part_of(const Array& whole, const ArrayRange& range);
    const ArrayInfo& readable_info(client::Session& session, std::int32_t number);
    void pull_together(client::Session& session, const std::vector<std::string>& items,
                       const std::vector<std::size_t>& places, std::span<const ArrayRange> ranges,
                       std::vector<Array>& into);
    void keep_library_lines();

    std::filesystem::path path_;
    Options options_;
    ProcessId owner_;
    long long runner_pid_ = -1;
    mutable std::mutex mutex_;
    std::unique_ptr<client::Session> session_;
    std::exception_ptr broken_;         // the failure that ended the conversation
    bool interrupted_ = false;          // an interrupt ended it: the runner is stopped at once
    bool reuse_ = false;                // the runner came from, and goes back to, the pool
    std::atomic<bool> closed_ = false;  // read without the lock: asking never waits
    std::optional<int> exit_status_;
    std::vector<std::string> library_lines_;  // kept when the session goes

    // Answers kept once asked: the file does not change under a runner.
    std::map<std::string, std::string, std::less<>> calls_;
    std::int32_t highest_ = 0;
    std::map<std::string, std::vector<std::string>, std::less<>> lists_;
    std::map<std::string, std::vector<std::int32_t>, std::less<>> numbers_;
    std::optional<std::vector<NamedQelNumbers>> all_numbers_;
    std::optional<std::vector<DirectoryEntry>> directory_;  // by rising QEL number
    std::optional<std::vector<std::int32_t>> cut_off_;      // arrays beyond the file's end
};

}  // namespace k7m::detail
