#include "library_driver.hpp"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "library_state.hpp"
#include "qelutility_mod.h"
#include "units.hpp"

namespace qel::testing {
namespace fs = std::filesystem;

void fresh_library() {
    core::testing::reset_library();
}

namespace {
// The directories the tests made, removed when the test program ends.
struct TempDirectories {
    std::vector<fs::path> made;
    ~TempDirectories() {
        // Removal errors go into this variable, as an exception leaving a destructor would end the
        // program.
        std::error_code ignored;
        for (const fs::path& dir : made) fs::remove_all(dir, ignored);
    }
};
TempDirectories& temp_directories() {
    static TempDirectories dirs;
    return dirs;
}
}  // namespace

std::string temp_path(const std::string& file_name) {
    // Process id and serial together keep directories apart, both between test programs running at
    // once and between calls within one.
    static std::atomic<int> serial{0};
    const fs::path dir = fs::temp_directory_path() / ("qel_core_" + std::to_string(::getpid()) +
                                                      "_" + std::to_string(serial++));
    fs::create_directories(dir);
    temp_directories().made.push_back(dir);
    return (dir / file_name).string();
}

std::string temp_copy(const std::string& source) {
    std::string target = temp_path(fs::path(source).filename().string());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target;
}

Opening open_sequence(const std::string& path) {
    Opening result;
    qelutility_init(path.c_str());
    qellist_init();
    progfind_init();
    result.program = progfind_main();
    result.status = program_init();
    femtool_init();
    return result;
}

void close_sequence() {
    femtool_finalize();
    program_finalize();
    qelutility_finalize();
}

std::string error_channel() {
    return platform::unit_contents(12);
}

std::string program_name(std::int32_t type) {
    switch (type) {
        case 1:
            return "LANTOR";
        case 2:
        case 3:
        case 4:
            return "MERVIK/TIRPAN";
        case 5:
            return "DORVEN/TIRPAN";
        default:
            return "UNKNOWN";
    }
}

std::string timestamp() {
    char buffer[40];
    // The filler contains no NUL, so the returned text ends where get_timestamp itself puts one.
    std::memset(buffer, 'x', sizeof buffer);
    get_timestamp(buffer);
    return std::string(buffer);
}

std::vector<std::string> slot_texts(const std::vector<char>& buffer, std::int32_t count,
                                    std::size_t width) {
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < count; ++i) {
        const char* slot = buffer.data() + static_cast<std::size_t>(i) * width;
        // The search stops at the slot's width, so a text that fills its slot without a NUL does
        // not run on into the next one.
        const std::size_t length = strnlen(slot, width);
        if (length > 0) texts.emplace_back(slot, length);
    }
    return texts;
}

namespace {
template <typename Fill>
std::vector<std::string> list_of(std::int32_t count, std::size_t width, Fill fill) {
    if (count <= 0) return {};
    // The buffer starts zeroed, so a slot the library leaves alone reads as empty and is skipped.
    std::vector<char> buffer(static_cast<std::size_t>(count) * width, '\0');
    fill(buffer.data());
    return slot_texts(buffer, count, width);
}
}  // namespace

std::vector<std::string> header_lines() {
    return list_of(3, 257, get_header);
}
std::vector<std::string> geometry_names() {
    return list_of(get_ngeoms(), 257, get_geomnames);
}

std::vector<std::string> result_names(std::int32_t program) {
    // Program type 5 takes its names from the dynamic list, whose slots are 81 bytes wide instead
    // of 41.
    if (program == 5) return list_of(get_ndynrestypes(), 81, get_dynresnames);
    return list_of(get_nrestypes(), 41, get_resnames);
}

std::vector<std::string> array_names() {
    return list_of(get_narrnames(), 9, get_arrnams);
}

std::vector<std::int32_t> qel_numbers(const std::string& name) {
    const std::int32_t limit = std::min(get_nloadsteps(), get_maxloadprints());
    std::vector<std::int32_t> numbers;
    std::int32_t previous = 0;
    for (std::int32_t k = 1; k <= limit; ++k) {
        const std::int32_t number = find_qelnum(&k, name.c_str());
        // A repeated number ends the list: 12, 15, 15 gives {12, 15}, and an array shared by all
        // steps appears once. As previous starts at 0, a name that gives 0 at step 1 yields an
        // empty list.
        if (number == previous) break;
        numbers.push_back(number);
        previous = number;
    }
    return numbers;
}

std::optional<Pulled> pull(std::int32_t number) {
    Pulled p;
    char type_name[24] = {};
    qellist_arrinfo(&p.type, &p.count, &number, type_name);
    // An inquiry that is refused leaves type and count at their initial 0, which ends here as no
    // value.
    if (p.type < 1 || p.type > 3 || p.count <= 0) return std::nullopt;
    const std::size_t size = p.type == 3 ? 8 : 4;
    p.bytes.assign(static_cast<std::size_t>(p.count) * size, 0);
    qellist_array(p.bytes.data(), &number);
    return p;
}

}  // namespace qel::testing
