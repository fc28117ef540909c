/*
 * Moves text between C buffers, blank-padded internal strings and integer character codes. Reading
 * looks for the NUL within a limit before any view is made, and writing cuts the text so that it
 * and its NUL fit the slot. Unusable input comes back as no value or as blank text.
 */
#include "text_slots.hpp"

#include <algorithm>
#include <cstring>

#include "fixed_text.hpp"
#include "units.hpp"

namespace qel::core {

std::optional<std::string_view> read_c_text(const char* text, std::size_t limit) {
    if (text == nullptr) return std::nullopt;
    const void* nul = std::memchr(text, '\0', limit);
    if (nul == nullptr) return std::nullopt;
    return std::string_view(text, static_cast<std::size_t>(static_cast<const char*>(nul) - text));
}

std::string read_array_name(const char* text) {
    const std::optional<std::string_view> name = read_c_text(text, QEL_NAME_LIMIT);
    return text::padded(name.value_or(std::string_view{}), kNameLength);
}

void put_slot(char* buffer, std::int64_t index, std::size_t slot_size, std::string_view value) {
    // One byte is held back for the NUL: a slot of 9 bytes takes at most 8 characters. `slot_size`
    // must be at least 1, since 0 would wrap to a huge length.
    const std::string_view kept = text::trim_right(value.substr(0, slot_size - 1));
    char* slot = buffer + index * static_cast<std::int64_t>(slot_size);
    std::memcpy(slot, kept.data(), kept.size());
    slot[kept.size()] = '\0';
}

std::string INT2CH(std::span<const std::int32_t> codes, std::int32_t n, std::size_t length,
                   int unit, int& status) {
    std::string out(length, ' ');
    if (n < 1) {
        for (const char* record : {"", ""}) platform::unit_write(unit, record);
        platform::unit_write(unit, "   Error in routine *INT2CH*");
        for (const char* record : {"", ""}) platform::unit_write(unit, record);
        // "Inpus" is kept as the stored logs spell it: readers of the error
        // channel compare the line.
        platform::unit_write(
            unit, "   Inpus string has illegal length            :" + text::int_field(n, 10));
        --status;
        return out;
    }
    // `n` is at least 1 here, so the cast cannot turn a negative count into a huge one.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), codes.size());
    for (std::size_t k = 0; k < count && k < length; ++k) {
        if (codes[k] == 0) break;
        out[k] = static_cast<char>(codes[k] & 0xFF);
    }
    return out;
}

}  // namespace qel::core
