// The recall of a result file per program type (program_init and the three
// recalls on their own), the file directory copy for the array-name queries,
// and the release of both. The three recalls share one procedure and differ
// only in the plans below.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "file_directory.hpp"
#include "fixed_text.hpp"
#include "library_state.hpp"
#include "name_lookups.hpp"
#include "qelutility_mod.h"
#include "recall.hpp"
#include "tev.hpp"

namespace qel::core {
namespace {

// One step of a recall, after the file has been opened into the data manager
// and its structure, control and global data recalled.
struct RecallStep {
    enum Kind {
        kLocate,             // the position of array `name`
        kLocateWhenCounted,  // the same, only when `*count` > 0
        kParameter,          // structure parameter `name` from MSTRU
        kDecodeHeader,       // the header lines from ICTEXT
    } kind;
    std::string_view name;
    // Where the result goes. A step without a target reads a value only to
    // check that the file has it: a missing one fails the recall just as a
    // missing needed value does.
    ArrayExtent RecallValues::*position = nullptr;
    std::int32_t RecallValues::*value = nullptr;
    std::int32_t RecallValues::*count = nullptr;
};

using R = RecallValues;
using S = RecallStep;

struct RecallPlan {
    // List entry that fills booking slot 11: LANTOR files keep their three
    // book-keeping arrays at table entries 11-13, so their names start at 14.
    std::int32_t first_booked_entry;
    std::span<const RecallStep> steps;
    // Post-processing files have one load step of their own.
    bool single_load_step;
};

// The LANTOR recall looks ICERES up whatever NELRES says, so a file without
// element result names fails it; it has no integration-point results.
constexpr RecallStep kLantorSteps[] = {
    {S::kLocate, "ICTEXT", &R::ictext},
    {S::kLocate, "ICEGR", &R::icegr},
    {S::kLocate, "ICNRES", &R::icnres},
    {S::kLocate, "ICERES", &R::iceres},
    {S::kLocate, "ICGRES", &R::icgres},
    {S::kLocate, "MSTRU", &R::mstru},
    {S::kDecodeHeader, ""},
    {S::kParameter, "LENCGR", nullptr, &R::lencgr},
    {S::kParameter, "NELU  "},
    {S::kParameter, "NELGRP", nullptr, &R::nelgrp},
    {S::kParameter, "NNPRES", nullptr, &R::nnpres},
    {S::kParameter, "NELRES", nullptr, &R::nelres},
    {S::kParameter, "NCURGL", nullptr, &R::ncurgl},
    {S::kParameter, "NSTEP ", nullptr, &R::nstep},
    {S::kParameter, "NLP   ", nullptr, &R::nlp},
    {S::kParameter, "MXSTEP", nullptr, &R::mxstep},
};

// The TIRPAN recall (also for MERVIK files) has integration-point results and
// looks ICERES up only when the file has element results.
constexpr RecallStep kTirpanSteps[] = {
    {S::kLocate, "ICTEXT", &R::ictext},
    {S::kLocate, "ICEGR", &R::icegr},
    {S::kLocate, "ICNRES", &R::icnres},
    {S::kLocate, "ICIRES", &R::icires},
    {S::kLocate, "ICGRES", &R::icgres},
    {S::kLocate, "MSTRU", &R::mstru},
    {S::kDecodeHeader, ""},
    {S::kParameter, "LENCGR", nullptr, &R::lencgr},
    {S::kParameter, "NELU  "},
    {S::kParameter, "NELGRP", nullptr, &R::nelgrp},
    {S::kParameter, "NNPRES", nullptr, &R::nnpres},
    {S::kParameter, "NIPRES", nullptr, &R::nipres},
    {S::kParameter, "NELRES", nullptr, &R::nelres},
    {S::kParameter, "NCURGL", nullptr, &R::ncurgl},
    {S::kParameter, "NSTEP ", nullptr, &R::nstep},
    {S::kParameter, "NLP   ", nullptr, &R::nlp},
    {S::kParameter, "MXSTEP", nullptr, &R::mxstep},
    {S::kLocateWhenCounted, "ICERES", &R::iceres, nullptr, &R::nelres},
};

// A post-processing file has no header text, geometries or result names,
// only dynamic result names. Its identifiers are seven characters wide.
constexpr RecallStep kDorvenSteps[] = {
    {S::kLocate, "MSTRU", &R::mstru},
    {S::kParameter, "MXDRST "},
    {S::kParameter, "NDRPACK"},
    {S::kParameter, "NCOL   "},
    {S::kParameter, "LOADST "},
    {S::kParameter, "IDRPACK"},
    {S::kParameter, "NDRSTEP"},
    {S::kLocate, "MPDYNR"},
    {S::kLocate, "MDYNR"},
    {S::kLocate, "ICDYNR", &R::icdynr},
    {S::kParameter, "NDYNRES", nullptr, &R::ndynres},
};

// Slots before 11 belong to the data manager's own control arrays.
constexpr std::int32_t kFirstBookedSlot = tev::control::kFirstDataArray;
constexpr RecallPlan kLantorPlan{kFirstBookedSlot + tev::kBookArrays, kLantorSteps, false};
constexpr RecallPlan kTirpanPlan{kFirstBookedSlot, kTirpanSteps, false};
constexpr RecallPlan kDorvenPlan{kFirstBookedSlot, kDorvenSteps, true};

// Slots before kFirstBookedSlot stay blank.
std::string booking_list(const LibraryContext& context, std::int32_t slots,
                         std::int32_t first_entry) {
    std::string list(static_cast<std::size_t>(slots) * kNameLength, ' ');
    for (std::int32_t k = kFirstBookedSlot; k <= slots; ++k) {
        // 1-based list entry
        const auto entry =
            static_cast<std::size_t>(std::int64_t{k} - kFirstBookedSlot + first_entry);
        if (entry > context.array_names.size()) break;
        text::put(std::span<char>(list).subspan(static_cast<std::size_t>(k - 1) * kNameLength,
                                                kNameLength),
                  context.array_names[entry - 1]);
    }
    return list;
}

// Opens the file into the data manager and recalls structure, control and
// global data of load step 1, as every recall starts.
void open_and_recall(Qelutility& q, std::int32_t first_entry) {
    q.work_array_may_change();
    LibraryContext& context = q.context;
    recall::INIQEL("OLD", context.path, 1, context.result_unit, context.output_unit,
                   context.error_unit, context.status);
    // The table also holds the three book-keeping arrays, which the data
    // manager adds itself; fewer names give an empty booking list.
    const std::int32_t slots = std::max(context.narr - tev::kBookArrays, 0);
    const std::string list = booking_list(context, slots, first_entry);
    recall::INIDMS(q.view(), kWorkArrayWords, list, slots, kNameLength, context.result_unit,
                   context.error_unit, context.status);
    if (context.status != 0) context.status = -1;
    q.data_manager_open = true;

    const tev::WorkArray iwa = q.view();
    const std::int32_t numqel = tev::ARGTIP(iwa, tev::kNumqel, context.error_unit, context.status);
    tev::ARGTIP(iwa, tev::kKeyqel, context.error_unit, context.status);
    if (numqel > 0) {
        // The counters continue after the records the file already holds.
        for (std::int64_t e = 0; e < tev::kSeriesCount; ++e) {
            iwa.set_word(numqel + tev::numqel::kStructureCounter - 1 + e,
                         iwa.word(numqel + tev::numqel::kStructureRecords - 1 + e));
        }
    }
    for (const std::string_view instruction :
         {recall::kRecallStructure, recall::kRecallControl, recall::kRecallGlobal}) {
        recall::ARRECL(iwa, instruction, 1, context.result_unit, context.error_unit,
                       context.status);
    }
}

ArrayExtent locate(Qelutility& q, std::string_view name) {
    const std::int32_t pointer =
        tev::ARGTIP(q.view(), name, q.context.error_unit, q.context.status);
    return extent_of(name, pointer);
}

// A structure parameter from the recalled MSTRU; 0 when MSTRU is missing.
std::int32_t parameter(Qelutility& q, std::string_view identifier) {
    const std::span<const std::int32_t> words = q.words_of(q.context.recall.mstru);
    if (words.empty()) return 0;
    return recall::GTSTRU(words, identifier, q.context.error_unit, q.context.status,
                          static_cast<int>(identifier.size()));
}

void decode_header(Qelutility& q) {
    RecallValues& r = q.context.recall;
    const std::span<const std::int32_t> codes = q.words_of(r.ictext);
    r.header = RecallValues::blank_header();
    for (std::size_t i = 0; i < kHeaderLines; ++i) {
        const std::size_t first = i * kLineLength;
        const std::span<const std::int32_t> line =
            first < codes.size() ? codes.subspan(first) : std::span<const std::int32_t>{};
        r.header[i] =
            INT2CH(line, kLineLength, kLineLength, q.context.error_unit, q.context.status);
    }
}

void run_step(Qelutility& q, const RecallStep& step) {
    RecallValues& r = q.context.recall;
    switch (step.kind) {
        case RecallStep::kLocateWhenCounted:
            if (r.*step.count <= 0) return;
            [[fallthrough]];
        case RecallStep::kLocate: {
            const ArrayExtent found = locate(q, step.name);
            if (step.position != nullptr) r.*step.position = found;
            return;
        }
        case RecallStep::kParameter: {
            const std::int32_t value = parameter(q, step.name);
            if (step.value != nullptr) r.*step.value = value;
            return;
        }
        case RecallStep::kDecodeHeader:
            decode_header(q);
            return;
    }
}

// Every recall starts from the values of a freshly loaded library, so what a
// plan does not set never shows the previous file's data.
void run_recall(const RecallPlan& plan) {
    Qelutility& q = qelutility();
    open_and_recall(q, plan.first_booked_entry);
    RecallValues& r = q.context.recall;
    r = RecallValues{};
    if (plan.single_load_step) r.nstep = r.nlp = r.mxstep = 1;
    // No total of the four result counts is kept: they are the file's, and
    // their sum may not fit. get_nrestypes adds them once each is bounded by
    // the names stored.
    for (const RecallStep& step : plan.steps) run_step(q, step);
}

}  // namespace
}  // namespace qel::core

