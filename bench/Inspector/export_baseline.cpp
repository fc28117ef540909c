// bench_export_baseline FILE OUT.h5: the floor for `qel export` of a file
// holding one array: start the runner, pull QEL number 1, and write its bytes
// with one H5Dwrite, straight from the runner's segment.
#include <hdf5.h>

#include <filesystem>
#include <iostream>
#include <k7m/file.hpp>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bench_export_baseline FILE OUT.h5\n";
        return 2;
    }
    const auto bin = std::filesystem::path(K7M_BIN_DIR);
    k7m::File source(argv[1], k7m::Options{.runner = bin / "k7m_runner"});
    const k7m::Array array = source.array(1);
    if (array.type() != k7m::ElementType::double_precision) {
        std::cerr << "bench_export_baseline: no double array 1 in " << argv[1] << '\n';
        return 1;
    }
    const hsize_t count = array.size();
    const hid_t file = H5Fcreate(argv[2], H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t space = H5Screate_simple(1, &count, nullptr);
    const hid_t dataset =
        H5Dcreate2(file, "array", H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const herr_t written =
        H5Dwrite(dataset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, array.bytes().data());
    H5Dclose(dataset);
    H5Sclose(space);
    const herr_t closed = H5Fclose(file);
    if (file < 0 || written < 0 || closed < 0) return 1;
    return source.close();
}
