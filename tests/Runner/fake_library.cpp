// A stand-in for qelutility_mod with canned answers, so the protocol can be
// tested without real result files. The "result file" it is given is a small
// script of key-value lines:
//   program 2             maxarrs 42            timestamp 2026-01-02 / 03-04-05
//   header TEXT           (up to three, in order; a bare "header" is empty)
//   geom TEXT | geoms N   res TEXT | resnames N  dynres TEXT | dynresnames N
//   arrname TEXT | arrnames N                    loadsteps N  maxloadprints N
//   qel NAME A B C ...    (find_qelnum for load steps 1, 2, ...; then the last)
//   array QELNUM TYPE COUNT                      say TEXT (printed by qellist_init)
//   trace 1               (every export call prints "fake: NAME")
//   hold DIR              (qellist_array writes DIR/filling, holding the name of
//                          the shared-memory segment it fills, and waits for
//                          DIR/release before it fills it)
// Without a maxarrs line the highest array number is the highest QEL number the
// script names, as a real file's header covers every array in it.
// Array elements are generated: integers 3i - 7, reals 0.5i, doubles 0.25i + 1.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qelutility_mod.h"

namespace {

struct Array {
    int32_t type = 0;
    int32_t count = 0;
};

struct Script {
    int32_t program = 0;
    int32_t maxarrs = 0;
    std::string timestamp;
    std::vector<std::string> header;
    std::vector<std::string> geoms, res, dynres, arrnames;
    int32_t loadsteps = 0, maxloadprints = 0;
    std::map<std::string, std::vector<int32_t>> qel;
    std::map<int32_t, Array> arrays;
    std::vector<std::string> say;
    bool trace = false;
    std::string hold;
};

Script g_script;

void trace(const char* name) {
    if (g_script.trace) std::cout << "fake: " << name << std::endl;
}

void generated(std::vector<std::string>& names, const std::string& stem, int n) {
    for (int i = 1; i <= n; ++i) names.push_back(stem + std::to_string(i));
}

int32_t highest_number(const Script& s) {
    int32_t highest = 0;
    for (const auto& [number, array] : s.arrays) highest = std::max(highest, number);
    for (const auto& [name, numbers] : s.qel)
        for (const int32_t n : numbers) highest = std::max(highest, n);
    return highest;
}

Script read_script(const char* path) {
    bool has_maxarrs = false;
    Script s;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        std::string rest = line.size() > key.size() ? line.substr(key.size() + 1) : "";
        int n = 0;
        if (key == "program")
            s.program = std::stoi(rest);
        else if (key == "maxarrs") {
            s.maxarrs = std::stoi(rest);
            has_maxarrs = true;
        } else if (key == "timestamp")
            s.timestamp = rest;
        else if (key == "header")
            s.header.push_back(rest);
        else if (key == "geom")
            s.geoms.push_back(rest);
        else if (key == "geoms" && (fields >> n))
            generated(s.geoms, "Geometry ", n);
        else if (key == "res")
            s.res.push_back(rest);
        else if (key == "resnames" && (fields >> n))
            generated(s.res, "Result ", n);
        else if (key == "dynres")
            s.dynres.push_back(rest);
        else if (key == "dynresnames" && (fields >> n))
            generated(s.dynres, "Dynamic ", n);
        else if (key == "arrname")
            s.arrnames.push_back(rest);
        else if (key == "arrnames" && (fields >> n))
            generated(s.arrnames, "A", n);
        else if (key == "loadsteps")
            s.loadsteps = std::stoi(rest);
        else if (key == "maxloadprints")
            s.maxloadprints = std::stoi(rest);
        else if (key == "say")
            s.say.push_back(rest);
        else if (key == "trace")
            s.trace = true;
        else if (key == "hold")
            s.hold = rest;
        else if (key == "qel") {
            std::string name;
            fields >> name;
            for (int32_t v; fields >> v;) s.qel[name].push_back(v);
        } else if (key == "array") {
            int32_t number = 0;
            Array a;
            fields >> number >> a.type >> a.count;
            s.arrays[number] = a;
        }
    }
    if (!has_maxarrs) s.maxarrs = highest_number(s);
    return s;
}

// The file mapped at `address`, from the process's own map.
std::string mapped_file(const void* address) {
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t first = 0, last = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (!(fields >> std::hex >> first >> dash >> last) || at < first || at >= last) continue;
        const auto slash = line.find('/');
        return slash == std::string::npos ? std::string() : line.substr(slash);
    }
    return {};
}

