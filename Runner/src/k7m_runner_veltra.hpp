// The runner that serves the full protocol: it binds the library's entry
// points, owns its named mutex and condition and the current result file.
#pragma once

#include <boost/function.hpp>
#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <boost/uuid/uuid.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "direct_reader.hpp"
#include "handshake.hpp"
#include "k7m_runner.hpp"
#include "library_exports.hpp"
#include "protocol.hpp"
#include "result_file.hpp"

namespace k7m {

class ArraySegment;

// The largest segment the runner keeps mapped while it builds the next one:
// its peak stays within the largest array plus this.
inline constexpr std::uint64_t kRetiredSegmentBytes = std::uint64_t{16} << 20;

// Where one array of a pull of many goes in their block: an offset from the
// block's start, or kNotPlaced (an array the file lacks, with type and count
// 0, or one that has no elements to deliver).
// A range item places `count` elements from element `first`; a whole array
// all of them from 0.
struct Placement {
    reading::DirectoryEntry entry;
    std::int64_t offset = protocol::kNotPlaced;
    std::int64_t first = 0;
    std::int64_t count = 0;
};

class K7M_Runner_veltra : public K7M_Runner {
  public:
    explicit K7M_Runner_veltra(std::string library_path, RunnerStreams streams = {});
    ~K7M_Runner_veltra() override;

    void load() override;
    void run() override;

    const std::string& base_name() const { return base_name_; }

  private:
    // What one run of the command loop owns besides the runner's fields.
    struct Loop {
        NamedLock& lock;
        std::unique_ptr<ArraySegment> segment;
        // The segment before, when it is small, unmapped only once the next
        // reply is out: the freeing of its pages, when its client let go of
        // it, then runs beside the client's work instead of before the reply.
        std::unique_ptr<ArraySegment> retired;
    };
    using ResultFile = reading::ResultFile;
    using PullRequest =
        std::function<void(reading::ArrayBuffer buffer, std::int32_t& type, std::int32_t& count)>;

    void bind_entry_points();
    void check_linked_instance();
    void create_named_objects();
    void dispatch(std::string_view line, Loop& loop);

    void initialize(std::string_view path);
    void call(std::string_view what);
    void send_text_list(std::vector<std::string> (ResultFile::*query)(), Loop& loop);
    void send_qel_numbers(std::string_view name, Loop& loop);
    void send_all_qel_numbers(Loop& loop);
    void pull_array(std::string_view argument, Loop& loop);
    void pull_array_n(std::string_view argument, Loop& loop);
    void array_info(std::string_view argument);
    void array_directory(std::string_view argument, Loop& loop);
    void cut_off_arrays(Loop& loop);
    void pull_arrays_n(std::string_view argument, Loop& loop);
    void place_arrays(const reading::DirectReader& file, std::vector<Placement>& placements,
                      std::uint64_t total, Loop& loop);
    void pull(const PullRequest& request, Loop& loop);
    void new_segment(Loop& loop, std::uint64_t size);
    std::unique_ptr<ArraySegment> named_segment(std::uint64_t size);
    void drop_segment(Loop& loop);
    void remove_unclaimable_segment(Loop& loop);
    void send_items(const std::vector<std::string>& items, Loop& loop);

    // Entry points looked up by name in the library given on the command line.
    // Only get_maxarrs_ is called; the other six are bound, never called, so
    // that start-up proves the library at that path complete: one that lacks
    // an entry point of the opening sequence is refused at once rather than
    // failing on the first INITIALIZE (which calls through the linked imports).
    boost::function<void(const char*)> qelutility_init_;
    boost::function<void()> qellist_init_;
    boost::function<void()> progfind_init_;
    boost::function<std::int32_t()> progfind_main_;
    boost::function<std::int32_t()> program_init_;
    boost::function<void()> femtool_init_;
    boost::function<std::int32_t()> get_maxarrs_;

    // The exports the result file calls: the linked imports (the library
    // bound by name above is checked to be that very instance).
    reading::LibraryExports exports_;
    std::int32_t batch_size_ = protocol::kBatchSize;
    std::string result_file_path_;
    std::unique_ptr<ResultFile> result_file_;
    std::unique_ptr<boost::interprocess::named_mutex> mutex_;
    std::unique_ptr<boost::interprocess::named_condition> condition_;
    boost::uuids::uuid runner_uuid_{};
    std::string base_name_;
    std::string mutex_name_;
    std::string condition_name_;
    boost::uuids::uuid segment_uuid_{};
    std::string segment_name_;
};

}  // namespace k7m
