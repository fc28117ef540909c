#include <sys/stat.h>

#include <system_error>

#include "special_files.hpp"

namespace k7m::testing {

// A named pipe without a writer and a symbolic link to it; the directory's
// owner removes them.
SpecialFiles::SpecialFiles(const std::filesystem::path& dir) {
    const auto fifo = dir / "pipe";
    if (::mkfifo(fifo.c_str(), 0600) != 0) return;
    paths_.push_back(fifo.string());
    std::error_code no_link;
    std::filesystem::create_symlink(fifo, dir / "link_to_pipe", no_link);
    if (!no_link) paths_.push_back((dir / "link_to_pipe").string());
}

}  // namespace k7m::testing
