// How a result file's arrays line up as labelled variables: the layout that
// the Python package's xarray backend shows and that `qel export --layout
// netcdf` writes, so that both agree.
//
//   k7m::File f("model.qel");
//   k7m::VariableLayout layout = k7m::variable_layout(f);
//   for (const k7m::Variable& v : layout.variables) ...  // v.dimensions, v.qel_numbers
//
// The rule, per array name (in the order of the file's array table):
// - all its arrays alike (same element type and count):
//   - one array (the descriptive arrays): one row, dimensions {NAME_index};
//   - one array per load step of the file: dimensions {step, NAME_index};
//   - any other number of arrays: dimensions {NAME_entry, NAME_index}
//     (a dimension has one size, so `step` cannot be used there);
// - arrays that differ: one variable per array, NAME_<i> with dimensions
//   {NAME_<i>_index}, i counting the name's arrays from 0.
// The file's load steps are as many as its longest list of QEL numbers.
// Arrays the runner does not deliver (complex or character elements) are
// left out and listed in `skipped`; names without data are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <k7m/element_type.hpp>
#include <k7m/file.hpp>
#include <string>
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

struct Variable {
    std::string name{};        // the array name, or NAME_<i> for one of arrays that differ
    std::string array_name{};  // the array name in the file
    // Outermost first; the last one runs along the elements of one array.
    std::vector<std::string> dimensions{};
    std::vector<std::int32_t> qel_numbers{};  // the rows, in order
    ElementType type = ElementType::integer;
    std::size_t count = 0;  // elements per row
};

struct VariableLayout {
    std::size_t steps = 0;  // the size of the `step` dimension
    std::vector<Variable> variables{};
    // Arrays left out: "NAME" when all of a name's arrays are, else "NAME[i]".
    std::vector<std::string> skipped{};
};

// The layout of `file`, from its directory (no array is read). Throws as the
// File calls it makes.
VariableLayout variable_layout(File& file);

}  // namespace k7m
