/*
 * Builds the JSON text of a reference set by appending to one string from front to back. The
 * targets come first, as templates f0, f1 and so on, then the entries of "refs": the group's
 * metadata, each variable's metadata and chunk references, and the step coordinate when a variable
 * uses it. Shapes, types and names are taken from the first file alone; further files add their
 * targets, attributes and byte ranges, so the caller must have checked that the layouts agree.
 * zarr's metadata is JSON inside JSON: it is built as a text of its own and then quoted.
 */
#include "reference_json.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "k7m/references.hpp"
#include "k7m/text.hpp"

namespace k7m::detail {

namespace {

// A reference of the version-1 format names its target through a template.
constexpr std::string_view kTemplatePrefix = "f";
constexpr int kReferenceVersion = 1;
constexpr int kZarrFormat = 2;

// Every text of the set in ASCII, as zarr 2 reads its metadata.
void quote(std::string& out, std::string_view text) {
    append_json_string(out, text, true);
}

void append_strings(std::string& out, const std::vector<std::string>& texts) {
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ',';
        quote(out, texts[i]);
    }
    out += ']';
}

template <class Number>
void append_numbers(std::string& out, const std::vector<Number>& numbers) {
    out += '[';
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(numbers[i]);
    }
    out += ']';
}

// `"name":` before a value.
void append_key(std::string& out, std::string_view name) {
    quote(out, name);
    out += ':';
}

// One entry of "refs": its key, and a value that is a JSON text of its own
// (the metadata of zarr), written as a string.
void append_document(std::string& out, const std::string& key, const std::string& document) {
    // The separator comes before the entry, so "refs" must already hold one; reference_json writes
    // .zgroup without this function for that reason.
    out += ",\n";
    append_key(out, key);
    quote(out, document);
}

// The group's attribute `name`: a file's value, or each run's in a list.
template <class Value>
void append_attribute(std::string& out, std::string_view name,
                      std::span<const ReferencedFile> files, Value value_of) {
    append_key(out, name);
    // Brackets appear only with several files: one file gives "name":"a", two give
    // "name":["a","b"], with the values in the order of the files.
    if (files.size() > 1) out += '[';
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0) out += ',';
        value_of(out, files[i]);
    }
    if (files.size() > 1) out += ']';
    // The comma is unconditional, so another key must follow; in group_attributes the skipped
    // arrays close the object.
    out += ',';
}

std::string group_attributes(std::span<const ReferencedFile> files) {
    namespace a = attribute;
    std::string out = "{";
    append_attribute(out, a::kSourceFile, files,
                     [](std::string& o, const ReferencedFile& f) { quote(o, f.target); });
    append_attribute(out, a::kProgram, files,
                     [](std::string& o, const ReferencedFile& f) { quote(o, f.program); });
    append_attribute(out, a::kTimeStamp, files,
                     [](std::string& o, const ReferencedFile& f) { quote(o, f.time_stamp); });
    append_attribute(out, a::kHighestQelNumber, files, [](std::string& o, const ReferencedFile& f) {
        o += std::to_string(f.highest_qel_number);
    });
    append_attribute(out, a::kHeader, files,
                     [](std::string& o, const ReferencedFile& f) { append_strings(o, f.header); });
    append_attribute(out, a::kGeometryNames, files, [](std::string& o, const ReferencedFile& f) {
        append_strings(o, f.geometry_names);
    });
    append_attribute(out, a::kResultNames, files, [](std::string& o, const ReferencedFile& f) {
        append_strings(o, f.result_names);
    });
    // Part of the layout, which the runs share.
    append_key(out, a::kSkippedArrays);
    append_strings(out, files.front().skipped);
    out += '}';
    return out;
}

// zarr's name of an element type in a byte order: <f8, >i4, ...
std::string zarr_dtype(ElementType type, std::endian order) {
    // A big-endian floating-point type of 8 bytes becomes >f8, a little-endian integer of 4 bytes
    // <i4.
    std::string dtype(1, order == std::endian::big ? '>' : '<');
    dtype += type == ElementType::integer ? 'i' : 'f';
    return dtype + std::to_string(element_size(type));
}

// A zarr array's metadata. zarr takes no chunk of length 0: an empty
// dimension has chunks of 1, of which there are none.
std::string array_metadata(const std::vector<std::size_t>& shape, std::vector<std::size_t> chunks,
                           std::string_view dtype) {
    // The shape keeps its zero: shape [10,0] with chunks [1,0] is written as shape [10,0] and
    // chunks [1,1].
    for (auto& c : chunks) c = std::max<std::size_t>(c, 1);
    std::string out = "{\"zarr_format\":" + std::to_string(kZarrFormat) + ",\"shape\":";
    append_numbers(out, shape);
    out += ",\"chunks\":";
    append_numbers(out, chunks);
    out += ",\"dtype\":";
    quote(out, dtype);
    // With neither compressor nor filters, the bytes of a chunk are the elements themselves, which
    // is what lets a reference point straight into the file.
    out += ",\"compressor\":null,\"fill_value\":null,\"filters\":null,\"order\":\"C\"}";
    return out;
}

// `variable` is null for the step coordinate, which has no array behind it and so gets its
// dimension names alone. xarray reads those names from _ARRAY_DIMENSIONS.
std::string array_attributes(const std::vector<std::string>& dimensions, const Variable* variable) {
    std::string out = "{";
    append_key(out, "_ARRAY_DIMENSIONS");
    append_strings(out, dimensions);
    if (variable != nullptr) {
        out += ',';
        append_key(out, attribute::kQelNumbers);
        append_numbers(out, variable->qel_numbers);
        out += ',';
        append_key(out, attribute::kTypeCode);
        out += std::to_string(type_code(variable->type));
        out += ',';
        append_key(out, attribute::kArrayName);
        quote(out, variable->array_name);
    }
    out += '}';
    return out;
}

