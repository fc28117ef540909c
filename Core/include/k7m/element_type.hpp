// The element types of QEL arrays for C++ callers: the type codes of
// qelutility_mod.h as an enum class, with their sizes and names. Every piece
// of code that tells types apart goes through this header.
#pragma once

#include <qelutility_mod.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace k7m {

// The element type of an array, by the code the file stores (1 to 5).
enum class ElementType : std::int32_t {
    integer = QEL_TYPE_INTEGER,          // 32-bit signed integer
    real = QEL_TYPE_REAL,                // 32-bit IEEE single precision
    double_precision = QEL_TYPE_DOUBLE,  // 64-bit IEEE double precision
    complex = QEL_TYPE_COMPLEX,          // stored, never handed out
    character = QEL_TYPE_CHARACTER,      // stored, never handed out
};

// The type of a code read from a reply or the library; none for other codes.
constexpr std::optional<ElementType> element_type(std::int32_t code) {
    if (code < QEL_TYPE_INTEGER || code > QEL_TYPE_CHARACTER) return std::nullopt;
    return static_cast<ElementType>(code);
}

constexpr std::int32_t type_code(ElementType type) {
    return static_cast<std::int32_t>(type);
}

// Bytes per element as the file stores it.
inline std::size_t element_size(ElementType type) {
    return static_cast<std::size_t>(qel_element_bytes(type_code(type)));
}

// Whether the runner hands arrays of this type out: integers, reals, doubles.
inline bool is_delivered(ElementType type) {
    return qel_pulled_element_bytes(type_code(type)) > 0;
}

// "integer", "real", "double", "complex" or "character".
constexpr std::string_view type_name(ElementType type) {
    switch (type) {
        case ElementType::integer:
            return "integer";
        case ElementType::real:
            return "real";
        case ElementType::double_precision:
            return "double";
        case ElementType::complex:
            return "complex";
        case ElementType::character:
            return "character";
    }
    return "unknown";
}

// The C++ type of a delivered element type's values.
template <class T>
inline constexpr std::optional<ElementType> element_type_of = std::nullopt;
template <>
inline constexpr std::optional<ElementType> element_type_of<std::int32_t> = ElementType::integer;
template <>
inline constexpr std::optional<ElementType> element_type_of<float> = ElementType::real;
template <>
inline constexpr std::optional<ElementType> element_type_of<double> = ElementType::double_precision;

// Calls `visit(T{})` with the value type of a delivered element type
// (std::int32_t, float or double) and returns what it returns; `otherwise()`
// for complex and character elements.
template <class Visit, class Otherwise>
constexpr decltype(auto) with_value_type(ElementType type, Visit&& visit, Otherwise&& otherwise) {
    switch (type) {
        case ElementType::integer:
            return visit(std::int32_t{});
        case ElementType::real:
            return visit(float{});
        case ElementType::double_precision:
            return visit(double{});
        default:
            return otherwise();
    }
}

}  // namespace k7m
