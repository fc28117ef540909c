/*
 * Reads and writes files by 1-based record number and keeps a table of such files by unit number.
 * RecordFile::open settles what backs the file, a memory file registered under the path or else a
 * file of the system, and the later calls branch on memory_. Reads and writes turn records into
 * byte offsets and report progress in records. The unit table belongs to the set of module states
 * in use, while the injected read fault and the connect hook are shared by the whole process.
 */
#include "record_file.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "memory_file.hpp"
#include "module_states.hpp"
#include "record_file_detail.hpp"

namespace qel::platform {
namespace {

// The units' files: module storage, of the set of states in use.
struct Connections {
    std::map<int, std::unique_ptr<RecordFile>> units;
};

Connections& connections() {
    return module_state<Connections>();
}

// A test's injected fault is the process's, whatever set of states or thread
// the read that meets it runs in: "the nth record read by any file".
struct ReadFault {
    std::mutex lock;
    std::atomic<bool> armed = false;  // so that reads check it without the lock
    std::int64_t countdown = 0;       // records left before the failing one; 0 = off
    int error = 0;
};

ReadFault& read_fault() {
    static ReadFault fault;
    return fault;
}

std::atomic<void (*)()> connect_hook = nullptr;

// The first byte of `record` (1-based).
std::uint64_t offset_of(std::int64_t record) {
    // Record 1 starts at byte 0. Callers refuse records below 1 first, because the cast would turn
    // a negative offset into a huge one.
    return static_cast<std::uint64_t>(record - 1) * kRecordBytes;
}

}  // namespace

namespace detail {

std::int64_t records_in(std::size_t bytes) {
    return static_cast<std::int64_t>((bytes + kRecordBytes - 1) / kRecordBytes);
}

// With the fault set for record 5, a read of 3 records passes and leaves a countdown of 2; the
// next read of 3 may then deliver 1 record before it fails.
std::int64_t records_before_fault(std::int64_t records) {
    ReadFault& f = read_fault();
    if (!f.armed.load(std::memory_order_acquire)) return records;
    const std::lock_guard lock(f.lock);
    // Another thread may have used up the fault between the flag check and taking the lock.
    if (f.countdown <= 0) return records;
    if (f.countdown > records) {
        f.countdown -= records;
        return records;
    }
    const std::int64_t ok = f.countdown - 1;
    // The fault fires once; its error code stays set because the reader fetches it afterwards
    // through injected_read_error.
    f.countdown = 0;
    f.armed.store(false, std::memory_order_release);
    return ok;
}

int injected_read_error() {
    ReadFault& f = read_fault();
    const std::lock_guard lock(f.lock);
    return f.error;
}

}  // namespace detail

RecordFile::~RecordFile() {
    close();
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : file_(std::exchange(other.file_, kClosed)),
      memory_(std::move(other.memory_)),
      writable_(std::exchange(other.writable_, false)) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        close();
        file_ = std::exchange(other.file_, kClosed);
        memory_ = std::move(other.memory_);
        writable_ = std::exchange(other.writable_, false);
    }
    return *this;
}

int RecordFile::open(const std::string& path, OpenStatus status) {
    close();
    if (auto memory = find_memory_file(path)) {
        if (status == OpenStatus::New) return EEXIST;
        memory_ = std::move(memory);
        writable_ = true;
        return 0;
    }
    bool writable = false;
    const int rc = detail::open_system_file(path, status, file_, writable);
    writable_ = rc == 0 && writable;
    return rc;
}

int RecordFile::close() {
    writable_ = false;
    if (memory_) {
        memory_.reset();
        return 0;
    }
    if (file_ == kClosed) return 0;
    // The handle is forgotten before the system call, so a failed close is reported once and not
    // tried again.
    return detail::close_system_file(std::exchange(file_, kClosed));
}

std::int64_t RecordFile::size_bytes() const {
    if (memory_) return static_cast<std::int64_t>(memory_->bytes.size());
    return file_ == kClosed ? -1 : detail::system_file_size(file_);
}

