/*
 * Wraps the HDF5 calls for creating a file, writing attributes and writing array data in pieces.
 * The public attribute functions each choose a type and a dataspace and hand them to
 * write_attribute, which creates and fills the attribute. Identifiers that need closing sit in
 * handles, so they are released when an exception passes through, and checked() turns a negative
 * result into an InspectorError naming the step.
 */
#include "export/hdf5_parts.hpp"

#include <algorithm>
#include <cstddef>
#include <k7m/variables.hpp>
#include <type_traits>

#include "model/inspector_error.hpp"
#include "model/interrupt.hpp"

namespace k7m::inspector {

namespace {

SpaceHandle list_space(std::size_t length) {
    const hsize_t dims[1] = {length};
    return SpaceHandle(checked(H5Screate_simple(1, dims, nullptr), "describe a list"));
}

// The predefined H5T_C_S1 cannot be modified, so a copy is adjusted. With H5T_VARIABLE the data
// handed to HDF5 is an array of char pointers, not the characters themselves.
TypeHandle string_type() {
    TypeHandle type(checked(H5Tcopy(H5T_C_S1), "make a string type"));
    checked(H5Tset_size(type.get(), H5T_VARIABLE), "make a string type");
    checked(H5Tset_cset(type.get(), H5T_CSET_UTF8), "make a string type");
    return type;
}

// `type` describes both the stored attribute and the memory at `data`, so the two must agree.
// H5Acreate2 fails if the owner already has an attribute of this name, so each name can be written
// once per owner.
void write_attribute(hid_t owner, const char* name, hid_t type, hid_t space, const void* data) {
    const std::string what = std::string("write the attribute ") + name;
    // HDF5 refuses a null buffer even for an empty list.
    static const std::uint64_t nothing = 0;
    // data() of an empty vector may be null.
    if (!data) data = &nothing;
    AttributeHandle attribute(
        checked(H5Acreate2(owner, name, type, space, H5P_DEFAULT, H5P_DEFAULT), what));
    checked(H5Awrite(attribute.get(), type, data), what);
}

}  // namespace

FileHandle create_hdf5_file(const std::filesystem::path& path, hid_t creation, hid_t access) {
    // A file whose writing failed (a full disk) cannot be closed, and HDF5's
    // own clean-up at exit would crash on it; the writer closes its files
    // itself, so that clean-up is left out. It must come before any other call.
    H5dont_atexit();
    // Only the automatic printing stops; the error stack is still filled, and hdf5_reason reads
    // the message from it.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    return FileHandle(checked(H5Fcreate(path.string().c_str(), H5F_ACC_TRUNC, creation, access),
                              "create the HDF5 file " + path.string()));
}

void write_int_attribute(hid_t owner, const char* name, std::int32_t value) {
    SpaceHandle scalar(checked(H5Screate(H5S_SCALAR), "describe a number"));
    write_attribute(owner, name, H5T_NATIVE_INT32, scalar.get(), &value);
}

void write_ints_attribute(hid_t owner, const char* name, const std::vector<std::int32_t>& values) {
    // The temporary handle lives until the end of the full expression, so the dataspace is still
    // open during the call.
    write_attribute(owner, name, H5T_NATIVE_INT32, list_space(values.size()).get(), values.data());
}

void write_doubles_attribute(hid_t owner, const char* name, const std::vector<double>& values) {
    write_attribute(owner, name, H5T_NATIVE_DOUBLE, list_space(values.size()).get(), values.data());
}

void write_strings_attribute(hid_t owner, const char* name, const std::vector<std::string>& texts) {
    std::vector<const char*> pointers;
    pointers.reserve(texts.size());
    // The pointers borrow the buffers of `texts`, which must stay unchanged until the write below
    // is done.
    for (const auto& text : texts) pointers.push_back(text.c_str());
    write_attribute(owner, name, string_type().get(), list_space(texts.size()).get(),
                    pointers.data());
}

