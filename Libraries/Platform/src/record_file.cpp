#include "record_file.hpp"

#include <map>
#include <memory>
#include <utility>

#include "record_file_detail.hpp"

namespace qel::platform {
namespace {

struct ReadFault {
    std::int64_t countdown = 0;  // records left before the failing one; 0 = off
    int error = 0;
};

struct Connections {
    std::map<int, std::unique_ptr<RecordFile>> units;
    ReadFault fault;
};

Connections& connections() {
    static Connections state;
    return state;
}

}  // namespace

namespace detail {

std::int64_t records_in(std::size_t bytes) {
    return static_cast<std::int64_t>((bytes + kRecordBytes - 1) / kRecordBytes);
}

std::int64_t records_before_fault(std::int64_t records) {
    ReadFault& f = connections().fault;
    if (f.countdown <= 0) return records;
    if (f.countdown > records) {
        f.countdown -= records;
        return records;
    }
    const std::int64_t ok = f.countdown - 1;
    f.countdown = 0;
    return ok;
}

int injected_read_error() {
    return connections().fault.error;
}

}  // namespace detail

RecordFile::~RecordFile() {
    close();
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : file_(std::exchange(other.file_, kClosed)),
      writable_(std::exchange(other.writable_, false)) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        close();
        file_ = std::exchange(other.file_, kClosed);
        writable_ = std::exchange(other.writable_, false);
    }
    return *this;
}

int connect_unit(int unit, const std::string& path, OpenStatus status) {
    disconnect_unit(unit);
    auto file = std::make_unique<RecordFile>();
    const int rc = file->open(path, status);
    if (rc != 0) return rc;
    connections().units[unit] = std::move(file);
    return 0;
}

RecordFile* connected_unit(int unit) {
    const auto it = connections().units.find(unit);
    return it == connections().units.end() ? nullptr : it->second.get();
}

int disconnect_unit(int unit) {
    const auto it = connections().units.find(unit);
    if (it == connections().units.end()) return 0;
    const int rc = it->second->close();
    connections().units.erase(it);
    return rc;
}

namespace testing {
void fail_record_read(std::int64_t nth, int error) {
    connections().fault = ReadFault{nth > 0 ? nth : 0, error};
}
}  // namespace testing

}  // namespace qel::platform
