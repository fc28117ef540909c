// runner_program RUNNER FILE: asks a runner which program wrote a QEL result
// file, through the installed client library, giving the runner the library
// that the client library says it links.
#include <exception>
#include <iostream>
#include <k7m/installation.hpp>
#include <k7m/session.hpp>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: runner_program RUNNER FILE\n";
        return 2;
    }
    try {
        const std::string library = k7m::client::library_for_runner(argv[1]).string();
        k7m::client::Session session(argv[1], library);
        if (!session.initialize(argv[2]).file_found) {
            std::cerr << "runner_program: the runner found no file " << argv[2] << "\n";
            return 1;
        }
        std::cout << "version " << k7m::client::version() << "\n"
                  << "library " << library << "\n"
                  << "program " << session.call("GET_PROGRAM") << "\n";
        return session.exit();
    } catch (const std::exception& e) {
        std::cerr << "runner_program: " << e.what() << "\n";
        return 1;
    }
}
