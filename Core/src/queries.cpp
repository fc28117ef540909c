// The queries: counts, texts and lookups about the recalled file. They read
// the library context and the work array only, and never read past the
// storage of the name array they decode: every count they hand out is cut to
// what that array holds, so a caller sizing its buffer from a count is safe.
#include <algorithm>

#include "fixed_text.hpp"
#include "library_state.hpp"
#include "name_lookups.hpp"
#include "qelutility_mod.h"
#include "text_slots.hpp"

namespace qel::core {
namespace {

// Number of names of `width` codes that the array really holds.
std::int64_t names_held(const ArrayExtent& array, std::int64_t width) {
    return static_cast<std::int64_t>(qelutility().words_of(array).size()) /
           std::max<std::int64_t>(width, 1);
}

// A count cut to what its name array holds; counts of 0 or less stay as given.
std::int32_t bounded(std::int32_t count, const ArrayExtent& array, std::int64_t width) {
    if (count <= 0) return count;
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, names_held(array, width)));
}

// Name i (0-based) of `width` codes from `array`, decoded into `length` characters.
std::string decode_name(const ArrayExtent& array, std::int64_t i, std::int32_t width,
                        std::size_t length) {
    const std::span<const std::int32_t> codes = qelutility().words_of(array);
    // Queries leave the library status alone: a name that cannot be decoded
    // shows on the error channel only.
    int scratch = 0;
    if (width < 1) return INT2CH({}, width, length, qelutility().context.error_unit, scratch);
    const auto first = static_cast<std::size_t>(i * width);
    const std::span<const std::int32_t> name =
        first < codes.size() ? codes.subspan(first) : std::span<const std::int32_t>{};
    return INT2CH(name, width, length, qelutility().context.error_unit, scratch);
}

struct ResultRun {
    const ArrayExtent* array;
    std::int32_t count;
};

std::array<ResultRun, 4> result_runs() {
    const RecallValues& r = qelutility().context.recall;
    return {{{&r.icnres, r.nnpres},
             {&r.icires, r.nipres},
             {&r.iceres, r.nelres},
             {&r.icgres, r.ncurgl}}};
}

std::int32_t run_length(const ResultRun& run) {
    return std::max(0, bounded(run.count, *run.array, kResultNameLength));
}

}  // namespace
}  // namespace qel::core

using namespace qel::core;
namespace text = qel::text;

extern "C" {

void get_timestamp(char* buffer) {
    const auto& stamp = qelutility().context.timestamp;
    put_slot(buffer, 0, stamp.size() + 1, std::string_view(stamp.data(), stamp.size()));
}

void get_header(char* buffer) {
    // Line 1 is recalled but not handed out: the interface gives callers
    // lines 2 to 4, three slots, and they size their buffers for three.
    const RecallValues& r = qelutility().context.recall;
    for (std::size_t i = 1; i < kHeaderLines; ++i)
        put_slot(buffer, i - 1, QEL_HEADER_SLOT, r.header[i]);
}

std::int32_t get_maxarrs() {
    return qelutility().context.maxarrs;
}
std::int32_t get_nloadsteps() {
    return qelutility().context.recall.nstep;
}
std::int32_t get_nloadprints() {
    return qelutility().context.recall.nlp;
}
std::int32_t get_maxloadprints() {
    return qelutility().context.recall.mxstep;
}

std::int32_t get_ngeoms() {
    const RecallValues& r = qelutility().context.recall;
    // Each name takes at least one word, also when LENCGR is unusable.
    return bounded(r.nelgrp, r.icegr, std::max(r.lencgr, 1));
}

void get_geomnames(char* buffer) {
    const RecallValues& r = qelutility().context.recall;
    const std::int32_t count = get_ngeoms();
    for (std::int32_t i = 0; i < count; ++i) {
        put_slot(buffer, i, QEL_GEOMETRY_SLOT,
                 decode_name(r.icegr, i, r.lencgr, kGeometryNameLength));
    }
}

std::int32_t get_nrestypes() {
    std::int32_t total = 0;
    for (const ResultRun& run : result_runs()) total += run_length(run);
    return total;
}

void get_resnames(char* buffer) {
    std::int64_t slot = 0;
    for (const ResultRun& run : result_runs()) {
        const std::int32_t count = run_length(run);
        for (std::int32_t i = 0; i < count; ++i, ++slot) {
            put_slot(buffer, slot, QEL_RESULT_SLOT,
                     decode_name(*run.array, i, kResultNameLength, kResultNameLength));
        }
    }
}

std::int32_t get_ndynrestypes() {
    const RecallValues& r = qelutility().context.recall;
    return bounded(r.ndynres, r.icdynr, kDynamicNameLength);
}

void get_dynresnames(char* buffer) {
    const RecallValues& r = qelutility().context.recall;
    const std::int32_t count = get_ndynrestypes();
    for (std::int32_t i = 0; i < count; ++i) {
        put_slot(buffer, i, QEL_DYNAMIC_RESULT_SLOT,
                 decode_name(r.icdynr, i, kDynamicNameLength, kDynamicNameLength));
    }
}

std::int32_t get_narrnames() {
    const LibraryContext& context = qelutility().context;
    const auto held = static_cast<std::int64_t>(context.directory_names.size() / 2);
    if (context.narr <= 0) return context.narr;
    return static_cast<std::int32_t>(std::min<std::int64_t>(context.narr, held));
}

void get_arrnams(char* buffer) {
    const std::int32_t count = get_narrnames();
    for (std::int32_t i = 0; i < count; ++i)
        put_slot(buffer, i, QEL_ARRAY_NAME_SLOT, directory_name(i));
}

std::int32_t find_arrnam(const char* name) {
    const std::string wanted = read_array_name(name);
    const std::int32_t count = get_narrnames();
    // Every entry is compared and the last equal one wins, not the first: for
    // a name the table lists twice callers have always been given the later
    // entry (and a blank name finds the last unnamed one).
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        if (directory_name_is(i, wanted)) found = i + 1;
    }
    return found;
}

std::int32_t find_arrnum(const char* name) {
    const std::string padded_name = read_array_name(name);
    return data_manager_number(text::trim_right(padded_name));
}

std::int32_t find_qelnum(const std::int32_t* loadstep, const char* name) {
    const std::int32_t step = loadstep != nullptr ? *loadstep : 0;
    const std::string padded_name = read_array_name(name);
    return qel_number(step, text::trim_right(padded_name));
}

}  // extern "C"
