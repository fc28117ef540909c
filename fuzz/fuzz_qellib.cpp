// Opens an arbitrary file with QELLIB, inquires every directory entry and
// reads each one with its readers into buffers sized from the entry, then
// closes the file. Messages go to a scratch unit so that their code runs too.
#include <algorithm>
#include <array>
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

// The reader of the entry's type with `n` elements (a count above the capped
// buffer must be refused); none for a type without a reader.
void read_as_typed(int number, int type, int n, std::size_t elements) {
    int ierr = 0;
    switch (type) {
        case kInteger:
            QELGIN(tail_of_block<std::int32_t>(elements), n, number, kFileUnit, ierr);
            break;
        case kReal:
            QELGRE(tail_of_block<float>(elements), n, number, kFileUnit, ierr);
            QELGRD(tail_of_block<double>(elements), n, number, kFileUnit, ierr);
            break;
        case kDouble:
            QELGDP(tail_of_block<double>(elements), n, number, kFileUnit, ierr);
            break;
        default:
            break;
    }
}

// Entry types (each known one, those up to 0 as one and those above
// kCharacter as one) whose refusal by a reader of another type this input has
// seen. The refusal depends on the type alone, and its message is most of what
// a refused read costs: once per type is enough.
using TypesRefused = std::array<bool, kCharacter + 2>;

// The entry's reader with the allocated and (where it differs) the stored
// count, then, for the first entry of its type, a reader of another type,
// which must be refused as well.
void read_entry(int number, int type, int allocated, int stored, TypesRefused& refused) {
    const std::size_t elements = buffer_elements(allocated, stored);
    read_as_typed(number, type, allocated, elements);
    if (stored != allocated) read_as_typed(number, type, stored, elements);
    const auto kind = static_cast<std::size_t>(std::clamp(type, 0, kCharacter + 1));
    if (refused[kind]) return;
    refused[kind] = true;
    int ierr = 0;
    if (type == kInteger)
        QELGDP(tail_of_block<double>(elements), allocated, number, kFileUnit, ierr);
    else
        QELGIN(tail_of_block<std::int32_t>(elements), allocated, number, kFileUnit, ierr);
}

void inquire_and_read_all() {
    TypesRefused refused{};
    int failures = 0;
    for (int number = -1; number <= kHighestNumber && failures < kMaxFailuresInARow; ++number) {
        int address = 0, type = 0, allocated = 0, stored = 0, ierr = 0;
        QELIFP(kFileUnit, number, address, type, allocated, stored, ierr);
        if (ierr != 0) {
            if (number > 0) ++failures;
            continue;
        }
        failures = 0;
        read_entry(number, type, allocated, stored, refused);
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
