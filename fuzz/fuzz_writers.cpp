// qel's dump writers (text, CSV, JSON, npy) on an array and a name the fuzzer
// makes, each output checked by reading it back: the JSON parses and holds the
// values, the npy file's header states the shape and type of the data that
// follows it, CSV and text have one line per element that reads back to it.
// Where HDF5 is built, export's HDF5 writer too, into a file in memory (HDF5's
// core driver without a backing store), read back with HDF5's own reading calls.
//
// Input: byte 0 picks the type (integer, real, double) and whether the array
// has a name; then a 1-byte name length, the name, 4 bytes of QEL number and
// 4 of index; the rest is the array's data (whole elements only).
#include <boost/json.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <k7m/text.hpp>
#include <limits>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "output/dump_formats.hpp"
#ifdef QEL_FUZZ_HDF5
#include "export/export_layout.hpp"
#include "export/hdf5_parts.hpp"
#include "export/hdf5_writer.hpp"
#include "model/inspector_error.hpp"
#endif

namespace {

using k7m::ElementType;
using k7m::inspector::ArrayName;
using k7m::inspector::ArrayView;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

[[noreturn]] void fail(const char* what, std::string_view output) {
    std::fprintf(stderr, "property broken: %s\noutput (up to 400 bytes): %.*s\n", what,
                 static_cast<int>(std::min<std::size_t>(output.size(), 400)), output.data());
    std::abort();
}

void require(bool holds, const char* what, std::string_view output) {
    if (!holds) fail(what, output);
}

struct Input {
    std::string_view bytes;
    std::int32_t take_int32() {
        std::uint32_t v = 0;
        const std::size_t n = std::min<std::size_t>(4, bytes.size());
        std::memcpy(&v, bytes.data(), n);
        bytes.remove_prefix(n);
        return static_cast<std::int32_t>(v);
    }
    std::string_view take(std::size_t n) {
        n = std::min(n, bytes.size());
        const std::string_view part = bytes.substr(0, n);
        bytes.remove_prefix(n);
        return part;
    }
};

// The value of element `i` as a double (every int32 and float is exact in one).
double element(const ArrayView& a, std::size_t i) {
    const std::byte* at = a.bytes.data() + i * k7m::element_size(a.type);
    if (a.type == ElementType::integer) {
        std::int32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    if (a.type == ElementType::real) {
        float v;
        std::memcpy(&v, at, 4);
        return static_cast<double>(v);
    }
    double v;
    std::memcpy(&v, at, 8);
    return v;
}

// A number written by a writer reads back to the element (NaN to NaN).
bool reads_back(const ArrayView& a, std::size_t i, double got) {
    const double want = element(a, i);
    if (std::isnan(want)) return std::isnan(got);
    // A float's shortest text reads back to the float, not necessarily to its double.
    if (a.type == ElementType::real) return static_cast<float>(got) == static_cast<float>(want);
    return got == want;
}

// The whole text as a number (strtod reads nan, inf and -inf too).
std::optional<double> parse_number(std::string_view text) {
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

// "index,value" lines (CSV, after its header) or "index value" lines (text,
// after its comment line, indices right-aligned).
void check_lines(const ArrayView& a, const std::string& out, std::size_t skip_lines, char sep) {
    std::istringstream in(out);
    std::string line;
    for (std::size_t i = 0; i < skip_lines; ++i) std::getline(in, line);
    std::size_t i = 0;
    while (std::getline(in, line)) {
        require(i < a.count, "more lines than elements", out);
        const auto at = line.find(sep, line.find_first_not_of(' '));
        require(at != std::string::npos, "a line without its separator", line);
        const std::string_view index = std::string_view(line).substr(0, at);
        require(std::stoull(std::string(index)) == i, "a line out of order", line);
        const std::string_view value = std::string_view(line).substr(at + 1);
        const std::optional<double> v = parse_number(value);
        require(v && reads_back(a, i, *v), "a value that does not read back", line);
        ++i;
    }
    require(i == a.count, "fewer lines than elements", out);
}

void check_json(const ArrayView& a, const std::string& out) {
    boost::system::error_code ec;
    const boost::json::value doc = boost::json::parse(out, ec);
    require(!ec, "JSON output does not parse", out);
    const boost::json::object& o = doc.as_object();
    require(o.at("qel_number").to_number<std::int64_t>() == a.qel_number, "JSON qel_number", out);
    require(o.at("count").to_number<std::uint64_t>() == a.count, "JSON count", out);
    require(o.at("type").to_number<std::int32_t>() == k7m::type_code(a.type), "JSON type", out);
    require(o.at("name").is_null() == !a.name, "JSON name present", out);
    if (a.name)
        require(o.at("index").to_number<std::int32_t>() == a.name->index, "JSON index", out);
    require(o.at("values").as_array().size() == a.count, "JSON values of another count", out);
    // The numbers themselves by strtod: this Boost.JSON does not round every
    // double correctly. The parse above vouches for the structure, and no
    // value holds a comma.
    const std::size_t from = out.rfind("\"values\":[") + 10;
    std::string_view rest = std::string_view(out).substr(from, out.rfind("]}") - from);
    for (std::size_t i = 0; i < a.count; ++i) {
        const std::string_view v = rest.substr(0, rest.find(','));
        rest.remove_prefix(std::min(rest.size(), v.size() + 1));
        if (!v.empty() && v.front() == '"') {
            const double want = element(a, i);
            require((v == "\"NaN\"" && std::isnan(want)) ||
                        (v == "\"Infinity\"" && want == kInfinity) ||
                        (v == "\"-Infinity\"" && want == -kInfinity),
                    "JSON string for a finite value", out);
            continue;
        }
        const std::optional<double> got = parse_number(v);
        require(got && reads_back(a, i, *got), "JSON value does not read back", out);
    }
}

void check_npy(const ArrayView& a, const std::string& out) {
    require(out.size() >= 10 && out.compare(0, 6, "\x93NUMPY") == 0, "npy magic", out);
    require(out[6] == '\x01' && out[7] == '\x00', "npy version 1.0", out);
    const std::size_t length = static_cast<unsigned char>(out[8]) |
                               (static_cast<std::size_t>(static_cast<unsigned char>(out[9])) << 8);
    const std::size_t data_at = 10 + length;
    require(data_at <= out.size() && data_at % 64 == 0, "npy header length", out);
    const std::string_view dict(out.data() + 10, length);
    require(dict.back() == '\n', "npy header ends its line", out);
    const std::string shape = "'shape': (" + std::to_string(a.count) + ",)";
    require(dict.find(shape) != std::string_view::npos, "npy shape", out);
    const char kind = a.type == ElementType::integer ? 'i' : 'f';
    const std::string descr =
        "'descr': '<" + std::string(1, kind) + std::to_string(k7m::element_size(a.type)) + "'";
    require(dict.find(descr) != std::string_view::npos, "npy dtype", out);
    require(dict.find("'fortran_order': False") != std::string_view::npos, "npy order", out);
    require(out.size() - data_at == a.bytes.size() &&
                std::memcmp(out.data() + data_at, a.bytes.data(), a.bytes.size()) == 0,
            "npy data", out);
}

#ifdef QEL_FUZZ_HDF5

namespace h5 = k7m::inspector;
using PropertiesHandle = h5::Hdf5Handle<H5Pclose>;

std::int32_t int_attribute(hid_t owner, const char* name) {
    const h5::AttributeHandle attribute(H5Aopen(owner, name, H5P_DEFAULT));
    std::int32_t value = 0;
    require(attribute.get() >= 0 && H5Aread(attribute.get(), H5T_NATIVE_INT32, &value) >= 0,
            "HDF5 attribute unreadable", name);
    return value;
}

std::string string_attribute(hid_t owner, const char* name) {
    const h5::AttributeHandle attribute(H5Aopen(owner, name, H5P_DEFAULT));
    require(attribute.get() >= 0, "HDF5 text attribute missing", name);
    // Read as it is stored: a UTF-8 string of variable length.
    const h5::TypeHandle type(H5Aget_type(attribute.get()));
    require(H5Tis_variable_str(type.get()) > 0 && H5Tget_cset(type.get()) == H5T_CSET_UTF8,
            "HDF5 text attribute not a UTF-8 string", name);
    char* text = nullptr;
    require(H5Aread(attribute.get(), type.get(), &text) >= 0 && text,
            "HDF5 text attribute unreadable", name);
    std::string value(text);
    H5free_memory(text);
    return value;
}

// The dataset at the layout's path holds the array: its count, its type and
// its bytes, with the attributes of its number, type and name.
void read_back(hid_t file, const ArrayView& a) {
    const std::string path =
        h5::dataset_path({.qel_number = a.qel_number, .name = a.name, .info = {}});
    const h5::DatasetHandle dataset(H5Dopen2(file, path.c_str(), H5P_DEFAULT));
    require(dataset.get() >= 0, "HDF5 dataset missing", path);
    const h5::SpaceHandle space(H5Dget_space(dataset.get()));
    hsize_t count = 0;
    require(H5Sget_simple_extent_ndims(space.get()) == 1 &&
                H5Sget_simple_extent_dims(space.get(), &count, nullptr) == 1 && count == a.count,
            "HDF5 shape", path);
    const h5::TypeHandle stored(H5Dget_type(dataset.get()));
    const hid_t native = h5::native_type(a.type);
    require(H5Tequal(stored.get(), native) > 0, "HDF5 element type", path);
    std::vector<std::byte> values(a.bytes.size());
    require(a.count == 0 ||
                H5Dread(dataset.get(), native, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0,
            "HDF5 data unreadable", path);
    require(values.empty() || std::memcmp(values.data(), a.bytes.data(), values.size()) == 0,
            "HDF5 data", path);
    require(int_attribute(dataset.get(), "qel_number") == a.qel_number, "HDF5 qel_number", path);
    require(int_attribute(dataset.get(), "type_code") == k7m::type_code(a.type), "HDF5 type_code",
            path);
    if (a.name) {
        require(string_attribute(dataset.get(), "name") == a.name->name, "HDF5 name", path);
        require(int_attribute(dataset.get(), "index") == a.name->index, "HDF5 index", path);
    }
}

// A file per input, in memory, costs about a fifth of a millisecond here.
// The writer is given only valid array names (the client hands on no other),
// and for those it must not refuse: a refusal is a broken property.
void check_hdf5(const ArrayView& a) {
    if (a.name && !k7m::is_array_name(a.name->name)) return;
    const PropertiesHandle access(H5Pcreate(H5P_FILE_ACCESS));
    require(H5Pset_fapl_core(access.get(), 64 * 1024, false) >= 0, "HDF5 core driver", "");
    try {
        h5::Hdf5Writer writer("fuzz_writers.h5", access.get());
        writer.write_array(a);
        read_back(writer.file(), a);
        writer.close();
    } catch (const h5::InspectorError& e) {
        fail("HDF5 writer refused", e.what());
    }
    // Nothing the writer opened stays open: a file, group, dataset, type or attribute.
    require(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL) == 0, "HDF5 objects left open", "");
}

#endif

template <class Write>
std::string written(Write write, const ArrayView& a) {
    std::ostringstream out;
    write(out, a);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Input in{std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)};
    constexpr ElementType kTypes[] = {ElementType::integer, ElementType::real,
                                      ElementType::double_precision};
    ArrayView a;
    a.type = kTypes[data[0] % 3];
    const std::string_view name_length = in.take(1);
    const std::string name(
        in.take(name_length.empty() ? 0 : static_cast<unsigned char>(name_length[0])));
    a.qel_number = in.take_int32();
    const std::int32_t index = in.take_int32();
    if (data[0] & 4) a.name = ArrayName{name, index};
    const std::size_t element = k7m::element_size(a.type);
    a.count = in.bytes.size() / element;
    a.bytes = std::as_bytes(std::span(in.bytes.data(), a.count * element));

    check_lines(a, written(k7m::inspector::write_csv, a), 1, ',');
    const std::string text = written(k7m::inspector::write_text, a);
    require(text.rfind("# " + k7m::inspector::describe(a), 0) == 0, "text comment line", text);
    check_lines(a, text, 1, ' ');
    check_json(a, written(k7m::inspector::write_json, a));
    check_npy(a, written(k7m::inspector::write_npy, a));
#ifdef QEL_FUZZ_HDF5
    check_hdf5(a);
#endif
    return 0;
}