// Tells the test which segment is being filled and waits for its go-ahead.
void hold_the_fill(const std::string& dir, const void* buffer) {
    namespace fs = std::filesystem;
    // Written whole under another name first: the test reads it once it exists.
    const fs::path filling = fs::path(dir) / "filling";
    std::ofstream(filling.string() + ".part") << fs::path(mapped_file(buffer)).filename().string();
    fs::rename(filling.string() + ".part", filling);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(fs::path(dir) / "release") && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void put_slots(char* buffer, const std::vector<std::string>& items, std::size_t width) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& t = items[i];
        const std::size_t n = std::min(t.size(), width - 1);
        std::memcpy(buffer + i * width, t.data(), n);
        buffer[i * width + n] = '\0';
    }
}

}  // namespace

extern "C" {

QEL_API void qelutility_init(const char* path) {
    g_script = read_script(path);
    trace("qelutility_init");
}
QEL_API void qelutility_finalize(void) {
    trace("qelutility_finalize");
}
QEL_API void qellist_init(void) {
    trace("qellist_init");
    for (const auto& line : g_script.say) std::cout << line << std::endl;
}
QEL_API void qellist_arrinfo(int32_t* type, int32_t* count, const int32_t* qelnum,
                             char* type_name) {
    trace("qellist_arrinfo");
    const auto it = g_script.arrays.find(*qelnum);
    if (it == g_script.arrays.end()) return;
    *type = it->second.type;
    *count = it->second.count;
    std::strcpy(type_name, "Fake");
}
QEL_API void qellist_array(void* buffer, const int32_t* qelnum) {
    trace("qellist_array");
    const auto it = g_script.arrays.find(*qelnum);
    if (it == g_script.arrays.end()) return;
    if (!g_script.hold.empty()) hold_the_fill(g_script.hold, buffer);
    for (int32_t i = 0; i < it->second.count; ++i) {
        switch (it->second.type) {
            case 1:
                static_cast<int32_t*>(buffer)[i] = 3 * i - 7;
                break;
            case 2:
                static_cast<float*>(buffer)[i] = 0.5f * static_cast<float>(i);
                break;
            case 3:
                static_cast<double*>(buffer)[i] = 0.25 * i + 1.0;
                break;
            default:
                return;
        }
    }
}
QEL_API void qellist_dump(void) {}
QEL_API void progfind_init(void) {
    trace("progfind_init");
}
QEL_API int32_t progfind_main(void) {
    trace("progfind_main");
    return g_script.program;
}
QEL_API int32_t program_init(void) {
    trace("program_init");
    return 0;
}
QEL_API void program_finalize(void) {
    trace("program_finalize");
}
QEL_API void femtool_init(void) {
    trace("femtool_init");
}
QEL_API void femtool_finalize(void) {
    trace("femtool_finalize");
}
QEL_API void lantorpost_init(void) {}
QEL_API void tirpanpost_init(void) {}
QEL_API void dorven_init(void) {}
QEL_API void get_timestamp(char* buffer) {
    put_slots(buffer, {g_script.timestamp}, 33);
}
QEL_API void get_header(char* buffer) {
    auto lines = g_script.header;
    lines.resize(3);
    put_slots(buffer, lines, 257);
}
QEL_API int32_t get_maxarrs(void) {
    return g_script.maxarrs;
}
QEL_API int32_t get_nloadsteps(void) {
    return g_script.loadsteps;
}
QEL_API int32_t get_nloadprints(void) {
    return g_script.loadsteps;
}
QEL_API int32_t get_maxloadprints(void) {
    return g_script.maxloadprints;
}
QEL_API int32_t get_ngeoms(void) {
    return static_cast<int32_t>(g_script.geoms.size());
}
QEL_API void get_geomnames(char* buffer) {
    put_slots(buffer, g_script.geoms, 257);
}
QEL_API int32_t get_nrestypes(void) {
    return static_cast<int32_t>(g_script.res.size());
}
QEL_API void get_resnames(char* buffer) {
    put_slots(buffer, g_script.res, 41);
}
QEL_API int32_t get_ndynrestypes(void) {
    return static_cast<int32_t>(g_script.dynres.size());
}
QEL_API void get_dynresnames(char* buffer) {
    put_slots(buffer, g_script.dynres, 81);
}
QEL_API int32_t get_narrnames(void) {
    return static_cast<int32_t>(g_script.arrnames.size());
}
QEL_API void get_arrnams(char* buffer) {
    put_slots(buffer, g_script.arrnames, 9);
}
QEL_API int32_t find_arrnam(const char*) {
    return -1;
}
QEL_API int32_t find_arrnum(const char*) {
    return 0;
}
QEL_API int32_t find_qelnum(const int32_t* loadstep, const char* name) {
    const auto it = g_script.qel.find(name);
    if (it == g_script.qel.end() || it->second.empty() || *loadstep < 1) return 0;
    const auto k = static_cast<std::size_t>(*loadstep);
    return k <= it->second.size() ? it->second[k - 1] : it->second.back();
}

}  // extern "C"
