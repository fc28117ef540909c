// Checked access to the control area, shared by the storage and name layers.
// Every word number is checked against the work array, so a corrupt control
// area can give wrong values but never an access outside the array.
#pragma once

#include <cstdint>
#include <limits>

#include "storage.hpp"
#include "work_array.hpp"

namespace qel::tev::detail {

// Decreases a counter by 1, staying at the lowest value instead of overflowing.
inline void decrease(std::int32_t& counter) {
    if (counter > std::numeric_limits<std::int32_t>::min()) --counter;
}

inline void decrease_error_count(WorkArray iwa) {
    std::int32_t counter = iwa.word(control::kErrorCount);
    decrease(counter);
    iwa.set_word(control::kErrorCount, counter);
}

// Table words of array number k, with N read from word 6.
struct ControlArea {
    WorkArray iwa;
    std::int64_t n = iwa.word(control::kMaxArray);

    std::int32_t print_unit() const { return iwa.word(control::kPrintUnit); }
    std::int32_t error_count() const { return iwa.word(control::kErrorCount); }
    std::int32_t count(std::int64_t k) const { return iwa.word(k); }
    std::int32_t wpe(std::int64_t k) const { return iwa.word(n + k); }
    std::int32_t address(std::int64_t k) const { return iwa.word(2 * n + k); }
    void set_count(std::int64_t k, std::int32_t v) const { iwa.set_word(k, v); }
    void set_wpe(std::int64_t k, std::int32_t v) const { iwa.set_word(n + k, v); }
    void set_address(std::int64_t k, std::int32_t v) const { iwa.set_word(2 * n + k, v); }
    // Entries 1, 2, 3 and 5 of table 8.
    std::int32_t first_free() const { return address(control::kFirstFree); }
    std::int32_t nwiwa() const { return address(control::kNwiwa); }
    std::int32_t high_water() const { return address(control::kHighWater); }
    std::int32_t names_table() const { return address(control::kNamesTable); }
    void set_first_free(std::int64_t v) const {
        set_address(control::kFirstFree, static_cast<std::int32_t>(v));
    }

    bool is_data_array(std::int64_t k) const { return k >= control::kFirstDataArray && k <= n; }
    // The layout opening made: N in range, the three tables, NWIWA and the first
    // free word consistent with the work array.
    bool sound() const {
        if (n < control::kFirstDataArray || 3 * n >= iwa.size) return false;
        if (iwa.word(control::kAddressOffset) != 2 * n) return false;
        const std::int64_t limit = nwiwa();
        if (limit < 3 * n + 1 || limit > iwa.size) return false;
        const std::int64_t f = first_free();
        return f >= 3 * n + 1 && f <= limit + 1;
    }
};

}  // namespace qel::tev::detail
