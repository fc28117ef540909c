// The C++ side of the Python pull benchmark, driven by bench_pull.py:
//   bench_python_baseline write PATH
//       writes a result file whose array 1 holds 256 MiB of doubles;
//   bench_python_baseline write-many PATH N
//       writes a result file of N arrays of 6 doubles each (QEL numbers 1 ... N);
//   bench_python_baseline serve RUNNER LIBRARY PATH
//       opens PATH through a runner and answers, one line per command read,
//       the seconds a pull of array 1 took:
//       "view"  pull and map the segment read-only, the array used in place;
//       "touch" the same, then one read per 4 KiB page of the array;
//       "copy"  the client library's own pull, which copies into a vector.
// The segment's name is removed and the array released inside the timed part,
// as on the Python side.
#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "protocol.hpp"
#include "qel_writer.hpp"
#include "segment_pulls.hpp"
#include "session.hpp"

namespace {

namespace bip = boost::interprocess;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kCount = 32 * 1024 * 1024;  // doubles: 256 MiB

void write_file(const std::string& path) {
    std::vector<double> values(kCount);
    for (std::int32_t i = 0; i < kCount; ++i) values[i] = 0.5 * i;
    qel::testing::QelFileBuilder(4).add_doubles(1, values).write(path);
}

void write_many(const std::string& path, int arrays) {
    qel::testing::QelFileBuilder builder(arrays);
    for (int n = 1; n <= arrays; ++n) {
        const std::vector<double> values{n + 0.0, n + 0.1, n + 0.2, n + 0.3, n + 0.4, n + 0.5};
        builder.add_doubles(n, values);
    }
    builder.write(path);
}

// Pulls array 1 and maps it in place; with `touch`, reads one double per page.
double view_once(k7m::client::Session& session, bool touch) {
    const auto reply = session.pull_reply(k7m::protocol::command(k7m::protocol::kPullArrayN, 1));
    if (!reply || reply->count != kCount) throw std::runtime_error("the pull did not deliver");
    const bip::shared_memory_object object(bip::open_only, reply->segment.c_str(), bip::read_only);
    const bip::mapped_region region(object, bip::read_only);
    bip::shared_memory_object::remove(reply->segment.c_str());
    const auto* values = reinterpret_cast<const double*>(
        static_cast<const char*>(region.get_address()) + reply->handle);
    double sum = values[kCount - 1];
    if (touch)
        for (std::int32_t i = 0; i < kCount; i += 512) sum += values[i];
    return sum;
}

int serve(const std::string& runner, const std::string& library, const std::string& path) {
    k7m::client::Session session(runner, library);
    session.initialize(path);
    volatile double sink = 0;
    for (std::string command; std::getline(std::cin, command);) {
        const auto start = Clock::now();
        if (command == "view" || command == "touch") {
            sink = sink + view_once(session, command == "touch");
        } else if (command == "copy") {
            const auto array = k7m::testing::pull_n(session, 1);
            if (!array || array->reply.count != kCount)
                throw std::runtime_error("the pull did not deliver");
            sink = sink + static_cast<double>(array->bytes.size());
        } else {
            throw std::runtime_error("unknown command " + command);
        }
        const std::chrono::duration<double> took = Clock::now() - start;
        std::cout << took.count() << std::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 2 && args[0] == "write") {
            write_file(args[1]);
            return 0;
        }
        if (args.size() == 3 && args[0] == "write-many") {
            write_many(args[1], std::stoi(args[2]));
            return 0;
        }
        if (args.size() == 4 && args[0] == "serve") return serve(args[1], args[2], args[3]);
        std::cerr << "usage: bench_python_baseline write PATH | write-many PATH N | serve RUNNER "
                     "LIBRARY PATH\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "bench_python_baseline: " << e.what() << '\n';
        return 1;
    }
}
