#include <string>

#include "fixed_text.hpp"
#include "qellib.hpp"
#include "qellist.hpp"

namespace qel::qellist {

std::string_view type_name(std::int32_t type) {
    switch (type) {
        case qellib::kInteger:
            return "Integer";
        case qellib::kReal:
            return "Real";
        case qellib::kDouble:
            return "Double Precision";
        case qellib::kComplex:
            return "Complex";
        case qellib::kCharacter:
            return "Character";
        default:
            return "Non Allocated";
    }
}

void GET_ARRINFO(int unit, std::int32_t number, std::int32_t& type, std::int32_t& count,
                 std::span<char, kTypeNameLength> name, int& status) {
    status = 0;
    std::int32_t highest = 0;
    int bound_status = 0;
    GET_ARRAYBOUND(unit, highest, bound_status);
    if (number > highest) {
        status = -1;
        return;
    }
    int address = 0, entry_type = 0, allocated = 0, stored = 0, ierr = 0;
    qellib::QELIFP(unit, number, address, entry_type, allocated, stored, ierr);
    // An array whose stored count differs from its allocated one is refused
    // without handing out its values: a caller would size a buffer for a
    // count that the read then refuses to fill.
    if (ierr != 0 || allocated != stored) {
        status = -1;
        return;
    }
    type = entry_type;
    count = stored;
    text::put(name, type_name(entry_type));
}

}  // namespace qel::qellist
