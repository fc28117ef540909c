// Opens an arbitrary file with QELLIB, inquires every directory entry and
// reads each one with every reader into buffers sized from the entry, then
// closes the file. Messages go to a scratch unit so that their code runs too.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_input_file.hpp"
#include "qellib.hpp"
#include "units.hpp"

namespace {

using namespace qel::qellib;

constexpr int kFileUnit = 11;
constexpr int kMessageUnit = 40;
constexpr int kHighestNumber = 600;             // directory entries inquired at most
constexpr int kMaxFailuresInARow = 8;           // past the directory's end every inquiry fails
constexpr std::int64_t kMaxElements = 1 << 16;  // per buffer, to keep each run short

// Elements for the buffer: what the entry claims, within the cap.
std::size_t buffer_elements(int allocated, int stored) {
    const std::int64_t wanted = std::max<std::int64_t>({allocated, stored, 0});
    return static_cast<std::size_t>(std::min(wanted, kMaxElements));
}

// The last `elements` of a block of kMaxElements made once: a write past the
// span's end is a write past the block's, which the address sanitizer catches,
// without a fresh allocation (and its page faults) for every entry. Left
// uninitialised: filling them would cost more than the reads.
template <typename T>
std::span<T> tail_of_block(std::size_t elements) {
    static T* const block = new T[kMaxElements];
    return {block + (kMaxElements - elements), elements};
}

// The reader of the entry's type with the counts the entry gives (a count
// above the capped buffer must be refused), then one reader of another type,
// which must be refused as well.
void read_entry(int number, int type, int allocated, int stored) {
    const std::size_t elements = buffer_elements(allocated, stored);
    const std::span<std::int32_t> ints = tail_of_block<std::int32_t>(elements);
    const std::span<float> reals = tail_of_block<float>(elements);
    const std::span<double> doubles = tail_of_block<double>(elements);
    int ierr = 0;
    for (const int n : {allocated, stored}) {
        switch (type) {
            case kInteger:
                QELGIN(ints, n, number, kFileUnit, ierr);
                break;
            case kReal:
                QELGRE(reals, n, number, kFileUnit, ierr);
                QELGRD(doubles, n, number, kFileUnit, ierr);
                break;
            case kDouble:
                QELGDP(doubles, n, number, kFileUnit, ierr);
                break;
            default:
                break;
        }
    }
    if (type == kInteger)
        QELGDP(doubles, allocated, number, kFileUnit, ierr);
    else
        QELGIN(ints, allocated, number, kFileUnit, ierr);
}

void inquire_and_read_all() {
    int failures = 0;
    for (int number = -1; number <= kHighestNumber && failures < kMaxFailuresInARow; ++number) {
        int address = 0, type = 0, allocated = 0, stored = 0, ierr = 0;
        QELIFP(kFileUnit, number, address, type, allocated, stored, ierr);
        if (ierr != 0) {
            if (number > 0) ++failures;
            continue;
        }
        failures = 0;
        read_entry(number, type, allocated, stored);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = qel::fuzz::write_input_file(data, size);
    qel::platform::unit_open_scratch(kMessageUnit);  // a fresh, empty message file
    QELINI(kMessageUnit);
    QELOUT({{{kMessageUnit, kMessageUnit, kMessageUnit, kMessageUnit}, {0, 0, 0, 0}}});

    std::string name = path;
    int ierr = 0;
    QELOLD(kFileUnit, name, ierr);
    if (ierr == 0) {
        std::vector<char> header(kHeaderChars);
        QELHDR(kFileUnit, header, 1, kHeaderChars, ierr);
        inquire_and_read_all();
    }
    QELCLS(kFileUnit, ierr);
    return 0;
}
