// The client library's reading of a runner's replies, through the public
// k7m::File: a fake runner (fake_runner.cpp) answers every command with the
// fuzzer's bytes, and the File opens a file and asks every question. Every
// failure must be one of the library's typed errors; what it does hand out
// must hold together: texts are UTF-8, and an array's bytes are its count of
// its type's elements.
//
// A real runner makes its mutex and condition before it names them, and a
// segment before a pull names it; without them the client could not go past
// the reply to INITIALIZE, nor map an array. So the harness makes, before each
// input, the objects that the input's lines name, as that runner would have.
// The seeds (qel_fuzz_seeds replies) answer every question below in order.
#include <sys/mman.h>
#include <unistd.h>

#include <boost/interprocess/shared_memory_object.hpp>
#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <k7m/errors.hpp>
#include <k7m/file.hpp>
#include <k7m/text.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "protocol.hpp"

namespace {

namespace fs = std::filesystem;
namespace bip = boost::interprocess;
namespace protocol = k7m::protocol;

[[noreturn]] void broken(const char* property) {
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

// The replies live in memory, named for the stand-in by this process's
// descriptor: a file on disk rewritten for every input cost a write-back to
// the disk each time (the file system flushes a file truncated and written
// anew when it is closed).
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("qel_fuzz_replies_" + std::to_string(::getpid()));
    fs::path result = dir / "result.qel";
    int replies_fd = ::memfd_create("qel_fuzz_replies", MFD_CLOEXEC);
    fs::path replies = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(replies_fd);
    Scratch() {
        if (replies_fd < 0) broken("no memory file for the replies");
        fs::create_directories(dir);
        std::ofstream(result) << "any file: the fake runner never reads it";
    }
    ~Scratch() {
        ::close(replies_fd);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void hold(const std::uint8_t* data, std::size_t size) const {
        if (::ftruncate(replies_fd, 0) != 0 ||
            ::pwrite(replies_fd, data, size, 0) != static_cast<ssize_t>(size))
            broken("the replies could not be written");
    }
};

// The named objects a runner would have made for the names among the
// replies: a mutex and a condition for a line that is a runner's name, a
// segment of kSegmentBytes for a segment line. Only objects made here are
// removed afterwards (those the client did not remove itself); a name that
// is taken already is left alone.
class RunnerObjects {
  public:
    static constexpr std::size_t kMostObjects = 8;  // bounds the work per input
    static constexpr std::size_t kSegmentBytes = 4096;

    explicit RunnerObjects(std::string_view replies) {
        while (!replies.empty() && made_.size() < kMostObjects) {
            const auto end = replies.find('\n');
            std::string_view line = replies.substr(0, end);
            replies = end == std::string_view::npos ? std::string_view() : replies.substr(end + 1);
            if (line.ends_with('\r')) line.remove_suffix(1);
            if (protocol::is_object_name(line))
                make_runner(std::string(line));
            else if (line.starts_with(protocol::kSegmentPrefix))
                make_segment(std::string(line.substr(protocol::kSegmentPrefix.size())));
        }
    }
    ~RunnerObjects() {
        for (const auto& [name, remove] : made_) remove(name.c_str());
    }
    RunnerObjects(const RunnerObjects&) = delete;
    RunnerObjects& operator=(const RunnerObjects&) = delete;

  private:
    static bip::permissions owner_only() { return bip::permissions(0600); }

    void make_runner(const std::string& base) {
        try {
            const bip::named_mutex mutex(bip::create_only, protocol::mutex_name(base).c_str(),
                                         owner_only());
            made_.push_back({protocol::mutex_name(base), &bip::named_mutex::remove});
            const bip::named_condition condition(
                bip::create_only, protocol::condition_name(base).c_str(), owner_only());
            made_.push_back({protocol::condition_name(base), &bip::named_condition::remove});
        } catch (const bip::interprocess_exception&) {
            // Taken (an earlier line named it too, or another process has it).
        }
    }

    void make_segment(const std::string& name) {
        if (!protocol::is_object_name(name)) return;
        try {
            bip::shared_memory_object segment(bip::create_only, name.c_str(), bip::read_write,
                                              owner_only());
            made_.push_back({name, &bip::shared_memory_object::remove});
            segment.truncate(kSegmentBytes);
        } catch (const bip::interprocess_exception&) {
        }
    }

    struct Made {
        std::string name;
        bool (*remove)(const char*);
    };
    std::vector<Made> made_;
};

void check_texts(const std::vector<std::string>& texts) {
    for (const std::string& t : texts)
        if (k7m::utf8_text(t) != t) broken("a text that is not UTF-8");
}

// Every question a caller may ask, each allowed to fail with a typed error.
template <class Ask>
void ask(Ask&& question) {
    try {
        question();
    } catch (const k7m::Error&) {
    }
}

void ask_everything(k7m::File& file) {
    ask([&] { check_texts({file.program(), file.time_stamp()}); });
    ask([&] { file.highest_qel_number(); });
    ask([&] { check_texts(file.header()); });
    ask([&] { check_texts(file.geometry_names()); });
    ask([&] { check_texts(file.result_names()); });
    ask([&] { check_texts(file.array_names()); });
    ask([&] { file.qel_numbers("MSTRU"); });
    ask([&] { file.info(1); });
    ask([&] {
        const k7m::Array a = file.array(1);
        if (a.bytes().size() != a.size() * k7m::element_size(a.type()))
            broken("an array's bytes are not its count of elements");
    });
    ask([&] { file.array("TNPRES", 0); });
    ask([&] { file.close(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    scratch.hold(data, size);
    const RunnerObjects objects(std::string_view(reinterpret_cast<const char*>(data), size));
    k7m::Options options;
    options.runner = QEL_FAKE_RUNNER;
    options.library = scratch.replies;
    options.timeout = std::chrono::milliseconds(2000);
    options.reuse_runner = false;
    try {
        k7m::File file(scratch.result, options);
        ask_everything(file);
    } catch (const k7m::Error&) {
    }
    return 0;
}
