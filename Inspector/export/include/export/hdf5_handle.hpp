// Ownership of HDF5 identifiers: each kind is closed by its own function.
#pragma once

#include <hdf5.h>

#include <string>
#include <utility>

namespace k7m::inspector {

// The message of the innermost entry on HDF5's error stack ("" if none).
std::string hdf5_reason();

// Throws InspectorError("cannot <what>: <reason>") when `id` is negative.
hid_t checked(hid_t id, const std::string& what);
void checked(herr_t status, const std::string& what);

template <herr_t (*Close)(hid_t)>
class Hdf5Handle {
  public:
    explicit Hdf5Handle(hid_t id) : id_(id) {}
    ~Hdf5Handle() {
        if (id_ >= 0) Close(id_);
    }
    Hdf5Handle(Hdf5Handle&& other) noexcept : id_(std::exchange(other.id_, -1)) {}
    Hdf5Handle& operator=(Hdf5Handle&&) = delete;
    Hdf5Handle(const Hdf5Handle&) = delete;
    Hdf5Handle& operator=(const Hdf5Handle&) = delete;

    hid_t get() const { return id_; }
    // Closes now and reports the status; the handle is empty afterwards.
    herr_t close() { return id_ >= 0 ? Close(std::exchange(id_, -1)) : 0; }

  private:
    hid_t id_;
};

using FileHandle = Hdf5Handle<H5Fclose>;
using GroupHandle = Hdf5Handle<H5Gclose>;
using DatasetHandle = Hdf5Handle<H5Dclose>;
using SpaceHandle = Hdf5Handle<H5Sclose>;
using TypeHandle = Hdf5Handle<H5Tclose>;
using AttributeHandle = Hdf5Handle<H5Aclose>;

}  // namespace k7m::inspector
