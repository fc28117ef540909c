/*
 * Reads the files one by one, finds where the data of each variable's rows lies, and hands the
 * collected values to detail::reference_json for the text. Options and targets are settled before
 * a file is opened, so a wrong URL or a runner setting fails early. From the second file on, each
 * is compared with the first, and a difference ends the whole call with an error. A variable that
 * cannot be referenced is no error by itself: it goes to the skipped list with its reason. Those
 * lists are compared too, so combined files must leave out the same arrays for the same reasons.
 */
#include "k7m/references.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "k7m/errors.hpp"
#include "k7m/variables.hpp"
#include "reference_json.hpp"

namespace k7m {

namespace {

using detail::ReferencedFile;
using detail::ReferencedVariable;

// Gives UTF-8 with forward slashes on every platform. The characters are copied one by one because
// generic_u8string returns a string of char8_t, which does not convert to std::string.
std::string path_text(const std::filesystem::path& path) {
    const auto text = path.generic_u8string();
    return {text.begin(), text.end()};
}

// Works on the text of the path: /work/runs/../a becomes /work/a. Symbolic links are not resolved,
// so two ways to one file through a link count as different paths.
std::filesystem::path absolute_path(const std::filesystem::path& path) {
    return std::filesystem::absolute(path).lexically_normal();
}

// The bytes of a URL's path segment that need no escaping.
bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Escapes byte by byte, so a character of several UTF-8 bytes becomes several escapes: "ä b" gives
// %C3%A4%20b. A slash is escaped too, which is why callers pass a file name and not a whole path.
std::string percent_encoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        if (unreserved(c)) {
            out += c;
            continue;
        }
        // Without the cast, a byte above 0x7F could be negative where char is signed, and the
        // shift below would give an index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

// Each file's target, by the rule of the header.
std::vector<std::string> targets_of(std::span<const std::filesystem::path> paths,
                                    std::string_view url) {
    std::vector<std::string> targets;
    if (url.empty()) {
        for (const auto& p : paths) targets.push_back(path_text(absolute_path(p)));
        return targets;
    }
    // A URL without a final slash is the target itself and is used as given, unescaped, so it can
    // serve one file only.
    if (!url.ends_with('/')) {
        if (paths.size() > 1)
            throw Error("the target URL " + std::string(url) + " names one file, not " +
                        std::to_string(paths.size()) +
                        ": end it with / to make it the base of every file's URL");
        return {std::string(url)};
    }
    // Only file names reach the URL, so run1/a and run2/a would share a target, and one file's
    // offsets would be applied to the other's data. That is refused, while the same file given
    // twice is accepted and keeps its target both times.
    std::map<std::string, std::filesystem::path> named;  // a URL and the file it names
    for (const auto& p : paths) {
        const std::string target = std::string(url) + percent_encoded(path_text(p.filename()));
        const auto [at, added] = named.emplace(target, absolute_path(p));
        if (!added && at->second != absolute_path(p))
            throw Error(path_text(at->second) + " and " + path_text(p) + " would both be " +
                        target);
        targets.push_back(target);
    }
    return targets;
}

// An explicit transport decides; without one, a runner named in the options counts as asking for
// it. In-process transport together with a runner's name is therefore accepted.
Options in_process(Options options) {
    const bool runner =
        options.transport ? *options.transport == Transport::runner : !options.runner.empty();
    if (runner)
        throw Error(
            "references are made in-process, where the file's directory tells where "
            "each array's data lies: not through a runner");
    options.transport = Transport::in_process;
    return options;
}

// Why a variable's name cannot be the key of a zarr array; none when it can.
std::optional<std::string> unkeyable(const std::string& name) {
    // The name is the first part of keys such as name/.zarray and name/0: a separator in it would
    // add a level, and a leading dot is how zarr marks its own entries.
    if (name.find_first_of("/\\") != std::string::npos) return "its name holds / or \\";
    if (name.starts_with('.')) return "its name starts with .";
    return std::nullopt;
}

// The variable with each row's bytes, or why it cannot be referenced.
std::optional<std::string> referenced(File& file, ReferencedVariable& into) {
    // Fills `rows` in the order of the QEL numbers, as append_variable takes a row's index from
    // its position. One failing array leaves out the whole variable; `rows` may then be partly
    // filled, so the caller uses nothing but the name.
    if (auto why = unkeyable(into.variable.name)) return why;
    try {
        for (const std::int32_t number : into.variable.qel_numbers)
            into.rows.push_back(file.data_range(number));
    } catch (const UnreadableArrayError&) {
        return "the file refuses reads";
    } catch (const NoSuchArrayError&) {
        return "not on the file";
    }
    return std::nullopt;
}

// The arrays whose data lies beyond the file's end and which no name lists:
// the layout, which knows the directory's readable arrays alone, never sees them.
void skip_cut_off(File& file, std::vector<std::string>& skipped) {
    std::set<std::int32_t> named;
    for (const auto& n : file.all_qel_numbers())
        named.insert(n.qel_numbers.begin(), n.qel_numbers.end());
    for (const std::int32_t number : file.damage().beyond_end)
        if (!named.contains(number))
            skipped.push_back(std::to_string(number) +
                              ": not referenced: its data lies beyond the file's end");
}

ReferencedFile read_file(const std::filesystem::path& path, std::string target,
                         const Options& options) {
    File file(path, options);
    ReferencedFile f;
    f.target = std::move(target);
    f.program = file.program();
    f.time_stamp = file.time_stamp();
    f.highest_qel_number = file.highest_qel_number();
    f.header = file.header();
    f.geometry_names = file.geometry_names();
    f.result_names = file.result_names();
    f.order = file.byte_order();
    VariableLayout layout = variable_layout(file);
    f.steps = layout.steps;
    // The order of this list matters, because `difference` compares it element by element: the
    // layout's texts, then the variables that cannot be referenced, then the arrays that were cut
    // off.
    f.skipped = layout.skipped_texts();
    // The variables are moved out of the layout, which must not be used for them afterwards.
    for (auto& v : layout.variables) {
        ReferencedVariable variable{std::move(v), {}};
        if (auto why = referenced(file, variable))
            f.skipped.push_back(variable.variable.name + ": not referenced: " + *why);
        else
            f.variables.push_back(std::move(variable));
    }
    skip_cut_off(file, f.skipped);
    file.close();
    return f;
}

std::string joined(const std::vector<std::string>& items, std::string_view between) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i > 0 ? std::string(between) : "") + items[i];
    return out;
}

