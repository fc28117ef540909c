/*
 * Stores arrays as one-dimensional HDF5 datasets, grouped by array name, and keeps the file's
 * facts and the skipped QEL numbers as attributes of the root. Each array first goes through
 * group_for, which makes or reopens its group, and is then written in slices. close() comes last,
 * because only there is a failure to finish the file reported.
 */
#include "export/hdf5_writer.hpp"

#include <k7m/variables.hpp>

#include "export/export_layout.hpp"
#include "export/hdf5_parts.hpp"
#include "model/inspector_error.hpp"

namespace k7m::inspector {

Hdf5Writer::Hdf5Writer(const std::filesystem::path& path, hid_t access)
    : file_(create_hdf5_file(path, H5P_DEFAULT, access)) {}

void Hdf5Writer::write_facts(const FileFacts& facts) {
    write_facts_attributes(file_.get(), facts);
}

GroupHandle Hdf5Writer::group_for(const ArrayView& array) {
    const std::string link = array.name ? group_name(array.name->name) : kUnnamedGroup;
    // insert() returns false for a link that is already in the set, so the second array of a name
    // opens the group. Creating it again would fail in HDF5.
    if (!group_names_.insert(link).second)
        return GroupHandle(
            checked(H5Gopen2(file_.get(), link.c_str(), H5P_DEFAULT), "open the group " + link));
    GroupHandle group(
        checked(H5Gcreate2(file_.get(), link.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                "create the group " + link));
    // The link is what group_name makes of the name, so the name itself is stored too, once, when
    // the group is created.
    if (array.name) write_string_attribute(group.get(), "name", array.name->name);
    return group;
}

void Hdf5Writer::write_array(const ArrayView& array, const WrittenBytes& written) {
    GroupHandle group = group_for(array);
    // The third array of a name (index 2) becomes dataset "2" in that name's group; an array
    // without a name goes by its QEL number.
    const std::string link = std::to_string(array.name ? array.name->index : array.qel_number);
    const std::string what = "write the array of QEL number " + std::to_string(array.qel_number);
    const hid_t type = native_type(array.type);
    const hsize_t dims[1] = {array.count};
    const SpaceHandle space(checked(H5Screate_simple(1, dims, nullptr), what));
    DatasetHandle dataset(checked(H5Dcreate2(group.get(), link.c_str(), type, space.get(),
                                             H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                                  what));
    write_in_slices(dataset.get(), type, 0, array.count, k7m::element_size(array.type),
                    array.bytes.data(), written, what);
    write_int_attribute(dataset.get(), k7m::attribute::kQelNumber, array.qel_number);
    write_int_attribute(dataset.get(), k7m::attribute::kTypeCode, k7m::type_code(array.type));
    if (array.name) {
        write_string_attribute(dataset.get(), "name", array.name->name);
        write_int_attribute(dataset.get(), "index", array.name->index);
    }
    // Closed by hand so that checked() can turn a failed close into an error that names the array.
    checked(dataset.close(), what);
    checked(group.close(), what);
}

void Hdf5Writer::write_skipped(const std::vector<std::int32_t>& qel_numbers) {
    write_ints_attribute(file_.get(), "skipped_qel_numbers", qel_numbers);
}

void Hdf5Writer::close() {
    checked(file_.close(), "finish the HDF5 file");
}

}  // namespace k7m::inspector
