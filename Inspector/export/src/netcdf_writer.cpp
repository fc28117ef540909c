/*
 * Builds an HDF5 file that netCDF-4 readers can open: dimensions are HDF5 dimension scales,
 * attached to the variables that use them. The constructor creates all dimensions and variables at
 * once and keeps the variables' datasets open in variables_, in the order of layout_, so one index
 * serves both. After that, rows are written through either write_row, which checks type and count
 * before write_bytes passes the data on. close() ends the work and reports failures that only show
 * up then.
 */
#include "export/netcdf_writer.hpp"

#include <hdf5_hl.h>

#include <cstdio>
#include <limits>
#include <map>
#include <numeric>

#include "export/hdf5_parts.hpp"
#include "model/inspector_error.hpp"
#include "netcdf_names.hpp"

namespace k7m::inspector {

void check_deflate_available(int deflate_level) {
    // H5Zfilter_avail returns 0 for a missing filter and a negative value on failure, and both are
    // refused. Level 0 needs no filter and passes.
    if (deflate_level > 0 && H5Zfilter_avail(H5Z_FILTER_DEFLATE) <= 0)
        throw InspectorError("--deflate: this build's HDF5 has no deflate filter");
}

namespace {

using PropertiesHandle = Hdf5Handle<H5Pclose>;

// netCDF's readers list groups and attributes in the order they were made.
constexpr unsigned kCreationOrder = H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED;

// Creation order can only be chosen when a file is created, so it is set here on the creation
// properties and not later on the file.
PropertiesHandle file_creation() {
    PropertiesHandle plist(checked(H5Pcreate(H5P_FILE_CREATE), "set up the netCDF file"));
    checked(H5Pset_link_creation_order(plist.get(), kCreationOrder), "set up the netCDF file");
    checked(H5Pset_attr_creation_order(plist.get(), kCreationOrder), "set up the netCDF file");
    return plist;
}

// Chunks of one row, deflated, where there is something to chunk; rows never
// written read as `fill` (of type `type`) when one is given.
PropertiesHandle dataset_creation(const std::vector<hsize_t>& shape, int deflate_level,
                                  hid_t type = H5I_INVALID_HID, const void* fill = nullptr) {
    PropertiesHandle plist(checked(H5Pcreate(H5P_DATASET_CREATE), "set up a variable"));
    checked(H5Pset_attr_creation_order(plist.get(), kCreationOrder), "set up a variable");
    if (fill != nullptr) checked(H5Pset_fill_value(plist.get(), type, fill), "set up a variable");
    // HDF5 refuses chunks with a zero extent, so an empty shape keeps the default layout. It also
    // goes without deflate, since filters work only on chunked datasets. Front and back cover
    // every extent, as shapes here have one or two.
    if (shape.back() == 0 || shape.front() == 0) return plist;
    std::vector<hsize_t> chunk = shape;
    // Shape {50, 1000} gets chunks of {1, 1000}, so writing a row touches one chunk and never
    // recompresses another row. A one-dimensional shape becomes a single chunk.
    chunk.front() = shape.size() == 2 ? 1 : shape.front();
    checked(H5Pset_chunk(plist.get(), static_cast<int>(chunk.size()), chunk.data()),
            "set up a variable");
    if (deflate_level > 0)
        checked(H5Pset_deflate(plist.get(), static_cast<unsigned>(deflate_level)),
                "set up a variable");
    return plist;
}

SpaceHandle space_of(const std::vector<hsize_t>& shape) {
    // With no maximum extents given, the current ones are also the maximum, so a variable cannot
    // grow later.
    return SpaceHandle(
        checked(H5Screate_simple(static_cast<int>(shape.size()), shape.data(), nullptr),
                "describe a variable"));
}

DatasetHandle create_dataset(hid_t file, const std::string& name, hid_t type,
                             const std::vector<hsize_t>& shape, int deflate_level,
                             const void* fill = nullptr) {
    const PropertiesHandle creation = dataset_creation(shape, deflate_level, type, fill);
    return DatasetHandle(checked(H5Dcreate2(file, name.c_str(), type, space_of(shape).get(),
                                            H5P_DEFAULT, creation.get(), H5P_DEFAULT),
                                 "create the variable " + name));
}

// The `step` coordinate: 0 ... steps-1.
DatasetHandle step_scale(hid_t file, std::size_t steps) {
    DatasetHandle scale = create_dataset(file, k7m::kStepDimension, H5T_NATIVE_INT64, {steps}, 0);
    std::vector<std::int64_t> values(steps);
    std::iota(values.begin(), values.end(), 0);
    // With no steps there is nothing to write, and the vector's data pointer may be null.
    if (steps > 0)
        checked(
            H5Dwrite(scale.get(), H5T_NATIVE_INT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()),
            "write the step coordinate");
    checked(H5DSset_scale(scale.get(), k7m::kStepDimension), "make the step dimension");
    return scale;
}

// A dimension that is not a variable, marked as netCDF marks it.
DatasetHandle bare_scale(hid_t file, const std::string& name, std::size_t size) {
    // No values are ever written to this dataset; its length alone carries the size of the
    // dimension.
    DatasetHandle scale = create_dataset(file, name, H5T_IEEE_F32BE, {size}, 0);
    // The text takes 53 characters and a 64-bit size at most 20 digits, so 80 leaves room for the
    // terminator.
    char marker[80];
    std::snprintf(marker, sizeof marker,
                  "This is a netCDF dimension but not a netCDF variable.%10zu", size);
    checked(H5DSset_scale(scale.get(), marker), "make the dimension " + name);
    return scale;
}

std::vector<hsize_t> shape_of(const k7m::Variable& v) {
    // With two dimensions there is one row per QEL number: 50 numbers of 1000 elements give {50,
    // 1000}. Otherwise the variable is a single array, {1000}. define() reads one extent per
    // dimension, so both must agree in number.
    if (v.dimensions.size() == 2) return {v.qel_numbers.size(), v.count};
    return {v.count};
}

}  // namespace

NetcdfWriter::NetcdfWriter(const std::filesystem::path& path, const k7m::VariableLayout& layout,
                           int deflate_level, Unwritten unwritten)
    : file_(create_hdf5_file(path, file_creation().get())), layout_(layout.variables) {
    define(layout, deflate_level, unwritten);
}

void NetcdfWriter::define(const k7m::VariableLayout& layout, int deflate_level,
                          Unwritten unwritten) {
    const double nan_double = std::numeric_limits<double>::quiet_NaN();
    const float nan_float = std::numeric_limits<float>::quiet_NaN();
    // Chooses what a row that is never written reads as. NaN marks it for the floating-point
    // types; integers have no such value and keep HDF5's default of zero, as all types do with
    // Unwritten::zero. The pointers refer to the two locals above, so they are good only within
    // this function.
    const auto fill_of = [&](k7m::ElementType type) -> const void* {
        if (unwritten == Unwritten::zero) return nullptr;
        if (type == k7m::ElementType::double_precision) return &nan_double;
        if (type == k7m::ElementType::real) return &nan_float;
        return nullptr;
    };
    std::map<std::string, DatasetHandle> scales;  // by netCDF name
    std::int32_t next_id = 0;
    // Returns the scale of a dimension, creating it for the first variable that uses it. Later
    // variables share that scale and their `size` is ignored, so the layout must give one size per
    // dimension name. The map owns the handle, which keeps the returned id usable until the scales
    // are closed below.
    auto scale_for = [&](const std::string& dimension, std::size_t size) -> hid_t {
        const std::string name = netcdf_name(dimension);
        auto found = scales.find(name);
        if (found == scales.end()) {
            // The step dimension takes its length from the layout, not from the variable that
            // happens to ask first.
            DatasetHandle scale = dimension == k7m::kStepDimension
                                      ? step_scale(file_.get(), layout.steps)
                                      : bare_scale(file_.get(), name, size);
            // netCDF identifies a dimension by this number; counting up in creation order keeps it
            // unique within the file.
            write_int_attribute(scale.get(), "_Netcdf4Dimid", next_id++);
            found = scales.emplace(name, std::move(scale)).first;
        }
        return found->second.get();
    };
    for (const k7m::Variable& v : layout.variables) {
        const std::vector<hsize_t> shape = shape_of(v);
        const std::string name = netcdf_name(v.name);
        // The scales are made before the variable's own dataset, so in creation order a dimension
        // comes before the first variable that uses it.
        std::vector<hid_t> dims;
        for (std::size_t i = 0; i < v.dimensions.size(); ++i)
            dims.push_back(scale_for(v.dimensions[i], shape[i]));
        DatasetHandle dataset = create_dataset(file_.get(), name, native_type(v.type), shape,
                                               deflate_level, fill_of(v.type));
        // Scale i belongs to axis i; for a two-dimensional variable axis 0 runs over the rows and
        // axis 1 over the elements.
        for (unsigned i = 0; i < dims.size(); ++i)
            checked(H5DSattach_scale(dataset.get(), dims[i], i), "attach a dimension to " + name);
        // The numbers are stored in row order, so a reader can trace a row back to its array.
        write_ints_attribute(dataset.get(), k7m::attribute::kQelNumbers, v.qel_numbers);
        write_int_attribute(dataset.get(), k7m::attribute::kTypeCode, k7m::type_code(v.type));
        write_string_attribute(dataset.get(), k7m::attribute::kArrayName, v.array_name);
        // Pushed once per layout variable and in the same order; write_bytes relies on equal
        // indices in variables_ and layout_.
        variables_.push_back(std::move(dataset));
    }
    // The scales are needed only for attaching. Closing them by hand lets a failure be reported
    // with the dimension's name.
    for (auto& [name, scale] : scales) checked(scale.close(), "finish the dimension " + name);
}

void NetcdfWriter::write_facts(const FileFacts& facts, const std::vector<std::string>& skipped) {
    write_facts_attributes(file_.get(), facts);
    write_strings_attribute(file_.get(), k7m::attribute::kSkippedArrays, skipped);
}

void NetcdfWriter::write_row(std::size_t variable, std::size_t row, const k7m::Array& array,
                             const WrittenBytes& written) {
    const k7m::Variable& v = layout_.at(variable);
    const std::string what = "write the array of QEL number " + std::to_string(array.qel_number());
    // The dataset was sized from the layout, so a shorter array would be read past its end and one
    // of another type would be misread. The array is therefore compared again after it has been
    // pulled.
    if (array.type() != v.type || array.size() != v.count)
        throw InspectorError(what + ": its type or size changed since the layout was read");
    write_bytes(variable, row, array.bytes().data(), written, what);
}

void NetcdfWriter::write_row(std::size_t variable, std::size_t row,
                             std::span<const double> values) {
    const k7m::Variable& v = layout_.at(variable);
    const std::string what = "write row " + std::to_string(row) + " of " + v.name;
    // These values have no ElementType of their own, so the variable itself must hold doubles. The
    // count must match exactly; a partial row is refused.
    if (v.type != k7m::ElementType::double_precision || values.size() != v.count)
        throw InspectorError(what + ": not a row of doubles of its count");
    // The empty callback means that no progress is reported for rows given as values.
    write_bytes(variable, row, values.data(), {}, what);
}

void NetcdfWriter::write_bytes(std::size_t variable, std::size_t row, const void* bytes,
                               const WrittenBytes& written, const std::string& what) {
    const k7m::Variable& v = layout_.at(variable);
    // A variable without elements has a dataset of zero extent, so there is nothing to transfer.
    if (v.count == 0) return;
    write_in_slices(variables_.at(variable).get(), native_type(v.type), row, v.count,
                    k7m::element_size(v.type), bytes, written, what);
}

void NetcdfWriter::close() {
    // The datasets go first: by default HDF5 keeps a file open internally while objects in it are
    // open, so closing the file before them would not finish it. No row can be written afterwards.
    for (auto& dataset : variables_) checked(dataset.close(), "finish a variable");
    checked(file_.close(), "finish the netCDF file");
}

}  // namespace k7m::inspector
