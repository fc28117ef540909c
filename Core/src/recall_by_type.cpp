#include "recall_by_type.hpp"

#include <string>
#include <string_view>

#include "file_directory.hpp"
#include "fixed_text.hpp"
#include "library_state.hpp"
#include "name_lookups.hpp"
#include "program_tables.hpp"
#include "qelutility_mod.h"
#include "recall.hpp"
#include "tev.hpp"

namespace qel::core {
namespace {

// Which array-name list entry fills booking slot 11: LANTOR files keep their
// three book-keeping arrays at table entries 11-13, so their names start at 14.
constexpr std::int32_t kLantorShift = 3;
constexpr std::int32_t kNoShift = 0;

std::string booking_list(const LibraryContext& context, std::int32_t slots, std::int32_t shift) {
    std::string list(static_cast<std::size_t>(slots) * kNameLength, ' ');
    for (std::int32_t k = 11; k <= slots; ++k) {
        const auto entry = static_cast<std::size_t>(k + shift);  // 1-based list entry
        if (entry > context.array_names.size()) break;
        text::put(std::span<char>(list).subspan(static_cast<std::size_t>(k - 1) * kNameLength,
                                                kNameLength),
                  context.array_names[entry - 1]);
    }
    return list;
}

// Opens the file into the data manager and recalls structure, control and
// global data, as every recall starts.
void open_and_recall(Qelutility& q, std::int32_t shift) {
    LibraryContext& context = q.context;
    recall::INIQEL("OLD", context.path, 1, context.result_unit, context.output_unit,
                   context.error_unit, context.status);
    // Fewer than three names cannot hold the book-keeping arrays; such a
    // table gets an empty booking list.
    const std::int32_t slots = std::max(context.narr - 3, 0);
    const std::string list = booking_list(context, slots, shift);
    recall::INIDMS(q.view(), kWorkArrayWords, list, slots, kNameLength, context.result_unit,
                   context.error_unit, context.status);
    if (context.status != 0) context.status = -1;
    q.data_manager_open = true;

    const tev::WorkArray iwa = q.view();
    const std::int32_t numqel = tev::ARGTIP(iwa, tev::kNumqel, context.error_unit, context.status);
    tev::ARGTIP(iwa, tev::kKeyqel, context.error_unit, context.status);
    if (numqel > 0) {
        // The counters continue after the records the file already holds.
        for (std::int64_t e = 1; e <= 3; ++e)
            iwa.set_word(numqel + e - 1, iwa.word(numqel + e + 2));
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
std::int32_t parameter(Qelutility& q, const ArrayExtent& mstru, std::string_view identifier) {
    const std::span<const std::int32_t> words = q.words_of(mstru);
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

// Values only the DORVEN recall sets; the others clear them so that a second
// file never shows the names of the first.
void clear_dynamic_results(RecallValues& r) {
    r.icdynr = {};
    r.ndynres = 0;
}

void sum_result_types(RecallValues& r) {
    r.nrestypes = r.nnpres + r.nipres + r.nelres + r.ncurgl;
}

}  // namespace

void lantorpost_init() {
    Qelutility& q = qelutility();
    RecallValues& r = q.context.recall;
    open_and_recall(q, kLantorShift);
    clear_dynamic_results(r);
    r.ictext = locate(q, "ICTEXT");
    r.icegr = locate(q, "ICEGR");
    r.icnres = locate(q, "ICNRES");
    r.iceres = locate(q, "ICERES");
    r.icgres = locate(q, "ICGRES");
    const ArrayExtent mstru = locate(q, "MSTRU");
    r.icires = {};
    decode_header(q);
    r.lencgr = parameter(q, mstru, "LENCGR");
    parameter(q, mstru, "NELU  ");
    r.nelgrp = parameter(q, mstru, "NELGRP");
    r.nnpres = parameter(q, mstru, "NNPRES");
    r.nelres = parameter(q, mstru, "NELRES");
    r.ncurgl = parameter(q, mstru, "NCURGL");
    r.nstep = parameter(q, mstru, "NSTEP ");
    r.nlp = parameter(q, mstru, "NLP   ");
    r.mxstep = parameter(q, mstru, "MXSTEP");
    r.nipres = 0;
    sum_result_types(r);
}

void tirpanpost_init() {
    Qelutility& q = qelutility();
    RecallValues& r = q.context.recall;
    open_and_recall(q, kNoShift);
    clear_dynamic_results(r);
    r.ictext = locate(q, "ICTEXT");
    r.icegr = locate(q, "ICEGR");
    r.icnres = locate(q, "ICNRES");
    r.icires = locate(q, "ICIRES");
    r.icgres = locate(q, "ICGRES");
    const ArrayExtent mstru = locate(q, "MSTRU");
    r.iceres = {};
    decode_header(q);
    r.lencgr = parameter(q, mstru, "LENCGR");
    parameter(q, mstru, "NELU  ");
    r.nelgrp = parameter(q, mstru, "NELGRP");
    r.nnpres = parameter(q, mstru, "NNPRES");
    r.nipres = parameter(q, mstru, "NIPRES");
    r.nelres = parameter(q, mstru, "NELRES");
    r.ncurgl = parameter(q, mstru, "NCURGL");
    r.nstep = parameter(q, mstru, "NSTEP ");
    r.nlp = parameter(q, mstru, "NLP   ");
    r.mxstep = parameter(q, mstru, "MXSTEP");
    if (r.nelres > 0) r.iceres = locate(q, "ICERES");
    sum_result_types(r);
}

void dorven_init() {
    Qelutility& q = qelutility();
    RecallValues& r = q.context.recall;
    open_and_recall(q, kNoShift);
    // A post-processing file has no header text, geometries or result names.
    r.header = RecallValues::blank_header();
    r.lencgr = 0;
    r.nelgrp = 0;
    r.ictext = r.icegr = r.icnres = r.icires = r.iceres = r.icgres = {};
    const ArrayExtent mstru = locate(q, "MSTRU");
    r.nstep = r.nlp = r.mxstep = 1;
    for (const std::string_view identifier :
         {"MXDRST ", "NDRPACK", "NCOL   ", "LOADST ", "IDRPACK", "NDRSTEP"}) {
        parameter(q, mstru, identifier);
    }
    locate(q, "MPDYNR");
    locate(q, "MDYNR");
    r.icdynr = locate(q, "ICDYNR");
    r.nnpres = r.nipres = r.nelres = r.ncurgl = 0;
    r.nrestypes = 0;
    r.ndynres = parameter(q, mstru, "NDYNRES");
}

std::int32_t program_init() {
    Qelutility& q = qelutility();
    switch (q.context.program_type) {
        case kTirpan:
            tirpanpost_init();
            break;
        case kDorven:
            dorven_init();
            break;
        default:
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
    q.work_array.clear();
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

}  // namespace qel::core
