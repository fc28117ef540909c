/*
 * Loads the counter record and the packed name record of the open result file into plain vectors.
 * The counters are read first because they give the claimed number of names; that claim is then
 * cut to what the name record and the file size can back, and only then is the name vector sized
 * and read. Both reads go through one helper that takes its length from the vector it fills.
 */
#include "file_directory.hpp"

#include <algorithm>
#include <string>

#include "fixed_text.hpp"
#include "qellib.hpp"
#include "qellist.hpp"
#include "recall.hpp"
#include "record_file.hpp"
#include "tev.hpp"

namespace qel::core {
namespace {

// How many name pairs IARRNM can really hold: its stored count on the
// directory, and no more than the file's bytes could carry.
std::int64_t pairs_on_file(const LibraryContext& context) {
    int address = 0, type = 0, allocated = 0, stored = 0, ierr = 0;
    qellib::QELIFP(context.result_unit, tev::kIarrnmQel, address, type, allocated, stored, ierr);
    if (ierr < 0 || stored <= 0) return 0;
    const std::int64_t bytes = qellist::open_file_bytes(context.result_unit);
    // Two integers, or 8 bytes, make one name. With 400 integers stored in a file of 1000 bytes
    // this gives min(200, 125) = 125.
    return std::min<std::int64_t>(stored / 2, bytes / 8);
}

// The vector must already have its final size, since that size is the number of words requested.
// The status stays local: callers see a failed read only as the zeros they filled in.
void read_integers(const LibraryContext& context, std::vector<std::int32_t>& into,
                   std::int32_t number) {
    int status = 0;
    recall::GTAQEL(into, {}, static_cast<std::int32_t>(into.size()), number, 1, 0,
                   context.result_unit, context.error_unit, status);
}

}  // namespace

FileDirectory read_file_directory(const LibraryContext& context) {
    FileDirectory directory;
    directory.numqel.assign(tev::kNumqelLength, 0);
    read_integers(context, directory.numqel, tev::kNumqelQel);
    // The counter positions are numbered from 1, hence the - 1. A negative count becomes 0, which
    // also skips the look-up of the name record.
    const std::int32_t claimed = std::max(directory.numqel[tev::numqel::kRecordCount - 1], 0);
    directory.count = static_cast<std::int32_t>(
        claimed == 0 ? 0 : std::min<std::int64_t>(claimed, pairs_on_file(context)));
    directory.names.assign(static_cast<std::size_t>(directory.count) * 2, 0);
    if (directory.count > 0) read_integers(context, directory.names, tev::kIarrnmQel);
    return directory;
}

}  // namespace qel::core
