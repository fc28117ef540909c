// k7m_client: opens a result file through the runner and prints what it holds.
#include <boost/dll/runtime_symbol_info.hpp>
#include <boost/dll/shared_library.hpp>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "client_error.hpp"
#include "session.hpp"

namespace {

using k7m::client::PulledArray;
using k7m::client::Session;

// What the command line asked for. The three kinds of request sit in separate lists, so show()
// prints all --qelnums first, then --pull-n, then --pull, whatever their order on the command
// line; within one kind the order is kept.
struct Options {
    std::string runner;
    std::string library;
    std::string file;
    std::vector<std::string> qelnum_names;
    std::vector<std::int32_t> pull_numbers;
    std::vector<std::pair<std::int32_t, std::string>> pull_indices;
    std::size_t values = 10;
};

const char* kUsage =
    "usage: k7m_client [options] FILE\n"
    "  --runner PATH       the runner program (default: k7m_runner beside this program)\n"
    "  --library PATH      the result library (default: the one beside this program)\n"
    "  --qelnums NAME      list the QEL numbers of array NAME (repeatable)\n"
    "  --pull-n N          pull the array with QEL number N and print its values (repeatable)\n"
    "  --pull INDEX NAME   pull entry INDEX of the QEL numbers of NAME (repeatable)\n"
    "  --values K          how many values of a pulled array to print (default 10)\n";

// Reads the whole of `text` as a number: std::stol stops at the first character it cannot use, so
// for "12x" `used` is 2 and the leftover 'x' is refused. Text that starts with no number makes
// std::stol itself throw; main() reports both as bad arguments.
std::int32_t number_argument(const char* text) {
    std::size_t used = 0;
    const long value = std::stol(text, &used);
    if (text[used] != '\0') throw std::invalid_argument(text);
    return static_cast<std::int32_t>(value);
}

// Sets defaults from this program's own folder first, so that options overwrite them. An argument
// that fits nowhere, a second FILE included, is thrown as std::invalid_argument.
Options parse(int argc, char** argv) {
    Options o;
    const auto beside = boost::dll::program_location().parent_path();
    // The runner has this program's own file extension (".exe" on Windows).
    o.runner =
        (beside / ("k7m_runner" + boost::dll::program_location().extension().string())).string();
    o.library = (beside / boost::dll::shared_library::decorate("qelutility_mod")).string();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // False for the last argument. An option that lacks its value then matches no branch and,
        // as it starts with "--", ends in the final throw.
        const bool has_value = i + 1 < argc;
        if (arg == "--runner" && has_value)
            o.runner = argv[++i];
        else if (arg == "--library" && has_value)
            o.library = argv[++i];
        else if (arg == "--qelnums" && has_value)
            o.qelnum_names.push_back(argv[++i]);
        else if (arg == "--pull-n" && has_value)
            o.pull_numbers.push_back(number_argument(argv[++i]));
        else if (arg == "--pull" && i + 2 < argc) {
            // Read in a statement of its own: two ++i among the arguments of one call would have
            // no fixed order, and INDEX and NAME could change places.
            const std::int32_t index = number_argument(argv[++i]);
            o.pull_indices.emplace_back(index, argv[++i]);
        } else if (arg == "--values" && has_value)
            o.values = static_cast<std::size_t>(number_argument(argv[++i]));
        else if (!arg.starts_with("--") && o.file.empty())
            o.file = arg;
        else
            throw std::invalid_argument(arg);
    }
    if (o.file.empty()) throw std::invalid_argument("no result file");
    return o;
}

void print_list(const std::string& title, const std::vector<std::string>& items) {
    std::cout << title << " (" << items.size() << "):\n";
    for (const auto& item : items) std::cout << "  " << item << '\n';
}

// Names side by side, eight to a line.
void print_names(const std::string& title, const std::vector<std::string>& names) {
    std::cout << title << " (" << names.size() << "):\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::cout << (i % 8 == 0 ? "  " : " ") << std::left << std::setw(8) << names[i];
        // Breaks the line after the eighth name and after the last one: ten names end lines at i =
        // 7 and i = 9, and exactly eight give one break, not two.
        if (i % 8 == 7 || i + 1 == names.size()) std::cout << '\n';
    }
    // std::left stays set on std::cout, unlike std::setw, so the default alignment is put back for
    // later output.
    std::cout << std::right;
}