using namespace qel::core;

extern "C" {

void lantorpost_init() {
    run_recall(kLantorPlan);
}

void tirpanpost_init() {
    run_recall(kTirpanPlan);
}

void dorven_init() {
    run_recall(kDorvenPlan);
}

std::int32_t program_init() {
    Qelutility& q = qelutility();
    switch (q.context.program_type) {
        case QEL_PROGRAM_TIRPAN:
            tirpanpost_init();
            break;
        case QEL_PROGRAM_DORVEN:
            dorven_init();
            break;
        default:  // unknown, LANTOR and the reserved codes
            lantorpost_init();
            break;
    }
    // Without a work array nothing could be recalled; the caller must be able
    // to tell that from a file that is merely broken.
    if (q.words().empty()) q.context.status = QEL_NO_WORK_ARRAY;
    return q.context.status;
}

void program_finalize() {
    Qelutility& q = qelutility();
    // Handing the pages back reads as zeros everywhere, without writing 480 MB.
    q.clear_work_array();
    q.data_manager_open = false;
    std::vector<std::string>().swap(q.context.array_names);
}

void femtool_init() {
    LibraryContext& context = qelutility().context;
    FileDirectory directory = read_file_directory(context);
    context.narr = directory.count;
    context.directory_numqel = std::move(directory.numqel);
    context.directory_names = std::move(directory.names);
}

void femtool_finalize() {
    LibraryContext& context = qelutility().context;
    std::vector<std::int32_t>().swap(context.directory_numqel);
    std::vector<std::int32_t>().swap(context.directory_names);
}

}  // extern "C"
