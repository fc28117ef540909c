// Builds QEL files for tests through the library's own write path, and
// rewrites finished files into the variants the reader must cope with:
// big-endian copies, old versions, broken headers and directory entries.
//
// Every function throws std::runtime_error when the file cannot be built or
// patched. Building leaves the library's output units and write counter as
// it found them, so a test's own messages and close behaviour are unaffected.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qel::testing {

class QelFileBuilder {
  public:
    // A file with room for `max_arrays` arrays.
    explicit QelFileBuilder(int max_arrays);

    // Arrays stored in full (allocated = stored = values.size()).
    QelFileBuilder& add_ints(int number, std::span<const std::int32_t> values);
    QelFileBuilder& add_reals(int number, std::span<const float> values);
    QelFileBuilder& add_doubles(int number, std::span<const double> values);
    QelFileBuilder& add_chars(int number, std::string_view text);

    // Any type code with `allocated` elements, of which `stored` are recorded
    // as written; `words` (running byte order) are written from the array's
    // first record (they may be fewer than the allocated space).
    QelFileBuilder& add_raw(int number, int type, std::vector<std::uint32_t> words, int allocated,
                            int stored);

    // Creates (or replaces) the file; arrays are allocated in the order added.
    // `unit` is the connection used while writing; it must not be open.
    void write(const std::string& path, int unit = 97) const;

  private:
    struct Array {
        int number;
        int type;
        std::vector<std::uint32_t> words;
        int allocated;
        int stored;
    };
    int max_arrays_;
    std::vector<Array> arrays_;
};

// Rewrites a little-endian file as big-endian storage format `code` (8 or 12):
// directory entries and array data are byte-reversed per element size, the
// header's system name and code are set.
void convert_to_big_endian(const std::string& path, int code = 12);

// Writes `version` into the header's version field (characters 9-12).
void set_version(const std::string& path, int version);

// Rewrites a file as the old library version 0 stored it: the entry of array
// 64i (i = 1 ... MFPMAX/64 - 1) in the last place of the next directory page,
// version 0, no record length. Opening the file converts it back. Throws when
// the file has fewer than 128 arrays (nothing would move) or the last place of
// the last page moved into holds an entry of its own.
void to_version_zero(const std::string& path);

// Writes `text` into the header from character `first_char` (1-based).
void patch_header(const std::string& path, int first_char, std::string_view text);

// Overwrites the directory entry of array `number` (address, type, allocated,
// stored), in the byte order the header's storage-format code names.
void patch_mfp_entry(const std::string& path, int number, std::array<std::int32_t, 4> entry);

// The directory entry of array `number` as it stands in the file.
std::array<std::int32_t, 4> read_mfp_entry(const std::string& path, int number);

}  // namespace qel::testing
