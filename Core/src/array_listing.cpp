#include "array_listing.hpp"

#include <cstring>

#include "file_directory.hpp"
#include "fixed_text.hpp"
#include "library_state.hpp"
#include "qellib.hpp"
#include "qellist.hpp"

namespace qel::core {
namespace {

constexpr std::int32_t kInitLocation = 200;
constexpr std::int32_t kDumpLocation = 205;
constexpr std::int32_t kInfoLocation = 210;
constexpr std::int32_t kArrayLocation = 220;
constexpr std::int32_t kArrayReadLocation = 225;

// Closes the unit and opens the result file on it, recording each failure.
LibraryContext& open_frame(std::int32_t location) {
    LibraryContext& context = qelutility().context;
    context.location = location;
    close_result_file(context);
    record_if_failed(context);
    open_result_file(context);
    record_if_failed(context);
    return context;
}

void close_frame(LibraryContext& context) {
    record_if_failed(context);
    close_result_file(context);
    record_if_failed(context);
}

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

// Whether all of the array's stored data lies within the file as it is now, so
// that a caller told its type and count will really get its elements.
bool data_on_file(int unit, std::int32_t number) {
    int address = 0, type = 0, allocated = 0, stored = 0, ierr = 0;
    qellib::QELIFP(unit, number, address, type, allocated, stored, ierr);
    if (ierr != 0 || address < 1) return false;
    const std::int64_t element_bytes = type == qellib::kDouble      ? 8
                                       : type == qellib::kCharacter ? 1
                                                                    : 4;
    const std::int64_t data_bytes = (static_cast<std::int64_t>(stored) * element_bytes + 3) / 4 * 4;
    const std::int64_t end = static_cast<std::int64_t>(address - 1) * 512 + data_bytes;
    return end <= open_file_bytes(unit);
}

// Whether the array may be read into a buffer sized from the last
// qellist_arrinfo: the file is opened anew for each call, and another program
// may have rewritten it in between.
bool fits_last_info(const LibraryContext& context, std::int32_t number, std::int32_t type,
                    std::int32_t count) {
    const LibraryContext::ArrayInfo& info = context.last_info;
    return info.number != number || (info.type == type && count <= info.count);
}

}  // namespace

void qellist_init() {
    LibraryContext& context = qelutility().context;
    context.location = kInitLocation;
    route_file_library_messages(context);
    open_frame(kInitLocation);
    if (context.status >= 0) {
        int status = 0;
        qellist::GET_FTIMESTAMP(context.result_unit, context.timestamp, status);
        qellist::GET_ARRAYBOUND(context.result_unit, context.maxarrs, status);
        context.status = status;
    }
    close_frame(context);
}

void qellist_arrinfo(std::int32_t* type, std::int32_t* count, const std::int32_t* qelnum,
                     char* type_name) {
    LibraryContext& context = open_frame(kInfoLocation);
    std::int32_t new_type = type != nullptr ? *type : 0;
    std::int32_t new_count = count != nullptr ? *count : 0;
    int status = 0;
    qellist::GET_ARRINFO(context.result_unit, given_number(qelnum), new_type, new_count,
                         context.type_name, status);
    if (status == 0 && new_count > 0 && !data_on_file(context.result_unit, given_number(qelnum))) {
        new_type = type != nullptr ? *type : 0;
        new_count = count != nullptr ? *count : 0;
        status = kChangedArrayStatus;
    }
    context.status = status;
    if (type != nullptr) *type = new_type;
    if (count != nullptr) *count = new_count;
    context.last_info = {given_number(qelnum), new_type, new_count};
    close_frame(context);
    if (type_name != nullptr) {
        const std::string_view name =
            text::trim_right({context.type_name.data(), context.type_name.size()});
        std::memcpy(type_name, name.data(), name.size());
        type_name[name.size()] = '\0';
    }
}

void qellist_array(void* buffer, const std::int32_t* qelnum) {
    LibraryContext& context = open_frame(kArrayLocation);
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
        const auto n = static_cast<std::size_t>(count);
        switch (type) {
            case qellib::kInteger:
                qellist::GET_IARRAY(context.result_unit, number,
                                    {static_cast<std::int32_t*>(buffer), n}, status);
                break;
            case qellib::kReal:
                qellist::GET_RARRAY(context.result_unit, number, {static_cast<float*>(buffer), n},
                                    status);
                break;
            case qellib::kDouble:
                qellist::GET_DARRAY(context.result_unit, number, {static_cast<double*>(buffer), n},
                                    status);
                break;
            default:
                break;  // complex and character arrays are not copied
        }
        context.status = status;
    }
    context.location = kArrayReadLocation;
    close_frame(context);
}

void qellist_dump() {
    LibraryContext& context = open_frame(kDumpLocation);
    int status = 0;
    qellist::LSTMFP(context.result_unit, context.error_unit, status);
    context.status = status;
    close_frame(context);
}

}  // namespace qel::core
