/*
 * Manages storage inside one shared work array by handing out words from a single first free word
 * upward. Three tables at the array's start hold each array number's element count, words per
 * element and first word; numbers below 11 are kept for control words and the tables themselves.
 * DMSOPN must lay out the tables first; MCMDEF then records a shape, MCMALC gives it words and
 * returns an element pointer, and MCMREL closes the gap by moving higher arrays down. A pointer
 * obtained before a release may therefore be stale and has to be asked for again.
 */
#include "storage.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "control_area.hpp"
#include "messages.hpp"

namespace qel::tev {

using detail::ControlArea;
using detail::decrease;

namespace {

// Reports storage-layer message `number` and counts the error.
void fail(const ControlArea& area, std::int32_t& status, std::int32_t number, std::int32_t label,
          std::int64_t v1 = 0, std::int64_t v2 = 0, std::int64_t v3 = 0) {
    // Each report changes two tallies: the counter kept in the work array, which everyone using
    // that array shares, and the caller's own status.
    detail::decrease_error_count(area.iwa);
    decrease(status);
    MCMMSG(number, v1, v2, v3, label, area.print_unit());
}

constexpr std::int32_t kMaxWordsPerElement = 10;

// One array to move down during a release.
struct Move {
    std::int64_t address;
    std::int32_t k;
    std::int64_t words;  // words per element * count
    // 0 means the array stays in place; a real start is at least 1, so the two cannot be confused.
    std::int64_t new_address = 0;
};

// Lowest start at or after `next` that keeps element alignment, made odd.
std::int64_t aligned_start(std::int64_t next, std::int64_t wpe) {
    // Element starts lie one word past a multiple of wpe, so next - 1 is rounded up to such a
    // multiple. With next = 304, wpe 2 gives 305, while wpe 1 gives 304, which the next step
    // raises to 305.
    std::int64_t s = ((next - 1 + wpe - 1) / wpe) * wpe + 1;
    if (s % 2 == 0) ++s;
    return s;
}

// Arrays 11 .. m above `next`, in the order the compaction takes them (lowest
// address first, then lowest number); empty with ok=false when the tables are
// corrupt.
bool arrays_above(const ControlArea& area, std::int64_t m, std::int64_t next,
                  std::vector<Move>& moves) {
    for (std::int64_t j = control::kFirstDataArray; j <= m; ++j) {
        const std::int64_t a = area.address(j);
        // Numbers without storage have address 0 and drop out here, before their shape is checked,
        // so an undefined number is not taken for corruption.
        if (a <= next) continue;
        const std::int64_t w = area.wpe(j);
        const std::int64_t c = area.count(j);
        if (w <= 0 || c < 0) return false;
        moves.push_back({a, static_cast<std::int32_t>(j), w * c});
    }
    std::sort(moves.begin(), moves.end(), [](const Move& x, const Move& y) {
        return x.address != y.address ? x.address < y.address : x.k < y.k;
    });
    return true;
}

// Works out the new places before anything moves, so that a corrupt table is
// found while the work array is still untouched. Returns the new end (NEXT).
std::int64_t plan_moves(const ControlArea& area, std::int64_t next, std::vector<Move>& moves,
                        bool& ok) {
    const std::int64_t limit = area.nwiwa();
    ok = true;
    for (Move& move : moves) {
        if (move.address <= next) continue;  // passed by an earlier move: stays
        const std::int64_t s = aligned_start(next, area.wpe(move.k));
        // Storage must lie inside the used area and may only move down.
        if (move.words > limit - move.address + 1 || s > move.address) {
            ok = false;
            return next;
        }
        move.new_address = s;
        next = s + move.words;
    }
    return next;
}

}  // namespace

void DMSOPN(WorkArray iwa, std::int32_t nwiwa, std::int32_t nla, int unit, std::int32_t& status) {
    const std::int64_t n = -static_cast<std::int64_t>(nla);
    // Three tables of N words and one free word must fit, and N must reach the first data array.
    // The test comes before the clearing, so a refused call does not wipe tables already there.
    if (n < control::kFirstDataArray || nwiwa < 3 * n + 1 || nwiwa > iwa.size) {
        report_dmsopn(unit, nwiwa, nla);
        detail::decrease_error_count(iwa);
        decrease(status);
        return;
    }
    // The routines below rely on these zeros: words per element 0 means undefined, address 0 means
    // no storage.
    std::fill_n(iwa.words, 3 * n + 1, 0);
    const auto n32 = static_cast<std::int32_t>(n);
    ControlArea area{iwa, n};
    iwa[control::kAddressOffset] = 2 * n32;
    iwa[control::kBookEnd] = 3 * n32;
    iwa[control::kPrintUnit] = unit;
    iwa[control::kClearFlag] = 1;
    // Entering the tables as arrays 6 to 8 lets INGET1 and PUTIN1 reach them like other arrays.
    // With N = 100 they start at words 1, 101 and 201, and word 301 is the first free one.
    for (std::int64_t table = 6; table <= 8; ++table) {
        area.set_count(table, n32);
        area.set_wpe(table, 1);
    }
    area.set_first_free(3 * n + 1);
    area.set_address(control::kNwiwa, nwiwa);
    area.set_address(control::kHighWater, 3 * n32 + 1);
    area.set_address(6, 1);
    area.set_address(7, n32 + 1);
    area.set_address(8, 2 * n32 + 1);
}

void MCMDEF(WorkArray iwa, std::int32_t k, std::int32_t count, std::int32_t words_per_element,
            std::int32_t label, std::int32_t& status) {
    const ControlArea area{iwa};
    if (!area.is_data_array(k)) return fail(area, status, kIllegalDataArray, label, k);
    if (words_per_element < 1 || words_per_element > kMaxWordsPerElement) {
        return fail(area, status, kIllegalWordsPerElement, label, words_per_element, k);
    }
    if (count < 0) return fail(area, status, kNegativeDimension, label, k);
    // MCMREL works out how many words to move from count and words per element, so the shape must
    // not change while the array has storage.
    if (area.address(k) > 0) return fail(area, status, kRedefineWithStorage, label, k);
    area.set_count(k, count);
    area.set_wpe(k, words_per_element);
}

std::int32_t MCMALC(WorkArray iwa, std::int32_t k, std::int32_t label, std::int32_t& status) {
    const ControlArea area{iwa};
    if (!area.is_data_array(k)) return fail(area, status, kIllegalDataArray, label, k), 0;
    const std::int64_t w = area.wpe(k);
    const std::int64_t a = area.address(k);
    const std::int64_t count = area.count(k);
    if (count < 0 || w < 0 || a < 0 || !area.sound())
        return fail(area, status, kStorageCorrupt, label), 0;
    if (w == 0) return fail(area, status, kAllocateUndefined, label, k), 0;
    if (a != 0) {
        // Asking again is reported but not counted as an error, and the caller still gets the
        // pointer.
        MCMMSG(kOldStorageUsed, k, 0, 0, label, area.print_unit());
        return static_cast<std::int32_t>((a - 1) / w + 1);
    }
    const std::int64_t f = area.first_free();
    // Finds q, the number of whole elements that fit before the new start, so that the storage
    // begins at element q + 1. With f = 303 and w = 4: t = 302, q = 76, the start is word 305 and
    // the pointer is 77.
    const std::int64_t t = (f % 2 != 0) ? f - 1 : f;
    const std::int64_t q = (t + w - 1) / w;
    const std::int64_t s = q * w + 1;
    // An empty array still takes at least one word, so the next allocation cannot get the same
    // address. Keeping the end odd lets a following 64-bit array start there without a gap.
    std::int64_t e = count == 0 ? s + 1 : s + w * count;
    if (e % 2 == 0) ++e;
    const std::int64_t limit = area.nwiwa();
    // e is the first word after the array, so limit + 1 is still allowed: the array then fills the
    // work array exactly.
    if (e > limit + 1)
        return fail(area, status, kStorageExceeded, label, limit, e - (limit + 1), k), 0;
    area.set_address(k, static_cast<std::int32_t>(s));
    area.set_first_free(e);
    if (area.high_water() < e - 1) {
        area.set_address(control::kHighWater, static_cast<std::int32_t>(e - 1));
    }
    return static_cast<std::int32_t>(q + 1);
}

void MCMREL(WorkArray iwa, std::int32_t k, std::int32_t label, std::int32_t& status) {
    const ControlArea area{iwa};
    if (!area.is_data_array(k)) return fail(area, status, kIllegalDataArray, label, k);
    const std::int64_t count = area.count(k);
    if (count < 0) return fail(area, status, kNegativeShrinking, label, k);
    const std::int64_t a = area.address(k);
    // An empty array only loses its address; nothing is moved and the first free word stays as it
    // was.
    if (count == 0 || a == 0) return area.set_address(k, 0);
    if (area.wpe(k) <= 0 || a < 0 || !area.sound())
        return fail(area, status, kStorageCorrupt, label);

    std::int64_t m = area.n;
    while (m >= control::kFirstDataArray && area.wpe(m) <= 0) --m;
    if (m < control::kFirstDataArray) return fail(area, status, kStorageCorrupt, label);

    // Everything is planned before the first copy, so a corrupt table ends the call with all data
    // in place. Example: releasing 3 one-word elements at 301, with 4 two-word elements at 305
    // above them, plans a move to 301 and a new end of 309; that array's pointer changes from 153
    // to 151.
    std::vector<Move> moves;
    bool ok = arrays_above(area, m, a, moves);
    std::int64_t next = ok ? plan_moves(area, a, moves, ok) : a;
    if (!ok) return fail(area, status, kStorageCorrupt, label);

    // Lowest address first matters: each array lands in room already vacated, whereas another
    // order could overwrite words still waiting to be moved.
    for (const Move& move : moves) {
        if (move.new_address == 0) continue;
        // Downward copy of possibly overlapping words: the same as copying the
        // lowest word first.
        std::memmove(&iwa[move.new_address], &iwa[move.address],
                     static_cast<std::size_t>(move.words) * sizeof(std::int32_t));
        area.set_address(move.k, static_cast<std::int32_t>(move.new_address));
    }
    if (next % 2 == 0) ++next;
    area.set_first_free(next);
    area.set_address(k, 0);
}

// Unlike the allocation routines, this accepts numbers below 11, so the tables can be read too:
// array 6 with index k gives the count of array k. The index counts single words, whatever the
// words per element.
std::int32_t INGET1(WorkArray iwa, std::int32_t array, std::int32_t index) {
    const int unit = iwa.word(control::kPrintUnit);
    const std::int64_t n = iwa.word(control::kMaxArray);
    if (array < 1 || array > n) {
        report_entry_fault(unit, "INGET1", EntryFault::illegal_array, array, n);
        return 0;
    }
    const std::int64_t count = iwa.word(array);
    if (index < 1 || index > count) {
        report_entry_fault(unit, "INGET1", EntryFault::illegal_index, array, count, index);
        return 0;
    }
    const std::int64_t p = iwa.word(static_cast<std::int64_t>(iwa.word(1)) + array);
    if (p <= 0 || !iwa.holds(p + index - 1, 1)) {
        report_entry_fault(unit, "INGET1", EntryFault::not_in_work_array, array, p);
        return 0;
    }
    return iwa[p + index - 1];
}

void PUTIN1(WorkArray iwa, std::int32_t array, std::int32_t index, std::int32_t value) {
    const int unit = iwa.word(control::kPrintUnit);
    const std::int64_t n = iwa.word(control::kMaxArray);
    if (array < 1 || array > n) {
        return report_entry_fault(unit, "PUTIN1", EntryFault::illegal_array, array, n);
    }
    const std::int64_t count = iwa.word(array);
    if (index < 1 || index > count) {
        return report_entry_fault(unit, "PUTIN1", EntryFault::illegal_index, array, count, index);
    }
    // Word 1 holds 2N, so this reads the address table. A number without storage gives p = 0 and
    // is refused below, before anything is written.
    const std::int64_t p = iwa.word(static_cast<std::int64_t>(iwa.word(1)) + array);
    if (p <= 0 || !iwa.holds(p + index - 1, 1)) {
        return report_entry_fault(unit, "PUTIN1", EntryFault::not_in_work_array, array, p);
    }
    iwa[p + index - 1] = value;
}

std::int32_t MCMFRE(WorkArray iwa) {
    const ControlArea area{iwa};
    // Gives 0 when the work array is exactly full, as the first free word is then NWIWA + 1.
    const std::int64_t free = static_cast<std::int64_t>(area.nwiwa()) - area.first_free() + 1;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        free, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace qel::tev
