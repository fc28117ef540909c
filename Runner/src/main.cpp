// k7m_runner LIBRARY: serves the line protocol for one client on standard
// input and output, reading result files through LIBRARY.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>

#include "k7m_runner_veltra.hpp"
#include "stop_serving.hpp"

namespace {

constexpr int kWrongArgumentCount = -1;
constexpr int kFailure = 1;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cout << "k7m_runner has not gotten precisely one argument" << std::endl;
        return kWrongArgumentCount;
    }
#ifdef SIGPIPE
    // A client that goes away must not kill the runner before its tear-down:
    // writes then fail quietly and the end of input ends the loop.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    std::string library_path;
    try {
        library_path = std::filesystem::canonical(argv[1]).generic_string();
    } catch (const std::exception&) {
        return kFailure;
    }
    std::unique_ptr<k7m::K7M_Runner_veltra> runner;
    try {
        runner = std::make_unique<k7m::K7M_Runner_veltra>(library_path);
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
    return status;
}
