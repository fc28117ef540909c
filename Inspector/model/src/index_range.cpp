/*
 * Turns a text "A:B" into a half-open range that is not empty and lies within `size` items. A text
 * that does not parse and a range that does not fit throw different messages, both worded with the
 * caller's option and noun.
 */
#include "model/index_range.hpp"

#include <charconv>
#include <optional>

#include "model/inspector_error.hpp"

namespace k7m::inspector {

namespace {

std::optional<std::size_t> bound(std::string_view text, std::size_t fallback) {
    if (text.empty()) return fallback;
    std::size_t value = 0;
    // For an unsigned type from_chars takes no sign or leading blank, and it reports overflow in
    // `ec`. "1:2:3" fails here, since "2:3" is not used up.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

IndexRange parse_index_range(std::string_view text, std::size_t size, std::string_view option,
                             std::string_view forms, std::string_view noun) {
    const auto colon = text.find(':');
    const auto first =
        colon == std::string_view::npos ? std::nullopt : bound(text.substr(0, colon), 0);
    const auto end =
        colon == std::string_view::npos ? std::nullopt : bound(text.substr(colon + 1), size);
    if (!first || !end)
        throw InspectorError(std::string(option) + " takes " + std::string(forms) + " (" +
                             std::string(noun) + " A to B-1), not " + std::string(text));
    const IndexRange range{*first, *end};
    // With 10 items ":" gives 0 to 10 and "7:" gives 7 to 10, while "4:4" and "8:11" throw. With
    // none, even ":" throws.
    if (range.end > size || range.first >= range.end)
        throw InspectorError(std::string(option) + " " + std::string(text) + ": no such " +
                             std::string(noun) + " (there are " + std::to_string(size) + ")");
    return range;
}

}  // namespace k7m::inspector