void write_string_attribute(hid_t owner, const char* name, const std::string& text) {
    SpaceHandle scalar(checked(H5Screate(H5S_SCALAR), "describe a text"));
    const char* pointer = text.c_str();
    // A variable-length string is passed by the address of its pointer, as a list of one would be.
    write_attribute(owner, name, string_type().get(), scalar.get(), &pointer);
}

void write_facts_attributes(hid_t owner, const FileFacts& facts) {
    write_string_attribute(owner, k7m::attribute::kSourceFile, facts.path);
    write_string_attribute(owner, k7m::attribute::kProgram, facts.program);
    write_string_attribute(owner, k7m::attribute::kTimeStamp, facts.time_stamp);
    write_int_attribute(owner, k7m::attribute::kHighestQelNumber, facts.highest_number);
    write_strings_attribute(owner, k7m::attribute::kHeader, facts.header);
    write_strings_attribute(owner, k7m::attribute::kGeometryNames, facts.geometry_names);
    write_strings_attribute(owner, k7m::attribute::kResultNames, facts.result_names);
}

// The identifiers returned belong to the HDF5 library and must not be closed, so they come back
// bare and not in a TypeHandle.
hid_t native_type(k7m::ElementType type) {
    return k7m::with_value_type(
        type,
        [](auto sample) {
            using T = decltype(sample);
            // The branch is chosen at compile time from the type of `sample`; its value is not
            // used. Whatever is neither int32 nor float is given the double type.
            if constexpr (std::is_same_v<T, std::int32_t>)
                return H5T_NATIVE_INT32;
            else if constexpr (std::is_same_v<T, float>)
                return H5T_NATIVE_FLOAT;
            else
                return H5T_NATIVE_DOUBLE;
        },
        [&]() -> hid_t {
            // This lambda only throws, so without the written return type it would be deduced as
            // void and not match the other one.
            throw InspectorError("no HDF5 type for " + std::string(k7m::type_name(type)) +
                                 " elements");
        });
}

}  // namespace k7m::inspector

namespace k7m::inspector {

// The caller must make sure that `bytes` holds count * element_size bytes and that the row fits
// the dataset. A count of 0 writes nothing. An interrupt or a failure midway leaves the earlier
// slices written.
void write_in_slices(hid_t dataset, hid_t type, std::size_t row, std::size_t count,
                     std::size_t element_size, const void* bytes, const WrittenBytes& written,
                     const std::string& what) {
    constexpr std::size_t kSliceBytes = 4 << 20;
    // For 8-byte elements this is 4194304 / 8 = 524288, so 1000000 elements go out as slices of
    // 524288 and 475712. The minimum of 1 keeps the loop advancing when a single element is larger
    // than a slice.
    const std::size_t per_slice = std::max<std::size_t>(1, kSliceBytes / element_size);
    SpaceHandle file_space(checked(H5Dget_space(dataset), what));
    const bool two_dimensional = H5Sget_simple_extent_ndims(file_space.get()) == 2;
    for (std::size_t first = 0; first < count; first += per_slice) {
        stop_if_interrupted();
        const hsize_t n = std::min(per_slice, count - first);
        // Describes the slice in memory as n contiguous elements; it has to hold as many as the
        // selection in the file.
        const SpaceHandle memory(checked(H5Screate_simple(1, &n, nullptr), what));
        const hsize_t start_2d[2] = {row, first};
        const hsize_t block_2d[2] = {1, n};
        const hsize_t start_1d[1] = {first};
        // H5S_SELECT_SET replaces the previous selection, so one file_space serves all slices. In
        // two dimensions the selection is 1 row by n elements starting at {row, first}.
        checked(H5Sselect_hyperslab(file_space.get(), H5S_SELECT_SET,
                                    two_dimensional ? start_2d : start_1d, nullptr,
                                    two_dimensional ? block_2d : &n, nullptr),
                what);
        // The offset is in bytes, hence the cast and the factor element_size.
        checked(H5Dwrite(dataset, type, memory.get(), file_space.get(), H5P_DEFAULT,
                         static_cast<const std::byte*>(bytes) + first * element_size),
                what);
        // An empty std::function would throw when called, and callers may pass none.
        if (written) written(n * element_size);
    }
}

}  // namespace k7m::inspector
