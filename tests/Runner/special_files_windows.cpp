#include <windows.h>

#include <random>

#include "special_files.hpp"

namespace k7m::testing {

// A named pipe whose server end nobody connects to, and the null device.
SpecialFiles::SpecialFiles(const std::filesystem::path&) {
    const std::string pipe = "\\\\.\\pipe\\k7m_test_" + std::to_string(::GetCurrentProcessId()) +
                             "_" + std::to_string(std::random_device()());
    HANDLE server = ::CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                       1, 4096, 4096, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) return;
    held_ = std::shared_ptr<void>(server, [](void* h) { ::CloseHandle(h); });
    paths_ = {pipe, "NUL"};
}

}  // namespace k7m::testing
