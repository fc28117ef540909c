/*
 * Writes text records to standard output or to numbered scratch files, and hands back a scratch
 * file's text while it stays open. Opening puts a stream into a table held in the module states in
 * use, and the other calls look it up there. A record for a unit that is not open is dropped.
 */
#include "units.hpp"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

#include "module_states.hpp"
#include "scratch_file.hpp"

namespace qel::platform {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using ScratchFile = std::unique_ptr<std::FILE, FileCloser>;

// The scratch units that are open, by number.
struct UnitTable {
    std::map<int, ScratchFile> scratch;
};

UnitTable& units() {
    return module_state<UnitTable>();
}

}  // namespace

void unit_write(int unit, std::string_view record) {
    if (unit == kStandardOutput) {
        std::cout << record << '\n' << std::flush;
        return;
    }
    const auto it = units().scratch.find(unit);
    if (it == units().scratch.end()) return;
    std::FILE* f = it->second.get();
    std::fwrite(record.data(), 1, record.size(), f);
    std::fputc('\n', f);
}

int unit_open_scratch(int unit) {
    unit_close(unit);
    std::FILE* f = open_scratch_file();
    if (f == nullptr) return errno > 0 ? errno : EIO;
    units().scratch[unit] = ScratchFile(f);
    return 0;
}

int unit_close(int unit) {
    const auto it = units().scratch.find(unit);
    if (it == units().scratch.end()) return 0;
    // Taken out of its FileCloser first, so that erasing the entry does not close the stream and
    // the result of fclose can be returned.
    std::FILE* f = it->second.release();
    units().scratch.erase(it);
    return std::fclose(f) == 0 ? 0 : (errno > 0 ? errno : EIO);
}

bool unit_is_open(int unit) {
    return unit == kStandardOutput || units().scratch.contains(unit);
}

std::string unit_contents(int unit) {
    const auto it = units().scratch.find(unit);
    if (it == units().scratch.end()) return {};
    std::FILE* f = it->second.get();
    std::fflush(f);
    const long end = std::ftell(f);
    std::string out;
    if (end <= 0) return out;
    out.resize(static_cast<std::size_t>(end));
    std::rewind(f);
    out.resize(std::fread(out.data(), 1, out.size(), f));
    // Back to the end, so the next record is appended; C also requires a repositioning between
    // reading and writing.
    std::fseek(f, 0, SEEK_END);
    return out;
}

}  // namespace qel::platform