int RecordFile::read_bytes(std::uint64_t offset, std::span<std::byte> bytes,
                           std::size_t& got) const {
    got = 0;
    if (!is_open()) return EBADF;
    if (!memory_) return detail::read_at(file_, offset, bytes, got);
    got = memory_->read_at(offset, bytes);
    return 0;
}

int RecordFile::write_at(std::uint64_t offset, std::span<const std::byte> bytes,
                         std::span<const std::byte> padding, std::size_t& put) {
    if (!memory_) return detail::write_at(file_, offset, bytes, padding, put);
    const int rc = memory_->write_at(offset, bytes, padding);
    put = rc == 0 ? bytes.size() + padding.size() : 0;
    return rc;
}

int RecordFile::read(std::int64_t record, std::span<std::byte> bytes, std::int64_t& records_done) {
    records_done = 0;
    if (!is_open()) return EBADF;
    if (record < 1) return EINVAL;
    const std::int64_t wanted = detail::records_in(bytes.size());
    const std::int64_t allowed = detail::records_before_fault(wanted);
    // A due fault cuts the transfer to the whole records before the failing one. Otherwise the
    // exact byte count is kept, since the last record may be partial.
    const std::size_t limit =
        allowed == wanted ? bytes.size() : static_cast<std::size_t>(allowed) * kRecordBytes;
    std::size_t got = 0;
    const int error = read_bytes(offset_of(record), bytes.first(limit), got);
    records_done = static_cast<std::int64_t>(got / kRecordBytes);
    if (error != 0) return error;
    if (got == bytes.size()) {
        records_done = wanted;
        return 0;
    }
    // The transfer fell short without a system error: the file ended, unless a fault was due.
    return allowed == wanted ? kRecordMissing : detail::injected_read_error();
}

int RecordFile::write(std::int64_t record, std::span<const std::byte> bytes,
                      std::int64_t& records_done) {
    records_done = 0;
    if (!is_open()) return EBADF;
    if (record < 1) return EINVAL;
    if (!writable_) return EBADF;
    static const std::array<std::byte, kRecordBytes> zeros{};
    // Zeros fill up the last record: 700 bytes in 512-byte records leave 188 in the last, so the
    // tail is 324. The outer remainder turns a full 512 into 0 when the bytes already end on a
    // record boundary.
    const std::size_t tail = (kRecordBytes - bytes.size() % kRecordBytes) % kRecordBytes;
    std::size_t put = 0;
    const int error =
        write_at(offset_of(record), bytes, std::span<const std::byte>(zeros).first(tail), put);
    records_done = error != 0 ? static_cast<std::int64_t>(put / kRecordBytes)
                              : detail::records_in(bytes.size());
    return error;
}

int connect_unit(int unit, const std::string& path, OpenStatus status) {
    if (void (*hook)() = connect_hook.load(std::memory_order_acquire)) hook();
    // The old file goes first, so a failed open leaves the unit unconnected, not on its former
    // file.
    disconnect_unit(unit);
    auto file = std::make_unique<RecordFile>();
    const int rc = file->open(path, status);
    if (rc != 0) return rc;
    connections().units[unit] = std::move(file);
    return 0;
}

// The table keeps ownership; the pointer dies when the unit is disconnected or connected again.
RecordFile* connected_unit(int unit) {
    const auto it = connections().units.find(unit);
    return it == connections().units.end() ? nullptr : it->second.get();
}

int disconnect_unit(int unit) {
    const auto it = connections().units.find(unit);
    if (it == connections().units.end()) return 0;
    // Closed by hand because the destructor would discard the error code; the entry goes even when
    // closing fails.
    const int rc = it->second->close();
    connections().units.erase(it);
    return rc;
}

namespace testing {
void fail_record_read(std::int64_t nth, int error) {
    ReadFault& f = read_fault();
    const std::lock_guard lock(f.lock);
    f.countdown = nth > 0 ? nth : 0;
    f.error = error;
    f.armed.store(f.countdown > 0, std::memory_order_release);
}

void on_connect_unit(void (*hook)()) {
    connect_hook.store(hook, std::memory_order_release);
}
}  // namespace testing

}  // namespace qel::platform
