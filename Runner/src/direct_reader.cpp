#include "direct_reader.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "qellib.hpp"
#include "qellist.hpp"

namespace k7m {

namespace {

namespace qellib = qel::qellib;
namespace qellist = qel::qellist;

// The runner's own file table (this copy of the file library is not the
// result library's): one unit, silent, since standard output is the
// protocol's.
constexpr int kUnit = 11;
constexpr int kSilent = 0;

void silence_file_library() {
    qellib::QELINI(kSilent);
    qellib::QELOUT({{{kSilent, kSilent, kSilent, kSilent}, {kSilent, kSilent, kSilent, kSilent}}});
}

template <class Element>
std::span<Element> elements(void* into, std::int32_t count) {
    return {static_cast<Element*>(into), static_cast<std::size_t>(count)};
}

}  // namespace

DirectReader::DirectReader(const std::string& path) {
    silence_file_library();
    std::string name = path;
    int ierr = 0;
    qellib::QELOLD(kUnit, name, ierr);
    opened_ = ierr == 0;
    if (!opened_) return;
    int status = 0;
    qellist::GET_ARRAYBOUND(kUnit, highest_, status);
    if (status != 0) highest_ = 0;
    // The header's count is only a claim: no more arrays than the file has
    // room for directory entries, so a damaged header cannot make a listing
    // walk billions of numbers.
    bytes_ = qellist::open_file_bytes(kUnit);
    const std::int64_t room =
        bytes_ / (std::int64_t{qellib::mfp::kEntryWords} * qellib::kWordBytes);
    highest_ = static_cast<std::int32_t>(std::min<std::int64_t>(highest_, room));
}

DirectReader::~DirectReader() {
    int ierr = 0;
    qellib::QELCLS(kUnit, ierr);
}

std::optional<DirectoryEntry> DirectReader::describe(std::int32_t number) const {
    if (!opened_ || number < 1 || number > highest_) return std::nullopt;
    DirectoryEntry entry{number, 0, 0};
    std::array<char, qellist::kTypeNameLength> type_name{};
    int status = 0;
    qellist::GET_ARRINFO(kUnit, number, entry.type, entry.count, type_name, status);
    if (status != 0 || entry.count < 0) return std::nullopt;
    if (entry.count > 0 && !qellist::array_within(kUnit, number, bytes_)) return std::nullopt;
    return entry;
}

bool DirectReader::cut_off(std::int32_t number) const {
    if (!opened_ || number < 1 || number > highest_) return false;
    std::int32_t type = 0;
    std::int32_t count = 0;
    std::array<char, qellist::kTypeNameLength> type_name{};
    int status = 0;
    qellist::GET_ARRINFO(kUnit, number, type, count, type_name, status);
    return status == 0 && count > 0 && !qellist::array_within(kUnit, number, bytes_);
}

bool DirectReader::read(const DirectoryEntry& entry, void* into) const {
    int status = 0;  // the readers set it only when they fail
    switch (entry.type) {
        case qellib::kInteger:
            qellist::GET_IARRAY(kUnit, entry.number, elements<std::int32_t>(into, entry.count),
                                status);
            break;
        case qellib::kReal:
            qellist::GET_RARRAY(kUnit, entry.number, elements<float>(into, entry.count), status);
            break;
        case qellib::kDouble:
            qellist::GET_DARRAY(kUnit, entry.number, elements<double>(into, entry.count), status);
            break;
        default:
            return false;
    }
    return status == 0;
}

}  // namespace k7m
