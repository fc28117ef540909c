// FFILE: the block transfer through which every read and write passes.
#include <algorithm>
#include <limits>

#include "qellib_internal.hpp"
#include "record_file.hpp"

namespace qel::qellib {
namespace {

constexpr int kBadUnit = -kFfileBadUnit;
constexpr int kBadOperation = -kFfileBadOperation;
constexpr int kBadAddress = -kFfileBadAddress;
constexpr int kBadCount = -kFfileBadCount;

static_assert(kRecordBytes == platform::kRecordBytes);

// File addresses are 32-bit; an address pushed beyond that by hostile counts
// stops at the largest one, where every transfer fails.
int clamp_address(std::int64_t address) {
    return static_cast<int>(std::min<std::int64_t>(address, std::numeric_limits<int>::max()));
}

}  // namespace

std::int64_t advance(std::int64_t address, std::int64_t words) {
    if (words <= 0) return address;
    return address + words / kWordsPerRecord + (words % kWordsPerRecord > 0 ? 1 : 0);
}

void FFILE(int unit, int operation, int& address, std::span<std::byte> buffer, std::int64_t words,
           int& ierr) {
    ierr = 0;
    if (words < 0) {
        ierr = kBadCount;
        return;
    }
    if (words == 0) return;
    if (operation == kAllocate) {
        if (address < 1) {
            ierr = kBadAddress;
            return;
        }
        address = clamp_address(advance(address, words));
        return;
    }
    if (unit < 1 || unit > 99) {
        ierr = kBadUnit;
        return;
    }
    if (operation != kWrite && operation != kRead) {
        ierr = kBadOperation;
        return;
    }
    if (address < 1) {
        ierr = kBadAddress;
        return;
    }
    if (words > static_cast<std::int64_t>(buffer.size() / 4)) {
        ierr = kBadCount;
        return;
    }
    platform::RecordFile* file = platform::connected_unit(unit);
    const auto bytes = buffer.first(static_cast<std::size_t>(words) * 4);
    std::int64_t done = 0;
    int rc = 9;  // EBADF: nothing is connected to the unit
    if (file != nullptr) {
        rc = operation == kWrite ? file->write(address, bytes, done)
                                 : file->read(address, bytes, done);
    }
    if (rc != 0) {
        // The failing record counts as passed, as in a record-by-record transfer.
        address = clamp_address(static_cast<std::int64_t>(address) + done + 1);
        ierr = -rc;
        return;
    }
    address = clamp_address(advance(address, words));
}

}  // namespace qel::qellib
