/*
 * Collects arrays in memory, writes them as a QEL file through the library's own routines, and
 * turns finished files into variants by editing their bytes directly. The editing functions share
 * one pattern: read the whole file, find a header field or directory entry in the buffer, change
 * it, write everything back. Each reads from disk afresh, so edits made by successive calls add up
 * only when the earlier one has been written. Header fields are text and read alike in both byte
 * orders, while directory entries are binary words whose order follows the format code in the
 * header.
 */
#include "qel_writer.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "fixed_text.hpp"
#include "qellib_internal.hpp"

namespace qel::testing {
namespace {

namespace ql = qel::qellib;

// Rounds the size up to whole 4-byte words and leaves the padding zero: 5 characters give (5 + 3)
// / 4 = 2 words, the last three bytes 0.
template <class T>
std::vector<std::uint32_t> to_words(std::span<const T> values) {
    const std::size_t bytes = values.size_bytes();
    std::vector<std::uint32_t> words((bytes + 3) / 4, 0);
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (bytes != 0) std::memcpy(words.data(), values.data(), bytes);
    return words;
}

// Only negative codes count as failures; zero and positive ones pass.
void check(int ierr, const std::string& what) {
    if (ierr < 0) throw std::runtime_error(what + " failed with " + std::to_string(ierr));
}

// Silences the library while a fixture is written and restores its output
// units and write counter afterwards.
class QuietLibrary {
  public:
    // Both values are saved in the initializer list, before the body clears the units.
    QuietLibrary() : units_(ql::state().units), writes_(ql::state().write_counter) {
        ql::state().units = {};
    }
    ~QuietLibrary() {
        ql::state().units = units_;
        ql::state().write_counter = writes_;
    }
    // A copy would restore the saved state a second time, at the end of its own life.
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

