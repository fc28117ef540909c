// The exports that look at the result file directly, beside the data manager:
// time stamp and highest array number, one array's description and contents,
// and the directory listing. Each opens the result file and closes it again.
#include <cstring>

#include "file_directory.hpp"
#include "fixed_text.hpp"
#include "library_state.hpp"
#include "qellib.hpp"
#include "qellist.hpp"
#include "qelutility_mod.h"
#include "result_file_frame.hpp"

namespace qel::core {
namespace {

// Location codes of the "error, lab:" records.
constexpr std::int32_t kInitLocation = 200;
constexpr std::int32_t kDumpLocation = 205;
constexpr std::int32_t kInfoLocation = 210;
constexpr std::int32_t kArrayLocation = 220;
constexpr std::int32_t kArrayReadLocation = 225;

// Informational and warning messages only to the error channel; errors also
// to standard output, where the caller sees them.
void route_file_library_messages(const LibraryContext& context) {
    qellib::QELINI(context.output_unit);
    qellib::QELOUT(
        {{{0, 0, context.output_unit, context.output_unit},
          {context.error_unit, context.error_unit, context.error_unit, context.error_unit}}});
}

std::int32_t given_number(const std::int32_t* qelnum) {
    return qelnum != nullptr ? *qelnum : 0;
}

// Status of an array the file does not hold as its directory describes it:
// grown since the caller sized its buffer, or cut off by a truncation.
constexpr std::int32_t kChangedArrayStatus = -1;

// Whether the array may be read into a buffer sized from the last
// qellist_arrinfo: the file is opened anew for each call, and another program
// may have rewritten it in between.
bool fits_last_info(const LibraryContext& context, std::int32_t number, std::int32_t type,
                    std::int32_t count) {
    const LibraryContext::ArrayInfo& info = context.last_info;
    return info.number != number || (info.type == type && count <= info.count);
}

// Reads `count` elements of the array into the caller's buffer by its type;
// complex and character arrays are not copied.
void read_elements(int unit, std::int32_t number, std::int32_t type, std::int32_t count,
                   void* buffer, int& status) {
    const auto n = static_cast<std::size_t>(count);
    switch (type) {
        case QEL_TYPE_INTEGER:
            qellist::GET_IARRAY(unit, number, {static_cast<std::int32_t*>(buffer), n}, status);
            break;
        case QEL_TYPE_REAL:
            qellist::GET_RARRAY(unit, number, {static_cast<float*>(buffer), n}, status);
            break;
        case QEL_TYPE_DOUBLE:
            qellist::GET_DARRAY(unit, number, {static_cast<double*>(buffer), n}, status);
            break;
        default:
            break;
    }
}

}  // namespace
}  // namespace qel::core

using namespace qel::core;
namespace qellist = qel::qellist;

extern "C" {

void qellist_init() {
    LibraryContext& context = qelutility().context;
    context.location = kInitLocation;
    route_file_library_messages(context);
    ResultFileFrame frame(context, kInitLocation);
    if (context.status >= 0) {
        int status = 0;
        qellist::GET_FTIMESTAMP(context.result_unit, context.timestamp, status);
        qellist::GET_ARRAYBOUND(context.result_unit, context.maxarrs, status);
        context.status = status;
    }
    record_if_failed(context);
}

void qellist_arrinfo(std::int32_t* type, std::int32_t* count, const std::int32_t* qelnum,
                     char* type_name) {
    LibraryContext& context = qelutility().context;
    {
        ResultFileFrame frame(context, kInfoLocation);
        std::int32_t new_type = type != nullptr ? *type : 0;
        std::int32_t new_count = count != nullptr ? *count : 0;
        int status = 0;
        qellist::GET_ARRINFO(context.result_unit, given_number(qelnum), new_type, new_count,
                             context.type_name, status);
        if (status == 0 && new_count > 0 &&
            !qellist::array_on_file(context.result_unit, given_number(qelnum))) {
            new_type = type != nullptr ? *type : 0;
            new_count = count != nullptr ? *count : 0;
            status = kChangedArrayStatus;
        }
        context.status = status;
        if (type != nullptr) *type = new_type;
        if (count != nullptr) *count = new_count;
        context.last_info = {given_number(qelnum), new_type, new_count};
        record_if_failed(context);
    }
    if (type_name != nullptr) {
        const std::string_view name =
            qel::text::trim_right({context.type_name.data(), context.type_name.size()});
        std::memcpy(type_name, name.data(), name.size());
        type_name[name.size()] = '\0';
    }
}

void qellist_array(void* buffer, const std::int32_t* qelnum) {
    LibraryContext& context = qelutility().context;
    ResultFileFrame frame(context, kArrayLocation);
    const std::int32_t number = given_number(qelnum);
    std::int32_t type = 0;
    std::int32_t count = 0;
    std::array<char, qellist::kTypeNameLength> own_name{};
    int status = 0;
    qellist::GET_ARRINFO(context.result_unit, number, type, count, own_name, status);
    context.status = status;
    if (status == 0 && !fits_last_info(context, number, type, count)) {
        context.status = kChangedArrayStatus;
        record_location(context);
    } else if (status != 0) {
        record_location(context);
    } else if (buffer != nullptr && count > 0) {
        read_elements(context.result_unit, number, type, count, buffer, status);
        context.status = status;
    }
    context.location = kArrayReadLocation;
    record_if_failed(context);
}

void qellist_dump() {
    LibraryContext& context = qelutility().context;
    ResultFileFrame frame(context, kDumpLocation);
    int status = 0;
    qellist::LSTMFP(context.result_unit, context.error_unit, status);
    context.status = status;
    record_if_failed(context);
}

}  // extern "C"
