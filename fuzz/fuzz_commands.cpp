// The runner's command loop on arbitrary command lines, in-process against the
// real library. The first input byte picks the result file opened before the
// lines run; INITIALIZE may name any of the prepared files by its short name
// ("0", "1", ...) or anything else in their directory. One runner serves every
// input, so state carried from one input to the next is exercised too. Every
// pull's reply must name a segment that holds the array it announces.
//
// The result files come from the directory named by QEL_FUZZ_FILES (the seed
// generator's output); they are copied into a directory of this process.
#include <unistd.h>

#include <algorithm>
#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "k7m_runner_veltra.hpp"
#include "protocol.hpp"
#include "qelutility_mod.h"
#include "stop_serving.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxFiles = 40;
using k7m::protocol::kSegmentPrefix;

struct Harness {
    fs::path directory;
    std::size_t files = 0;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    std::unique_ptr<k7m::K7M_Runner_veltra> runner;
};

// Never destroyed by itself: the runner must go (finalising the library and
// removing its named mutex and condition) before the library's own statics,
// which are made during the first input, so tear_down is registered after it.
Harness& harness_state() {
    static Harness* h = new Harness;
    return *h;
}

void tear_down() {
    Harness& h = harness_state();
    h.runner.reset();
    std::error_code ec;
    fs::remove_all(h.directory, ec);
}

// Copies the regular files of `source` to `target` as "0", "1", ...
std::size_t copy_result_files(const fs::path& source, const fs::path& target) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.is_regular_file()) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    if (found.size() > kMaxFiles) found.resize(kMaxFiles);
    for (std::size_t i = 0; i < found.size(); ++i)
        fs::copy_file(found[i], target / std::to_string(i));
    return found.size();
}

Harness& harness() {
    Harness& h = harness_state();
    if (h.runner) return h;
    const char* files = std::getenv("QEL_FUZZ_FILES");
    if (files == nullptr || !fs::is_directory(files)) {
        std::fprintf(stderr, "QEL_FUZZ_FILES must name a directory of result files\n");
        std::abort();
    }
    h.directory = fs::temp_directory_path() / ("qel_fuzz_commands_" + std::to_string(::getpid()));
    fs::create_directories(h.directory);
    h.files = copy_result_files(files, h.directory);
    h.runner = std::make_unique<k7m::K7M_Runner_veltra>(QEL_FUZZ_LIBRARY,
                                                        k7m::RunnerStreams{h.in, h.out, h.err});
    return h;
}

// The input's lines with every INITIALIZE path put inside the harness's
// directory: a path with a slash is dropped, so that no input reaches devices,
// pipes or other files of the machine.
std::string confine_paths(std::string_view text, const fs::path& directory) {
    std::string lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.substr(0, 11) == "INITIALIZE ") {
            const std::string_view path = line.substr(11);
            if (path.find('/') != std::string_view::npos) continue;
            lines += "INITIALIZE " + (directory / std::string(path)).string() + "\n";
            continue;
        }
        lines.append(line);
        lines += '\n';
    }
    return lines;
}

[[noreturn]] void broken(const char* property, const std::string& detail) {
    std::fprintf(stderr, "property broken: %s (%s)\n", property, detail.c_str());
    std::abort();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Where a pulled array lies: from `offset`, `count` elements of `type`.
struct Placed {
    std::int32_t type = 0;
    std::int64_t count = 0;
    std::int64_t offset = -1;
};

// The arrays a pull reply with its segment line at `i` announces: one pull
// ("3", "type count", segment, "ARHANDLE: offset") or a pull of many
// ("3", segment, then "number type count offset" lines; offset -1: not placed).
std::vector<Placed> announced(const std::vector<std::string>& lines, std::size_t i) {
    std::vector<Placed> arrays;
    if (i + 1 < lines.size() && lines[i + 1].rfind(k7m::protocol::kHandlePrefix, 0) == 0) {
        Placed p;
        std::istringstream(lines[i - 1]) >> p.type >> p.count;
        std::istringstream(lines[i + 1].substr(k7m::protocol::kHandlePrefix.size())) >> p.offset;
        arrays.push_back(p);
        return arrays;
    }
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
        std::istringstream item(lines[j]);
        std::int64_t number = 0;
        Placed p;
        std::string rest;
        if (!(item >> number >> p.type >> p.count >> p.offset) || (item >> rest)) break;
        if (p.offset != k7m::protocol::kNotPlaced) arrays.push_back(p);
    }
    return arrays;
}

// Every array a pull reply announces must lie inside the segment it names.
// Segments stay for the client in the real protocol; here nobody maps them,
// so they go.
void check_and_remove_segments(const std::string& replies) {
    namespace bip = boost::interprocess;
    const std::vector<std::string> lines = lines_of(replies);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].rfind(kSegmentPrefix, 0) != 0) continue;
        const std::string name = lines[i].substr(kSegmentPrefix.size());
        bip::offset_t size = 0;
        try {
            const bip::shared_memory_object segment(bip::open_only, name.c_str(), bip::read_only);
            if (!segment.get_size(size)) broken("a segment without a size", lines[i]);
        } catch (const bip::interprocess_exception&) {
            broken("a pull names a segment that is not there", lines[i]);
        }
        for (const Placed& p : announced(lines, i)) {
            const std::int64_t element = qel_pulled_element_bytes(p.type);
            if (element <= 0 || p.count < 0 || p.offset < 0 || size < p.offset + p.count * element)
                broken("a pulled array does not fit its segment", lines[i]);
        }
    }
    std::size_t at = 0;
    while ((at = replies.find(kSegmentPrefix, at)) != std::string::npos) {
        at += kSegmentPrefix.size();
        const std::string name = replies.substr(at, replies.find('\n', at) - at);
        bip::shared_memory_object::remove(name.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Harness& h = harness();
    if (h.files == 0) return 0;
    const std::string first = (h.directory / std::to_string(data[0] % h.files)).string();
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    h.in.clear();
    h.in.str("INITIALIZE " + first + "\n" + confine_paths(text, h.directory));
    h.out.str({});
    h.err.str({});
    try {
        h.runner->run();
    } catch (const boost::interprocess::interprocess_exception&) {
        // A segment that cannot be made: the program reports it and ends, the
        // harness goes on. Any other exception is a finding.
    } catch (const k7m::SilentStop&) {
    }
    check_and_remove_segments(h.out.str());
    static const bool registered = std::atexit(tear_down) == 0;
    (void)registered;
    return 0;
}