const char* type_name(std::int32_t type) {
    switch (type) {
        case 1:
            return "INTEGER";
        case 2:
            return "REAL";
        case 3:
            return "DOUBLE PRECISION";
        default:
            return "?";
    }
}

// Copies element `i` out with memcpy, which needs no alignment of the bytes. Seventeen significant
// digits let a double be read back exactly, nine do so for a float. A type code other than 1 or 2
// is read as a double, and `i` must be below the reply's count.
std::string value_text(const PulledArray& a, std::size_t i) {
    std::ostringstream text;
    text << std::setprecision(17);
    const std::byte* at = a.bytes.data() + i * k7m::client::element_size(a.reply.type);
    if (a.reply.type == 1) {
        std::int32_t v;
        std::memcpy(&v, at, sizeof v);
        text << v;
    } else if (a.reply.type == 2) {
        float v;
        std::memcpy(&v, at, sizeof v);
        text << std::setprecision(9) << v;
    } else {
        double v;
        std::memcpy(&v, at, sizeof v);
        text << v;
    }
    return text.str();
}

void print_array(const std::string& what, const std::optional<PulledArray>& array,
                 std::size_t values) {
    if (!array) {
        std::cout << what << ": nothing to pull\n";
        return;
    }
    const auto& r = array->reply;
    std::cout << what << ": " << type_name(r.type) << ", " << r.count << " elements (segment "
              << r.segment << ")\n";
    // With 25 elements and --values 10, elements 0 to 9 are printed, then "..."; with 4 elements
    // `shown` is 4 and no dots follow.
    const std::size_t shown = std::min<std::size_t>(values, static_cast<std::size_t>(r.count));
    for (std::size_t i = 0; i < shown; ++i)
        std::cout << "  [" << i << "] " << value_text(*array, i) << '\n';
    if (shown < static_cast<std::size_t>(r.count)) std::cout << "  ...\n";
}

// Runs one session from start to end: initialize() names the file before anything is asked about
// it, and exit() comes last. A throw on the way skips the remaining output and reaches main().
void show(const Options& o) {
    Session session(o.runner, o.library);
    const auto opened = session.initialize(o.file);
    if (!opened.file_found) std::cout << "File not found: " << o.file << '\n';
    for (const auto& line : opened.library_lines) std::cout << "(library) " << line << '\n';
    std::cout << "Result file:   " << o.file << '\n'
              << "Program:       " << session.call("GET_PROGRAM") << '\n'
              << "Time stamp:    " << session.call("GET_TIMESTAMP") << '\n'
              << "Highest array: " << session.call("GET_MAXARRS") << '\n';
    print_list("Header", session.list("GET_HEADER"));
    print_list("Geometries", session.list("GET_GEOMNAMES"));
    print_list("Result names", session.list("GET_RESNAMES"));
    print_names("Array names", session.list("GET_ARRNAMS"));
    for (const auto& name : o.qelnum_names) {
        std::cout << "QEL numbers of " << name << ":";
        for (const auto n : session.qel_numbers(name)) std::cout << ' ' << n;
        std::cout << '\n';
    }
    for (const auto n : o.pull_numbers)
        print_array("Array " + std::to_string(n), session.pull_n(n), o.values);
    for (const auto& [index, name] : o.pull_indices)
        print_array(name + "[" + std::to_string(index) + "]", session.pull(index, name), o.values);
    // A bad status surfaces after everything is printed: the output is complete, yet the program
    // returns 1.
    const int status = session.exit();
    if (status != 0)
        throw k7m::client::ClientError("the runner ended with status " + std::to_string(status));
}

}  // namespace

// Returns 0 on success, 1 when the session fails and 2 for bad arguments. Parsing has a try block
// of its own so that the usage text follows only argument errors.
int main(int argc, char** argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "k7m_client: bad arguments (" << e.what() << ")\n" << kUsage;
        return 2;
    }
    try {
        show(options);
    } catch (const std::exception& e) {
        std::cerr << "k7m_client: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