  private:
    ql::OutputTable units_;
    int writes_;
};

std::vector<char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Field positions count from 1, hence the - 1. Throws for a short file or a field that does not
// read as a number, so callers need no check of their own.
std::int32_t header_number(const std::vector<char>& file, ql::HeaderField field) {
    if (file.size() < ql::kHeaderChars) throw std::runtime_error("file shorter than a header");
    const auto v = text::read_int(
        std::string_view(file.data() + field.first - 1, static_cast<std::size_t>(field.width)));
    if (!v) throw std::runtime_error("undecodable header field at " + std::to_string(field.first));
    return *v;
}

bool big_endian_file(const std::vector<char>& file) {
    const int code = header_number(file, ql::header::kFormat);
    return code == 8 || code == 12;
}

constexpr std::int64_t kEntryBytes = ql::mfp::kEntryWords * ql::kWordBytes;

// Byte offset of the directory entry of array `number`.
std::size_t entry_offset(const std::vector<char>& file, int number) {
    // A record number counting from 1, like the array number: with mfpadr 3, entry 2 starts 2 *
    // kRecordBytes + kEntryBytes into the file. The 64-bit type keeps the product from
    // overflowing.
    const std::int64_t mfpadr = header_number(file, ql::header::kMfpadr);
    const std::int64_t offset =
        (mfpadr - 1) * ql::kRecordBytes + (static_cast<std::int64_t>(number) - 1) * kEntryBytes;
    // The entry must fit as a whole, so callers may touch all its bytes without another check.
    if (number < 1 || mfpadr < 1 || offset + kEntryBytes > static_cast<std::int64_t>(file.size())) {
        throw std::runtime_error("directory entry " + std::to_string(number) +
                                 " is not in the file");
    }
    return static_cast<std::size_t>(offset);
}

// Turns the bytes round inside each element but keeps the elements in place: for size 4, 01 02 03
// 04 05 06 07 08 becomes 04 03 02 01 08 07 06 05.
void reverse_each(char* data, std::size_t count, std::size_t size) {
    for (std::size_t i = 0; i < count; ++i) std::reverse(data + i * size, data + (i + 1) * size);
}

std::int32_t load_word(const char* p, bool big) {
    char b[4];
    std::memcpy(b, p, 4);
    if (big) std::reverse(b, b + 4);
    std::int32_t v;
    std::memcpy(&v, b, 4);
    return v;
}

}  // namespace

QelFileBuilder::QelFileBuilder(int max_arrays) : max_arrays_(max_arrays) {}

QelFileBuilder& QelFileBuilder::add_ints(int number, std::span<const std::int32_t> values) {
    const int n = static_cast<int>(values.size());
    return add_raw(number, ql::kInteger, to_words(values), n, n);
}

QelFileBuilder& QelFileBuilder::add_reals(int number, std::span<const float> values) {
    const int n = static_cast<int>(values.size());
    return add_raw(number, ql::kReal, to_words(values), n, n);
}

// The counts are in elements, not words: 3 doubles are passed on as 6 words with n = 3.
QelFileBuilder& QelFileBuilder::add_doubles(int number, std::span<const double> values) {
    const int n = static_cast<int>(values.size());
    return add_raw(number, ql::kDouble, to_words(values), n, n);
}

QelFileBuilder& QelFileBuilder::add_chars(int number, std::string_view text) {
    const int n = static_cast<int>(text.size());
    return add_raw(number, ql::kCharacter, to_words(std::span<const char>(text)), n, n);
}

// Nothing reaches the file yet; write() replays the arrays in the order they were added. It sends
// all of `words`, whatever the two counts say.
QelFileBuilder& QelFileBuilder::add_raw(int number, int type, std::vector<std::uint32_t> words,
                                        int allocated, int stored) {
    if (stored > allocated) throw std::invalid_argument("stored count above allocated count");
    arrays_.push_back({number, type, std::move(words), allocated, stored});
    return *this;
}

void QelFileBuilder::write(const std::string& path, int unit) const {
    QuietLibrary quiet;
    // The file is created as "NEW", so one left at this path is removed first.
    std::filesystem::remove(path);
    std::string name = path;
    int ierr = 0;
    ql::QELNEW(unit, name, "NEW", max_arrays_, ierr);
    check(ierr, "creating " + path);
    try {
        for (const Array& a : arrays_) {
            const std::string what = "array " + std::to_string(a.number);
            // An array with spare room is booked twice, first at its full size and then with the
            // stored count: allocated 10 and stored 4 gives an allocation of 10 followed by a
            // write booking of 4.
            if (a.allocated != a.stored) {
                ql::QLFNFP(unit, a.number, a.type, a.allocated, ql::kAllocate, ierr);
                check(ierr, "allocating " + what);
            }
            ql::QLFNFP(unit, a.number, a.type, a.stored, ql::kWrite, ierr);
            check(ierr, "booking " + what);
            // The library call takes writable bytes, and this method is const, so it gets a copy.
            std::vector<std::uint32_t> data = a.words;
            // Read after the booking of this same array, as the library keeps the address in its
            // shared current state.
            int address = ql::state().current.address;
            ql::FFILE(unit, ql::kWrite, address, std::as_writable_bytes(std::span(data)),
                      static_cast<std::int64_t>(data.size()), ierr);
            check(ierr, "writing " + what);
            ql::QLHIST(ql::kWrite);
        }
    } catch (...) {
        // The close gets its own status variable and goes unchecked, so that the first error is
        // the one the caller sees.
        int ignored = 0;
        ql::QELCLS(unit, ignored);
        throw;
    }
    ql::QELCLS(unit, ierr);
    check(ierr, "closing " + path);
}

void convert_to_big_endian(const std::string& path, int code) {
    std::vector<char> file = read_file(path);
    // A second pass would swap the bytes back while the header still said big-endian.
    if (big_endian_file(file)) throw std::runtime_error(path + " is big-endian already");
    const int mfpmax = header_number(file, ql::header::kMfpmax);
    for (int n = 1; n <= mfpmax; ++n) {
        const std::size_t at = entry_offset(file, n);
        std::int32_t e[4];
        // The entry is copied out before it is reversed below, since its address, type and count
        // are needed in host order to find the data.
        std::memcpy(e, file.data() + at, sizeof e);
        const int size = qel_element_bytes(e[1]);
        // Skips entries without an address or data, and one-byte elements, which have no byte
        // order.
        if (e[0] >= 1 && size > 1 && e[2] > 0) {
            // Addresses count 512-byte records from 1, so address 5 starts at byte 2048.
            const std::size_t start = (static_cast<std::size_t>(e[0]) - 1) * 512;
            const std::size_t wanted = static_cast<std::size_t>(e[2]);
            // Caps the count at what the file holds: 100 elements of 8 bytes starting at byte 2048
            // of a 2448-byte file leave room for 50.
            const std::size_t room =
                start < file.size() ? (file.size() - start) / static_cast<std::size_t>(size) : 0;
            reverse_each(file.data() + start, std::min(wanted, room),
                         static_cast<std::size_t>(size));
        }
        reverse_each(file.data() + at, 4, 4);
    }
    std::memcpy(file.data() + 16, ql::system_name(code).data(), 40);
    std::memcpy(file.data() + 56, text::int_field(code, 4).data(), 4);
    write_file(path, file);
}

// Changes the header field alone; the directory keeps its layout, unlike in to_version_zero.
void set_version(const std::string& path, int version) {
    patch_header(path, ql::header::kVersion.first,
                 text::int_field(version, ql::header::kVersion.width));
}

void to_version_zero(const std::string& path) {
    std::vector<char> file = read_file(path);
    constexpr int kPageEntries = ql::kEntriesPerPage;
    // Every page but the first takes over the last entry of the page before it. With P entries per
    // page and 4P in all, this is 3: entry 3P goes to 4P, 2P to 3P and P to 2P.
    const int pages_moved = header_number(file, ql::header::kMfpmax) / kPageEntries - 1;
    if (pages_moved < 1) throw std::runtime_error(path + ": fewer than two directory pages");
    // The last entry of the last moved page is overwritten without being copied anywhere, so it
    // has to be all zero.
    const std::size_t spare = entry_offset(file, kPageEntries * (pages_moved + 1));
    if (std::any_of(file.begin() + static_cast<std::ptrdiff_t>(spare),
                    file.begin() + static_cast<std::ptrdiff_t>(spare) + kEntryBytes,
                    [](char c) { return c != 0; })) {
        throw std::runtime_error(path + ": the old layout has no place for array " +
                                 std::to_string(kPageEntries * (pages_moved + 1)));
    }
    // Last page first, so that each entry moves before its place is taken.
    for (int i = pages_moved; i >= 1; --i) {
        std::memcpy(file.data() + entry_offset(file, kPageEntries * (i + 1)),
                    file.data() + entry_offset(file, kPageEntries * i), kEntryBytes);
    }
    // Must come before the two header patches, which read the file again; written later, this
    // buffer would undo them.
    write_file(path, file);
    set_version(path, 0);
    patch_header(path, ql::header::kRecordLength.first,
                 std::string(static_cast<std::size_t>(ql::header::kRecordLength.width), ' '));
}

void patch_header(const std::string& path, int first_char, std::string_view text) {
    std::vector<char> file = read_file(path);
    // The text must end within the first 1024 bytes: 4 characters may start at 1021 (1020 + 4 =
    // 1024) but not at 1022. Testing for values below 1 first keeps a negative number out of the
    // unsigned sum.
    if (first_char < 1 || static_cast<std::size_t>(first_char) - 1 + text.size() > 1024 ||
        file.size() < 1024) {
        throw std::invalid_argument("patch outside the header");
    }
    std::memcpy(file.data() + first_char - 1, text.data(), text.size());
    write_file(path, file);
}

// `entry` is given in host order; it is reversed in the buffer when the header names a big-endian
// format.
void patch_mfp_entry(const std::string& path, int number, std::array<std::int32_t, 4> entry) {
    std::vector<char> file = read_file(path);
    const std::size_t at = entry_offset(file, number);
    std::memcpy(file.data() + at, entry.data(), 16);
    if (big_endian_file(file)) reverse_each(file.data() + at, 4, 4);
    write_file(path, file);
}

// Returns the words in host order for either format, so tests can compare them with plain numbers.
std::array<std::int32_t, 4> read_mfp_entry(const std::string& path, int number) {
    const std::vector<char> file = read_file(path);
    const std::size_t at = entry_offset(file, number);
    const bool big = big_endian_file(file);
    std::array<std::int32_t, 4> entry{};
    for (std::size_t i = 0; i < 4; ++i) entry[i] = load_word(file.data() + at + 4 * i, big);
    return entry;
}

}  // namespace qel::testing