// Null stands for a file that has run out of variables while the other still has some.
std::string described(const ReferencedVariable* v) {
    if (v == nullptr) return "no variable";
    const Variable& x = v->variable;
    std::vector<std::string> numbers;
    for (const auto n : x.qel_numbers) numbers.push_back(std::to_string(n));
    return "the variable " + x.name + " (" + joined(x.dimensions, ", ") + "; " +
           std::string(type_name(x.type)) + ", " + std::to_string(x.count) +
           " elements a row; QEL numbers " + joined(numbers, " ") + ")";
}

// Covers what the set writes once for all files: name, shape, type and attributes. Where the rows
// lie is not compared, as each file has references of its own.
bool same(const Variable& a, const Variable& b) {
    return a.name == b.name && a.array_name == b.array_name && a.dimensions == b.dimensions &&
           a.qel_numbers == b.qel_numbers && a.type == b.type && a.count == b.count;
}

std::string order_name(std::endian order) {
    return order == std::endian::big ? "big-endian" : "little-endian";
}

// How `file` differs from `first` in what a combined set shares; none when
// it does not.
std::optional<std::string> difference(const ReferencedFile& first, const ReferencedFile& file) {
    // A zarr array has one dtype, byte order included, for all its chunks, so files of different
    // byte order cannot share it.
    if (file.order != first.order)
        return "its data is " + order_name(file.order) + ", the first's " + order_name(first.order);
    if (file.steps != first.steps)
        return std::to_string(file.steps) + " load steps, the first " + std::to_string(first.steps);
    // Going to the longer list finds a surplus variable on either side. Variables are paired by
    // position, so the same ones in another order count as a difference.
    const std::size_t n = std::max(first.variables.size(), file.variables.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto* a = i < first.variables.size() ? &first.variables[i] : nullptr;
        const auto* b = i < file.variables.size() ? &file.variables[i] : nullptr;
        if (a == nullptr || b == nullptr || !same(a->variable, b->variable))
            return "it has " + described(b) + " where the first has " + described(a);
    }
    if (file.skipped != first.skipped)
        return "arrays left out: [" + joined(file.skipped, "; ") + "], the first's [" +
               joined(first.skipped, "; ") + "]";
    return std::nullopt;
}

// Whether the file `files[i]` of `paths` may join the first in a set.
void check_combinable(std::span<const std::filesystem::path> paths,
                      const std::vector<ReferencedFile>& files, std::size_t i) {
    // Done once, when a second file arrives: a set of one file has no run dimension, so there the
    // name is free to use.
    if (i == 1)
        for (const auto& v : files.front().variables)
            if (v.variable.name == kRunDimension)
                throw Error(path_text(paths.front()) + ": a variable is called " + kRunDimension +
                            ", the dimension of the runs, so it cannot be combined");
    if (auto why = difference(files.front(), files[i]))
        throw Error(path_text(paths[i]) + " cannot be combined with " + path_text(paths.front()) +
                    ": " + *why);
}

}  // namespace

ReferenceSet make_references(std::span<const std::filesystem::path> paths,
                             std::string_view target_url, Options options) {
    // An empty list must stop here, since both the writing and the returned skipped list take the
    // first file for granted.
    if (paths.empty()) throw Error("a reference set needs at least one file");
    options = in_process(std::move(options));
    const auto targets = targets_of(paths, target_url);
    std::vector<ReferencedFile> files;
    files.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Called before each file, so an exception thrown by the callback ends the work between
        // two files.
        if (options.check_interrupt) options.check_interrupt();
        files.push_back(read_file(paths[i], targets[i], options));
        // Comparing right after the reading means that a mismatch is reported before any later
        // file is opened.
        if (i > 0) check_combinable(paths, files, i);
    }
    // The first file's skipped list holds for the whole set, the comparison having found the
    // others equal.
    return {detail::reference_json(files), files.front().skipped};
}

}  // namespace k7m
