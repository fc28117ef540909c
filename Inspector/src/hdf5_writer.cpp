/*
 * Writes arrays to an HDF5 file: facts as attributes of the root, a group for each array name and
 * a dataset for each array. write_array() gets the group from group_for(), creates the dataset in
 * it and describes that with attributes. Results of creating, writing and closing go through
 * checked(), so a failure throws with HDF5's reason. close() comes last, since the other methods
 * need the open file, and it reports a failure to finish it.
 */
#include "hdf5_writer.hpp"

#include <type_traits>

#include "export_layout.hpp"
#include "inspector_error.hpp"

namespace k7m::inspector {

namespace {

FileHandle create_file(const std::filesystem::path& path) {
    // A file whose writing failed (a full disk) cannot be closed, and HDF5's
    // own clean-up at exit would crash on it; the writer closes its files
    // itself, so that clean-up is left out. It must come before any other call.
    H5dont_atexit();
    // Stops HDF5 from printing errors itself; checked() puts the reason into the exception.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    // An existing file at `path` is emptied, not refused, so the path may name a file that was
    // created beforehand.
    return FileHandle(
        checked(H5Fcreate(path.string().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT),
                "create the HDF5 file " + path.string()));
}

SpaceHandle list_space(std::size_t length) {
    // A length of 0 is valid and describes an empty list. The null maximum fixes the size at the
    // current one.
    const hsize_t dims[1] = {length};
    return SpaceHandle(checked(H5Screate_simple(1, dims, nullptr), "describe a list"));
}

TypeHandle string_type() {
    TypeHandle type(checked(H5Tcopy(H5T_C_S1), "make a string type"));
    // With variable length an element in memory is a pointer to a zero-terminated text, which is
    // why the string writers pass char pointers and not the characters.
    checked(H5Tset_size(type.get(), H5T_VARIABLE), "make a string type");
    checked(H5Tset_cset(type.get(), H5T_CSET_UTF8), "make a string type");
    return type;
}

// `type` describes both the stored value and the memory at `data`, so the two must agree. The
// attribute must not exist yet on `owner`, or its creation fails.
void write_attribute(hid_t owner, const char* name, hid_t type, hid_t space, const void* data) {
    const std::string what = std::string("write the attribute ") + name;
    // HDF5 refuses a null buffer even for an empty list.
    static const std::uint64_t nothing = 0;
    if (!data) data = &nothing;
    AttributeHandle attribute(
        checked(H5Acreate2(owner, name, type, space, H5P_DEFAULT, H5P_DEFAULT), what));
    checked(H5Awrite(attribute.get(), type, data), what);
}

void write_int(hid_t owner, const char* name, std::int32_t value) {
    SpaceHandle scalar(checked(H5Screate(H5S_SCALAR), "describe a number"));
    write_attribute(owner, name, H5T_NATIVE_INT32, scalar.get(), &value);
}

void write_ints(hid_t owner, const char* name, const std::vector<std::int32_t>& values) {
    // The temporary space lives until the end of the full expression, so its id is valid during
    // the call.
    write_attribute(owner, name, H5T_NATIVE_INT32, list_space(values.size()).get(), values.data());
}

void write_strings(hid_t owner, const char* name, const std::vector<std::string>& texts) {
    // These point into `texts`, whose strings must stay unchanged until the write returns.
    std::vector<const char*> pointers;
    for (const auto& text : texts) pointers.push_back(text.c_str());
    write_attribute(owner, name, string_type().get(), list_space(texts.size()).get(),
                    pointers.data());
}

void write_string(hid_t owner, const char* name, const std::string& text) {
    SpaceHandle scalar(checked(H5Screate(H5S_SCALAR), "describe a text"));
    const char* pointer = text.c_str();
    write_attribute(owner, name, string_type().get(), scalar.get(), &pointer);
}

// The predefined type ids belong to HDF5 and must not be closed, so a bare id is returned and not
// a TypeHandle.
hid_t native_type(k7m::ElementType type) {
    return k7m::with_value_type(
        type,
        [](auto sample) {
            using T = decltype(sample);
            if constexpr (std::is_same_v<T, std::int32_t>)
                return H5T_NATIVE_INT32;
            else if constexpr (std::is_same_v<T, float>)
                return H5T_NATIVE_FLOAT;
            else
                return H5T_NATIVE_DOUBLE;
        },
        [&]() -> hid_t {
            throw InspectorError("no HDF5 type for " + std::string(k7m::type_name(type)) +
                                 " elements");
        });
}

}  // namespace

Hdf5Writer::Hdf5Writer(const std::filesystem::path& path) : file_(create_file(path)) {}

void Hdf5Writer::write_facts(const FileFacts& facts) {
    const hid_t root = file_.get();
    write_string(root, "source_file", facts.path);
    write_string(root, "program", facts.program);
    write_string(root, "time_stamp", facts.time_stamp);
    write_int(root, "highest_qel_number", facts.highest_number);
    write_strings(root, "header", facts.header);
    write_strings(root, "geometry_names", facts.geometry_names);
    write_strings(root, "result_names", facts.result_names);
}

GroupHandle Hdf5Writer::group_for(const ArrayView& array) {
    const std::string link = array.name ? group_name(array.name->name) : kUnnamedGroup;
    // insert() tells whether the link is new in this file: the first array of a name creates the
    // group and later ones open it. The file starts empty, so the set knows all groups.
    if (!group_names_.insert(link).second)
        return GroupHandle(
            checked(H5Gopen2(file_.get(), link.c_str(), H5P_DEFAULT), "open the group " + link));
    GroupHandle group(
        checked(H5Gcreate2(file_.get(), link.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                "create the group " + link));
    // The link is what group_name() makes of the name, so the name itself is stored too.
    if (array.name) write_string(group.get(), "name", array.name->name);
    return group;
}

void Hdf5Writer::write_array(const ArrayView& array) {
    GroupHandle group = group_for(array);
    // The link is the index within the name's group, or the QEL number in the group of unnamed
    // arrays. A link used twice in one group makes H5Dcreate2 fail.
    const std::string link = std::to_string(array.name ? array.name->index : array.qel_number);
    const std::string what = "write the array of QEL number " + std::to_string(array.qel_number);
    // A type with no HDF5 counterpart throws here, before the dataset is created.
    const hid_t type = native_type(array.type);
    const SpaceHandle space = list_space(array.count);
    DatasetHandle dataset(checked(H5Dcreate2(group.get(), link.c_str(), type, space.get(),
                                             H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                                  what));
    // An empty array still gets its dataset, of length 0, and its attributes.
    if (array.count > 0)
        checked(H5Dwrite(dataset.get(), type, H5S_ALL, H5S_ALL, H5P_DEFAULT, array.bytes.data()),
                what);
    write_int(dataset.get(), "qel_number", array.qel_number);
    write_int(dataset.get(), "type_code", k7m::type_code(array.type));
    if (array.name) {
        write_string(dataset.get(), "name", array.name->name);
        write_int(dataset.get(), "index", array.name->index);
    }
    // Closed explicitly, the dataset before its group, so that a failure to close is thrown with
    // the array's number.
    checked(dataset.close(), what);
    checked(group.close(), what);
}

// Can be called once per file, as a second attribute of this name would be refused. An empty list
// is stored too.
void Hdf5Writer::write_skipped(const std::vector<std::int32_t>& qel_numbers) {
    write_ints(file_.get(), "skipped_qel_numbers", qel_numbers);
}

void Hdf5Writer::close() {
    checked(file_.close(), "finish the HDF5 file");
}

}  // namespace k7m::inspector
