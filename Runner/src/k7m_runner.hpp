// The runner's base class: the library path, the run-time loaded library and
// a minimal command loop that knows EXIT and CALL only (CALL with no answer
// but "1"; any other line is answered "0").
#pragma once

#include <boost/dll/shared_library.hpp>
#include <iostream>
#include <memory>
#include <string>

namespace k7m {

// Where a runner reads commands and writes replies and diagnostics. The
// program uses the standard streams; the library's own lines share `out`.
struct RunnerStreams {
    std::istream& in = std::cin;
    std::ostream& out = std::cout;
    std::ostream& err = std::cerr;
    // Tells, once the command loop has ended, that nobody reads `out` any
    // more; none for streams that are not the process's own.
    bool (*reader_gone)() = nullptr;
};

class K7M_Runner {
  public:
    // Checks that the file opens for reading and loads it; writes the failure
    // message to the error stream and throws StartupFailure otherwise.
    explicit K7M_Runner(std::string library_path, RunnerStreams streams = {});
    virtual ~K7M_Runner();
    K7M_Runner(const K7M_Runner&) = delete;
    K7M_Runner& operator=(const K7M_Runner&) = delete;

    virtual void load();
    virtual void run();

    const std::string& library_path() const { return library_path_; }

  protected:
    boost::dll::shared_library& library() { return *library_; }
    RunnerStreams streams_;

  private:
    std::string library_path_;
    std::unique_ptr<boost::dll::shared_library> library_;
};

}  // namespace k7m
