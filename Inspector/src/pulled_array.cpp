/*
 * Pulls one catalogue array and lays a view over the mapped segment. The view starts with the
 * catalogue's type and count, which the runner's reply replaces after a successful pull.
 */
#include "pulled_array.hpp"

#include "dump_formats.hpp"
#include "inspector_error.hpp"

namespace k7m::inspector {

namespace {

std::optional<client::MappedArray> pull_unless_empty(OpenedFile& file, const ArrayEntry& entry) {
    if (entry.count == 0) return std::nullopt;
    return client::pull_mapped(file.session(), entry.qel_number);
}

}  // namespace

PulledArray::PulledArray(OpenedFile& file, const ArrayEntry& entry)
    : mapping_(pull_unless_empty(file, entry)),
      view_{entry.qel_number, entry.name, entry.type, entry.count, {}} {
    // An empty array has no mapping by design and must not reach the failure test below.
    if (entry.count == 0) return;
    if (!mapping_)
        throw InspectorError("the runner could not read " + describe(view_) +
                             " (has the file changed?)");
    view_.type = mapping_->reply().type;
    view_.count = mapping_->reply().count;
    view_.bytes = mapping_->bytes();
}

}  // namespace k7m::inspector
