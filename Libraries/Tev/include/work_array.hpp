// The work array: one block of 32-bit words in which the data manager keeps
// every array, seen through 1-based element pointers as int32, float32 or
// float64 elements.
#pragma once

#include <cstdint>
#include <span>

#include "lazy_block.hpp"

namespace qel::tev {

// Non-owning view of a work array. Word k (1-based) is words[k - 1]. The block
// must start on an 8-byte boundary so that 64-bit element d (words 2d-1, 2d)
// is aligned.
struct WorkArray {
    std::int32_t* words = nullptr;
    std::int64_t size = 0;  // number of 32-bit words

    // True when words first .. first + count - 1 all lie inside the array.
    bool holds(std::int64_t first, std::int64_t count) const {
        return first >= 1 && count >= 0 && first <= size + 1 && count <= size - first + 1;
    }
    // Word k, unchecked.
    std::int32_t& operator[](std::int64_t k) const { return words[k - 1]; }
    // Word k, or 0 when k lies outside the array.
    std::int32_t word(std::int64_t k) const { return holds(k, 1) ? words[k - 1] : 0; }
    // Stores into word k; ignored when k lies outside the array.
    void set_word(std::int64_t k, std::int32_t value) const {
        if (holds(k, 1)) words[k - 1] = value;
    }

    // Elements `pointer` .. pointer + count - 1 of the int32, float32 or
    // float64 view; an empty span when any of them lies outside the array.
    std::span<std::int32_t> ints(std::int64_t pointer, std::int64_t count) const;
    std::span<float> reals(std::int64_t pointer, std::int64_t count) const;
    std::span<double> doubles(std::int64_t pointer, std::int64_t count) const;
};

// Owns a lazily committed work array of `words` words: pages cost memory only
// once touched. clear() gives every page back, after which all words read as
// zero again, at a cost independent of the block's size.
class WorkBlock {
  public:
    explicit WorkBlock(std::int64_t words);
    WorkArray view() const;
    void clear() { block_.release_pages(); }

  private:
    platform::LazyBlock block_;
};

// Copies n words from source to destination, lowest word first (so a copy to
// a lower, overlapping place is safe); nothing when n <= 0. Copies at most as
// many words as both spans hold.
void WCOPY(std::span<const std::int32_t> source, std::span<std::int32_t> destination,
           std::int64_t n);

// Sets n * m words of destination to value (the product taken in 64 bits);
// nothing when n * m <= 0. Fills at most destination.size() words.
void WFILL(std::span<std::int32_t> destination, std::int64_t n, std::int64_t m, std::int32_t value);

}  // namespace qel::tev
