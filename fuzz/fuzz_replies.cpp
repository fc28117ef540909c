// The client library's reading of a runner's replies, through the public
// k7m::File: a fake runner (fake_runner.cpp) answers every command with the
// fuzzer's bytes, and the File opens a file and asks every question. Every
// failure must be one of the library's typed errors; what it does hand out
// must hold together: texts are UTF-8, and an array's bytes are its count of
// its type's elements.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <k7m/errors.hpp>
#include <k7m/file.hpp>
#include <k7m/text.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

[[noreturn]] void broken(const char* property) {
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("qel_fuzz_replies_" + std::to_string(::getpid()));
    fs::path replies = dir / "replies";
    fs::path result = dir / "result.qel";
    Scratch() {
        fs::create_directories(dir);
        std::ofstream(result) << "any file: the fake runner never reads it";
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void check_texts(const std::vector<std::string>& texts) {
    for (const std::string& t : texts)
        if (k7m::utf8_text(t) != t) broken("a text that is not UTF-8");
}

// Every question a caller may ask, each allowed to fail with a typed error.
template <class Ask>
void ask(Ask&& question) {
    try {
        question();
    } catch (const k7m::Error&) {
    }
}

void ask_everything(k7m::File& file) {
    ask([&] { check_texts({file.program(), file.time_stamp()}); });
    ask([&] { file.highest_qel_number(); });
    ask([&] { check_texts(file.header()); });
    ask([&] { check_texts(file.geometry_names()); });
    ask([&] { check_texts(file.result_names()); });
    ask([&] { check_texts(file.array_names()); });
    ask([&] { file.qel_numbers("MSTRU"); });
    ask([&] { file.info(1); });
    ask([&] {
        const k7m::Array a = file.array(1);
        if (a.bytes().size() != a.size() * k7m::element_size(a.type()))
            broken("an array's bytes are not its count of elements");
    });
    ask([&] { file.array("TNPRES", 0); });
    ask([&] { file.close(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    {
        std::ofstream out(scratch.replies, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    k7m::Options options;
    options.runner = QEL_FAKE_RUNNER;
    options.library = scratch.replies;
    options.timeout = std::chrono::milliseconds(2000);
    options.reuse_runner = false;
    try {
        k7m::File file(scratch.result, options);
        ask_everything(file);
    } catch (const k7m::Error&) {
    }
    return 0;
}
