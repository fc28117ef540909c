// read_file RUNNER FILE [QEL_NUMBER...]: everything a C++ program can learn of
// a QEL result file (RUNNER "-": the one k7m::default_runner() finds) of
// through the installed client library, as "key value"
// lines. Arrays are printed as their bytes in hexadecimal; a failure as
// "error <kind>" with exit status 3.
#include <cstdio>
#include <exception>
#include <iostream>
#include <k7m/file.hpp>
#include <k7m/installation.hpp>
#include <span>
#include <string>
#include <vector>

namespace {

// Two digits per byte, high half first, so a byte of value 63 becomes "3f"; an empty span gives an
// empty string.
std::string hex(std::span<const std::byte> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::byte b : bytes) {
        out += digits[static_cast<unsigned>(b) >> 4];
        out += digits[static_cast<unsigned>(b) & 0xF];
    }
    return out;
}

// The count line adds an "s" to the key, and the items follow under the key itself: two items
// under "header" print "headers 2" and then two "header" lines. An empty list still prints its
// count, 0.
void print_list(const char* key, const std::vector<std::string>& items) {
    std::cout << key << "s " << items.size() << "\n";
    for (const auto& item : items) std::cout << key << " " << item << "\n";
}

// Prints an "info" line and an "array" line for one number. The two array errors caught here
// become the text of the "array" line, so the numbers after it are still printed; any other
// exception passes to main and ends the run.
void print_array(k7m::File& file, std::int32_t number) {
    std::cout << "info " << number;
    if (const auto info = file.info(number))
        std::cout << " " << k7m::type_code(info->type) << " " << info->count << "\n";
    else
        std::cout << " none\n";
    // Written before the read that may throw, so that either the data or the error's name
    // completes the same line.
    std::cout << "array " << number << " ";
    try {
        const k7m::Array array = file.array(number);
        std::cout << k7m::type_code(array.type()) << " " << array.size() << " "
                  << hex(array.bytes()) << "\n";
    } catch (const k7m::NoSuchArrayError&) {
        std::cout << "NoSuchArrayError\n";
    } catch (const k7m::UnreadableArrayError& e) {
        std::cout << "UnreadableArrayError " << e.type_code() << "\n";
    }
}

// A dynamic_cast also matches classes derived from its target, so the first match wins: a specific
// kind must be tested before any base class it has.
const char* kind_of(const std::exception& e) {
    if (dynamic_cast<const k7m::NotQelError*>(&e)) return "NotQelError";
    if (dynamic_cast<const k7m::FileOpenError*>(&e)) return "FileOpenError";
    if (dynamic_cast<const k7m::RunnerError*>(&e)) return "RunnerError";
    if (dynamic_cast<const k7m::Error*>(&e)) return "Error";
    return "other";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: read_file RUNNER FILE [QEL_NUMBER...]\n";
        return 2;
    }
    try {
        const std::string runner =
            std::string(argv[1]) == "-" ? k7m::default_runner().string() : argv[1];
        std::cout << "version " << k7m::version() << "\n"
                  << "runner " << runner << "\n"
                  << "library " << k7m::library_for_runner(runner).string() << "\n";
        k7m::File file(argv[2], k7m::Options{.runner = runner});
        std::cout << "program " << file.program() << "\n"
                  << "timestamp " << file.time_stamp() << "\n"
                  << "maxarrs " << file.highest_qel_number() << "\n";
        print_list("header", file.header());
        print_list("geomname", file.geometry_names());
        print_list("resname", file.result_names());
        print_list("arrnam", file.array_names());
        for (const auto& name : file.array_names()) {
            std::cout << "qelnums " << name;
            for (const auto number : file.qel_numbers(name)) std::cout << " " << number;
            std::cout << "\n";
        }
        // std::stoi throws on an argument that does not start with a number; that ends as "error
        // other", after the output of the earlier numbers.
        for (int i = 3; i < argc; ++i) print_array(file, std::stoi(argv[i]));
        // Closed explicitly, after the last read, so that a nonzero result of the close becomes
        // exit status 1.
        return file.close() == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cout << "error " << kind_of(e) << "\n";
        std::cerr << "read_file: " << e.what() << "\n";
        return 3;
    }
}
