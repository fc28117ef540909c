// k7m_runner LIBRARY: serves the line protocol for one client on standard
// input and output, reading result files through LIBRARY.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "k7m_runner_veltra.hpp"
#include "output_reader.hpp"
#include "stop_serving.hpp"
#include "stop_signals.hpp"

namespace {

constexpr int kWrongArgumentCount = -1;
constexpr int kFailure = 1;
// A runner stopped by a signal ends as shells report a process the signal ended.
constexpr int kSignalStatusBase = 128;

// The library path made canonical, in generic form. Only a relative path needs
// the current directory, which may have been removed under the runner.
std::optional<std::string> canonical_library_path(const char* argument) {
    namespace fs = std::filesystem;
    fs::path given(argument);
    std::error_code ec;
    if (given.is_relative()) {
        const fs::path base = fs::current_path(ec);
        if (ec) {
            std::cerr << "Error in K7M runner, no current directory to resolve " << argument << ": "
                      << ec.message() << std::endl;
            return std::nullopt;
        }
        given = base / given;
    }
    const fs::path canonical = fs::canonical(given, ec);
    if (ec) return std::nullopt;
    return canonical.generic_string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cout << "k7m_runner has not gotten precisely one argument" << std::endl;
        return kWrongArgumentCount;
    }
    k7m::catch_stop_signals();
#ifdef SIGPIPE
    // A client that goes away must not kill the runner before its tear-down:
    // writes then fail, which ends the loop.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const std::optional<std::string> library_path = canonical_library_path(argv[1]);
    if (!library_path) return kFailure;
    std::unique_ptr<k7m::K7M_Runner_veltra> runner;
    try {
        runner = std::make_unique<k7m::K7M_Runner_veltra>(
            *library_path, k7m::RunnerStreams{.reader_gone = k7m::standard_output_reader_gone});
    } catch (const std::exception&) {
        return kFailure;  // the message, if any, is written already
    }
    int status = 0;
    try {
        runner->run();
    } catch (const std::exception& e) {
        if (*e.what() != '\0') std::cerr << "Exception: " << e.what() << std::endl;
        status = kFailure;
    }
    runner.reset();  // tear-down: result file, named objects, library
    if (const int signal = k7m::stop_signal(); signal != 0) return kSignalStatusBase + signal;
    return status;
}
