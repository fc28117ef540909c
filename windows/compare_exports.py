"""compare_exports.py LINUX.h5 WINDOWS.h5: the HDF5 files that the Linux and
the Windows qel exported from the same QEL file hold the same groups and
datasets (element type, shape and values, bit for bit; chunks and
compression) and the same attributes on each; references (dimension scales)
point to objects of the same names; `source_file` names the same file, each
in its system's spelling. Exits with one line per difference."""
import sys
from pathlib import PureWindowsPath

import h5py
import numpy


def objects(h5):
    found = {"/": h5}

    def note(name, obj):  # visiting goes on while this returns None
        found["/" + name] = obj

    h5.visititems(note)
    return found


def plain(value, h5):
    """A value with its references replaced by the names they point to, so
    that two files' values compare; numbers as their type and bytes."""
    if isinstance(value, h5py.Reference):
        return ("reference", h5[value].name if value else None)
    if isinstance(value, numpy.ndarray):
        if value.dtype.kind in "OV":  # texts of variable length, references, compounds
            return (value.shape, [plain(v, h5) for v in value.flat])
        return (value.dtype.str, value.shape, value.tobytes())
    if isinstance(value, numpy.void):
        if not value.dtype.names:
            return value.tobytes()
        return tuple(plain(value[field], h5) for field in value.dtype.names)
    if isinstance(value, numpy.generic):
        return (value.dtype.str, value.tobytes())
    return value


def same_value(a, b, linux, windows):
    return plain(a, linux) == plain(b, windows)


def storage(dataset):
    """How a dataset is stored: its chunks and filters, and for each chunk
    the filters that were left out of it (HDF5 skips an optional filter it
    lacks, and says so only there)."""
    chunks = dataset.id.get_num_chunks() if dataset.chunks else 0
    skipped = [dataset.id.get_chunk_info(i).filter_mask for i in range(chunks)]
    return (dataset.chunks, dataset.compression, dataset.compression_opts, dataset.shuffle,
            skipped)


def attribute_differences(path, linux, windows, linux_file, windows_file):
    out = []
    if set(linux.attrs) != set(windows.attrs):
        out.append(f"{path}: attributes {sorted(linux.attrs)} and {sorted(windows.attrs)}")
    for key in sorted(set(linux.attrs) & set(windows.attrs)):
        a, b = linux.attrs[key], windows.attrs[key]
        if path == "/" and key == "source_file":
            # The same file under /x/y and under Z:\x\y.
            a, b = PureWindowsPath(str(a)).name, PureWindowsPath(str(b)).name
        if linux.attrs.get_id(key).get_type() != windows.attrs.get_id(key).get_type():
            out.append(f"{path}: attribute {key} has other HDF5 types")
        if not same_value(a, b, linux_file, windows_file):
            out.append(f"{path}: attribute {key} is {a!r} and {b!r}")
    return out


def differences(linux_path, windows_path):
    out = []
    with h5py.File(linux_path, "r") as linux, h5py.File(windows_path, "r") as windows:
        linux_objects, windows_objects = objects(linux), objects(windows)
        for path in sorted(set(linux_objects) ^ set(windows_objects)):
            side = "Linux" if path in linux_objects else "Windows"
            out.append(f"{path}: only in the {side} export")
        for path in sorted(set(linux_objects) & set(windows_objects)):
            a, b = linux_objects[path], windows_objects[path]
            if type(a) is not type(b):
                out.append(f"{path}: a {type(a).__name__} and a {type(b).__name__}")
                continue
            if isinstance(a, h5py.Dataset):
                if (a.id.get_type() != b.id.get_type() or
                        not same_value(a[()], b[()], linux, windows)):
                    out.append(f"{path}: {a.dtype} {a.shape} and {b.dtype} {b.shape}, "
                               "other HDF5 types or other values")
                if storage(a) != storage(b):
                    out.append(f"{path}: stored as {storage(a)} and as {storage(b)}")
            out += attribute_differences(path, a, b, linux, windows)
        checked = sum(isinstance(o, h5py.Dataset) for o in linux_objects.values())
    return out, checked


def main(linux_path, windows_path):
    out, checked = differences(linux_path, windows_path)
    if out:
        sys.exit("\n".join([f"{linux_path} and {windows_path} differ:"] + out))
    print(f"same export on Linux and Windows: {checked} datasets")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
