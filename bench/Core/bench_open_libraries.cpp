// The result library's opening and closing sequence (what a reused runner
// runs for INITIALIZE and for the next file) of two builds of the library,
// side by side in one process: each build is loaded on its own, and the two
// take turns in rounds over the same file, so that both see the same load.
//
//   bench_open_libraries BASELINE.so CANDIDATE.so FILE [ROUNDS] [OPENS]
//
// Prints the median time per open + close of each build and their ratio.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The exported functions of one loaded build that the sequence calls.
class Build {
  public:
    explicit Build(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) fail(dlerror());
        init_ = symbol<void(const char*)>("qelutility_init");
        finalize_ = symbol<void()>("qelutility_finalize");
        list_init_ = symbol<void()>("qellist_init");
        find_init_ = symbol<void()>("progfind_init");
        find_main_ = symbol<std::int32_t()>("progfind_main");
        program_init_ = symbol<std::int32_t()>("program_init");
        program_finalize_ = symbol<void()>("program_finalize");
        tool_init_ = symbol<void()>("femtool_init");
        tool_finalize_ = symbol<void()>("femtool_finalize");
    }
    Build(const Build&) = delete;
    Build& operator=(const Build&) = delete;

    // Seconds per open + close over `opens` of them.
    double time(const char* file, int opens) const {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < opens; ++i) {
            init_(file);
            list_init_();
            find_init_();
            find_main_();
            program_init_();
            tool_init_();
            tool_finalize_();
            program_finalize_();
            finalize_();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return took.count() / opens;
    }

  private:
    [[noreturn]] static void fail(const char* why) {
        std::fprintf(stderr, "bench_open_libraries: %s\n", why);
        std::exit(2);
    }
    template <typename F>
    F* symbol(const char* name) const {
        void* address = dlsym(handle_, name);
        if (address == nullptr) fail(dlerror());
        return reinterpret_cast<F*>(address);
    }

    void* handle_;
    void (*init_)(const char*);
    void (*finalize_)();
    void (*list_init_)();
    void (*find_init_)();
    std::int32_t (*find_main_)();
    std::int32_t (*program_init_)();
    void (*program_finalize_)();
    void (*tool_init_)();
    void (*tool_finalize_)();
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s BASELINE.so CANDIDATE.so FILE [ROUNDS] [OPENS]\n", argv[0]);
        return 2;
    }
    const Build baseline(argv[1]);
    const Build candidate(argv[2]);
    const int rounds = argc > 4 ? std::max(1, std::stoi(argv[4])) : 11;
    const int opens = argc > 5 ? std::max(1, std::stoi(argv[5])) : 200;
    std::vector<double> before, after;
    for (int r = 0; r < rounds; ++r) {
        // Alternating which goes first keeps a drift of the load from
        // favouring one of them.
        if (r % 2 == 0) before.push_back(baseline.time(argv[3], opens));
        after.push_back(candidate.time(argv[3], opens));
        if (r % 2 == 1) before.push_back(baseline.time(argv[3], opens));
    }
    const double b = median(before) * 1e6;
    const double a = median(after) * 1e6;
    std::printf(
        "open + close, median of %d rounds of %d: baseline %.1f us, candidate %.1f us, "
        "baseline / candidate %.2f\n",
        rounds, opens, b, a, b / a);
    return 0;
}
