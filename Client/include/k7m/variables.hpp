// How a result file's arrays line up as labelled variables: the layout that
// the Python package's xarray backend shows and that `qel export --layout
// netcdf` writes, so that both agree.
//
//   k7m::File f("model.qel");
//   k7m::VariableLayout layout = k7m::variable_layout(f);
//   for (const k7m::Variable& v : layout.variables) ...  // v.dimensions, v.qel_numbers
//
// The rule, per array name (in the order of the file's array table), with
// BASE the name's base (below):
// - all its arrays alike (same element type and count):
//   - one array (the descriptive arrays): one row, dimensions {BASE_index};
//   - one array per load step of the file: dimensions {step, BASE_index};
//   - any other number of arrays: dimensions {BASE_entry, BASE_index}
//     (a dimension has one size, so `step` cannot be used there);
//   the variable is called BASE;
// - arrays that differ: one variable per array, BASE_<i> with dimensions
//   {BASE_<i>_index}, i counting the name's arrays from 0.
// Then each array on the file that no name lists, by QEL number N: the
// variable unnamed_<N>, dimensions {unnamed_<N>_index}, its array_name empty.
// The file's load steps are as many as its longest list of QEL numbers.
//
// A name's base is the name as it stands, unless it could be taken for a
// name this rule makes: `step` and `unnamed`, and names that end in `_`,
// `_index`, `_entry` or `_` and digits, have a `_` appended (`step_`,
// `X_index_`, `X_0_`). So no two variables or dimensions share a name,
// whatever the file's names: every array delivered is a variable.
//
// Arrays the runner does not deliver (complex or character elements) cannot
// be variables: they are listed in `skipped` with the reason. Names without
// data (no QEL numbers) hold no array and are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <k7m/element_type.hpp>
#include <k7m/file.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace k7m {

// The name of the dimension shared by all variables with one row per load step.
inline constexpr char kStepDimension[] = "step";

// The names of the attributes that say what a file and its arrays are: on the
// root and the datasets of `qel export`'s files, and on the xarray backend's
// dataset and variables (the Python package has them from here).
namespace attribute {
inline constexpr char kSourceFile[] = "source_file";  // the file's path as given, in UTF-8
inline constexpr char kProgram[] = "program";         // the program that wrote the file
inline constexpr char kTimeStamp[] = "time_stamp";    // when the file was last written
inline constexpr char kHighestQelNumber[] = "highest_qel_number";
inline constexpr char kHeader[] = "header";  // the header's lines
inline constexpr char kGeometryNames[] = "geometry_names";
inline constexpr char kResultNames[] = "result_names";
inline constexpr char kSkippedArrays[] = "skipped_arrays";  // VariableLayout::skipped
inline constexpr char kQelNumbers[] = "qel_numbers";  // a variable's rows (Variable::qel_numbers)
inline constexpr char kQelNumber[] = "qel_number";    // an array's own number
inline constexpr char kTypeCode[] = "type_code";      // the element type's code
inline constexpr char kArrayName[] =
    "array_name";  // a variable's name in the file (Variable::array_name)
}  // namespace attribute

// A name's base, as the rule above makes it.
std::string variable_base(std::string_view array_name);

struct Variable {
    std::string name{};        // BASE, BASE_<i> or unnamed_<N>, as the rule above makes it
    std::string array_name{};  // the array name in the file; empty for an array no name lists
    // Outermost first; the last one runs along the elements of one array.
    std::vector<std::string> dimensions{};
    std::vector<std::int32_t> qel_numbers{};  // the rows, in order
    ElementType type = ElementType::integer;
    std::size_t count = 0;  // elements per row
};

// An array, or all of a name's arrays, that cannot be a variable.
struct SkippedArrays {
    std::string array_name{};  // empty for an array that no name lists
    std::string what{};        // "NAME" when all of a name's arrays are, "NAME[i]", or N
    std::string reason{};      // "complex elements" or "character elements"

    // "WHAT: REASON", as the attribute `skipped_arrays` lists it.
    std::string text() const { return what + ": " + reason; }
};

struct VariableLayout {
    std::size_t steps = 0;  // the size of the `step` dimension
    std::vector<Variable> variables{};
    std::vector<SkippedArrays> skipped{};

    // The texts of `skipped`.
    std::vector<std::string> skipped_texts() const;
};

// The layout of `file`, from its directory (no array is read). Throws as the
// File calls it makes.
VariableLayout variable_layout(File& file);

}  // namespace k7m
