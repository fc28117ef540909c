#include "qellib.hpp"
#include "qellist.hpp"

namespace qel::qellist {
namespace {

// Inquires `number` and reads its allocated elements straight into `buffer`
// with `reader`; a buffer that cannot hold them is not touched.
template <typename T, typename Reader>
void read_allocated(int unit, std::int32_t number, std::span<T> buffer, int& status,
                    Reader reader) {
    int address = 0, type = 0, allocated = 0, stored = 0, ierr = 0;
    qellib::QELIFP(unit, number, address, type, allocated, stored, ierr);
    if (ierr != 0 || allocated < 0 || static_cast<std::uint64_t>(allocated) > buffer.size()) {
        status = -1;
        return;
    }
    reader(buffer.first(static_cast<std::size_t>(allocated)), allocated, number, unit, ierr);
    if (ierr != 0) status = -1;
}

}  // namespace

void GET_IARRAY(int unit, std::int32_t number, std::span<std::int32_t> buffer, int& status) {
    read_allocated(unit, number, buffer, status, qellib::QELGIN);
}

void GET_RARRAY(int unit, std::int32_t number, std::span<float> buffer, int& status) {
    read_allocated(unit, number, buffer, status, qellib::QELGRE);
}

void GET_DARRAY(int unit, std::int32_t number, std::span<double> buffer, int& status) {
    read_allocated(unit, number, buffer, status, qellib::QELGDP);
}

}  // namespace qel::qellist
