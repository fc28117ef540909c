/*
 * Builds the HDF5 link names and paths of arrays. Because '%' is itself escaped, two different
 * names never share a link.
 */
#include "export/export_layout.hpp"

namespace k7m::inspector {

std::string group_name(const std::string& array_name) {
    if (array_name == ".") return "%2E";
    if (array_name == kUnnamedGroup) return "%75" + array_name.substr(1);
    std::string link;
    for (const char c : array_name) {
        // "A/B%" becomes "A%2FB%25", and a name spelled "%2E" becomes "%252E", apart from the link
        // of ".".
        if (c == '%')
            link += "%25";
        else if (c == '/')
            link += "%2F";
        else
            link += c;
    }
    return link;
}

std::string dataset_path(const ArrayEntry& entry) {
    if (!entry.name)
        return "/" + std::string(kUnnamedGroup) + "/" + std::to_string(entry.qel_number);
    return "/" + group_name(entry.name->name) + "/" + std::to_string(entry.name->index);
}

}  // namespace k7m::inspector
