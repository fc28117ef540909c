#include "qellib.hpp"
#include "recall.hpp"

namespace qel::recall {
namespace {

// `count` elements of T at the start of `bytes`, or nothing when they do not fit.
template <typename T>
std::span<T> typed_prefix(std::span<std::byte> bytes, std::int32_t count) {
    const auto need = static_cast<std::uint64_t>(count) * sizeof(T);
    if (count < 0 || need > bytes.size()) return {};
    return {reinterpret_cast<T*>(bytes.data()), static_cast<std::size_t>(count)};
}

// Reads with the reader of `type`; returns its ierr, or -1 when the destination
// cannot take `count` elements.
int read_typed(std::span<std::int32_t> ints, std::span<std::byte> reals, std::int32_t count,
               std::int32_t qel_number, int type, int narrow, int qel_unit) {
    int ierr = 0;
    switch (type) {
        case qellib::kInteger:
            if (count < 0 || static_cast<std::uint64_t>(count) > ints.size()) return -1;
            qellib::QELGIN(ints.first(static_cast<std::size_t>(count)), count, qel_number, qel_unit,
                           ierr);
            return ierr;
        case qellib::kReal: {
            const auto dest = typed_prefix<float>(reals, count);
            if (dest.size() != static_cast<std::size_t>(count)) return -1;
            qellib::QELGRE(dest, count, qel_number, qel_unit, ierr);
            return ierr;
        }
        case qellib::kDouble: {
            const auto dest = typed_prefix<double>(reals, count);
            if (dest.size() != static_cast<std::size_t>(count)) return -1;
            if (narrow == 1) {
                qellib::QELGRD(dest, count, qel_number, qel_unit, ierr);
            } else {
                qellib::QELGDP(dest, count, qel_number, qel_unit, ierr);
            }
            return ierr;
        }
        default:
            return 0;  // other types are not read, which is no failure
    }
}

}  // namespace

void GTAQEL(std::span<std::int32_t> ints, std::span<std::byte> reals, std::int32_t count,
            std::int32_t qel_number, int type, int narrow, int qel_unit, int print_unit,
            int& status) {
    tev::MessageBuffer& message = recall_state().gtaqel_message;
    message.clear();
    if (read_typed(ints, reals, count, qel_number, type, narrow, qel_unit) != 0) {
        status = -1;
        message.set("*** ERROR IN GTAQEL ***");
    }
    if (status < 0) tev::MSGSTO(print_unit, message);
}

}  // namespace qel::recall
