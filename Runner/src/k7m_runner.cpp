/*
 * Loads the library at construction and answers a small command loop on the given streams. The
 * constructor probes the file before loading it, so run() starts only with a library in place;
 * either failure goes to the error stream and ends in StartupFailure.
 */
#include "k7m_runner.hpp"

#include "command_line.hpp"
#include "protocol.hpp"
#include "readable_file.hpp"
#include "reply.hpp"
#include "stop_serving.hpp"

namespace k7m {

K7M_Runner::K7M_Runner(std::string library_path, RunnerStreams streams) : streams_(streams) {
    if (!protocol::opens_for_reading(library_path)) {
        streams_.err << "Error in K7M runner, file not found: " << library_path << std::endl;
        throw StartupFailure();
    }
    library_path_ = std::move(library_path);
    // Virtual dispatch inside a constructor does not reach an override, so a derived class must
    // run its own load() afterwards.
    K7M_Runner::load();
}

K7M_Runner::~K7M_Runner() = default;

void K7M_Runner::load() {
    try {
        library_ = std::make_unique<boost::dll::shared_library>(library_path_);
    } catch (const std::exception&) {
        streams_.err << "Error in loading K7M plugin: " << library_path_ << std::endl;
        throw StartupFailure();
    }
}

void K7M_Runner::run() {
    std::string line;
    // End of input stops the loop just as EXIT does.
    while (std::getline(streams_.in, line)) {
        const auto text = without_carriage_return(line);
        if (text == protocol::kExit) break;
        const auto command = split_command(text);
        if (command.word == protocol::kCall) {
            reply(streams_.out, protocol::kDone);
            streams_.err << "Unknown CALL argument: " << command.argument << std::endl;
        } else {
            reply(streams_.out, protocol::kNothing);
        }
    }
}

}  // namespace k7m