// Packs three bytes into 24 bits and writes them as four digits of 6 bits, the highest first. A
// last group of n bytes is filled up with zero bits and gives n + 1 digits, the rest being '='.
// The single byte 0x01 makes the group 0x010000, whose digits are 0 and 16: "AQ==". No bytes give
// an empty text.
std::string base64(std::span<const std::byte> bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? std::to_integer<std::uint32_t>(bytes[i + k]) : 0U);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// The coordinate `step`: 0 ... steps - 1 as little-endian int64, inline.
void append_steps(std::string& out, std::size_t steps) {
    const std::string name = kStepDimension;
    append_document(out, name + "/.zarray", array_metadata({steps}, {steps}, "<i8"));
    append_document(out, name + "/.zattrs", array_attributes({name}, nullptr));
    std::vector<std::byte> data;
    // The bytes are taken by shifting, lowest first, so they match the dtype <i8 whatever the
    // machine's own byte order is: step 258 becomes 02 01 and six zero bytes.
    for (std::size_t i = 0; i < steps; ++i)
        for (std::size_t k = 0; k < sizeof(std::int64_t); ++k)
            data.push_back(static_cast<std::byte>((i >> (8 * k)) & 0xFF));
    out += ",\n";
    append_key(out, name + "/0");
    quote(out, "base64:" + base64(data));
}

// Bytes 4096 to 4895 of the second file are written as ["{{f1}}",4096,800]: target, offset,
// length. The number in the template is the file's index, which must match the one reference_json
// defines under "templates".
void append_chunk(std::string& out, const std::string& key, std::size_t file,
                  const DataRange& range) {
    out += ",\n";
    append_key(out, key);
    out += "[\"{{" + std::string(kTemplatePrefix) + std::to_string(file) + "}}\"," +
           std::to_string(range.offset) + "," + std::to_string(range.length) + "]";
}

// A variable of the set: its metadata, then each file's rows.
void append_variable(std::string& out, std::span<const ReferencedFile> files, std::size_t index) {
    const Variable& v = files.front().variables[index].variable;
    const bool combined = files.size() > 1;
    // Two dimensions mean one row per QEL number. A variable with one dimension must have a single
    // QEL number, since its key carries no row index and a second row would repeat it.
    const bool rows = v.dimensions.size() == 2;
    std::vector<std::string> dimensions = v.dimensions;
    std::vector<std::size_t> shape, chunks;
    if (combined) {
        // The runs become the leading dimension, with chunks of 1 so that no chunk spans two
        // files. Three files with 10 rows of 500 elements give shape [3,10,500] and chunks
        // [1,1,500]; each chunk is then one row of one file, a single contiguous range.
        dimensions.insert(dimensions.begin(), kRunDimension);
        shape.push_back(files.size());
        chunks.push_back(1);
    }
    if (rows) {
        shape.push_back(v.qel_numbers.size());
        chunks.push_back(1);
    }
    shape.push_back(v.count);
    chunks.push_back(v.count);
    append_document(out, v.name + "/.zarray",
                    array_metadata(shape, chunks, zarr_dtype(v.type, files.front().order)));
    append_document(out, v.name + "/.zattrs", array_attributes(dimensions, &v));
    // Every file is read at the same `index`, so the variables must stand in the same order in all
    // of them.
    for (std::size_t f = 0; f < files.size(); ++f) {
        const auto& ranges = files[f].variables[index].rows;
        for (std::size_t r = 0; r < ranges.size(); ++r) {
            // A row without bytes gets no key, in keeping with the empty dimension, which has no
            // chunks.
            if (ranges[r].length == 0) continue;
            // The key lists the chunk's indices in the order of the shape, ending in 0 for the
            // undivided elements: row 4 of file 2 is name/2.4.0, in a set of one file name/4.0,
            // and without rows name/0.
            std::string key = v.name + "/";
            if (combined) key += std::to_string(f) + ".";
            if (rows) key += std::to_string(r) + ".";
            append_chunk(out, key + "0", f, ranges[r]);
        }
    }
}

bool uses_steps(const ReferencedFile& file) {
    return std::any_of(file.variables.begin(), file.variables.end(), [](const auto& v) {
        const auto& d = v.variable.dimensions;
        return std::find(d.begin(), d.end(), kStepDimension) != d.end();
    });
}

}  // namespace

// Needs at least one file, as the layout comes from the first. More than one makes the set a
// combined one, with the run dimension and lists as attributes.
std::string reference_json(std::span<const ReferencedFile> files) {
    std::string out = "{\"version\":" + std::to_string(kReferenceVersion) + ",\"templates\":{";
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (f > 0) out += ',';
        append_key(out, std::string(kTemplatePrefix) + std::to_string(f));
        quote(out, files[f].target);
    }
    out += "},\"refs\":{\n";
    // The first entry of "refs", and so the one without a comma before it.
    append_key(out, ".zgroup");
    quote(out, "{\"zarr_format\":" + std::to_string(kZarrFormat) + "}");
    append_document(out, ".zattrs", group_attributes(files));
    const ReferencedFile& first = files.front();
    for (std::size_t v = 0; v < first.variables.size(); ++v) append_variable(out, files, v);
    if (uses_steps(first)) append_steps(out, first.steps);
    out += "\n}}\n";
    return out;
}

}  // namespace k7m::detail
