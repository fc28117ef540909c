/*
 * Decides whether a result file's path can go to the runner, and in which form. check_result_path
 * has to run first: it refuses empty, unprintable and unreadable paths, and handed_path relies on
 * the text not being empty. handed_path then tries the absolute form before the relative one and
 * throws when neither fits.
 */
#include "handed_path.hpp"

#include <system_error>

#include "k7m/errors.hpp"
#include "protocol.hpp"
#include "readable_file.hpp"

namespace k7m::detail {

namespace fs = std::filesystem;

namespace {

std::string shortened(const std::string& text) {
    constexpr std::size_t kShown = 60;
    return text.size() <= kShown ? text : text.substr(0, kShown) + "...";
}

}  // namespace

void check_result_path(const fs::path& path) {
    const std::string given = path.string();
    if (given.empty()) throw FileOpenError("the file name is empty");
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    if (given.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        throw FileOpenError(shortened(given) +
                            ": a path with a line break or NUL cannot be given to the runner");
    if (const auto unreadable = protocol::unreadable_reason(given))
        throw FileOpenError(shortened(given) + ": " + unreadable->reason, unreadable->error_number);
}

std::string handed_path(const fs::path& path, const fs::path& runner_folder) {
    const std::string given = path.string();
    std::error_code error;
    std::string absolute = fs::absolute(path, error).string();
    // The absolute form comes first because it does not depend on the runner's working folder.
    if (!error && protocol::library_takes_whole(absolute)) return absolute;
    std::string relative = fs::proximate(path, runner_folder, error).string();
    if (!error && protocol::library_takes_whole(relative)) return relative;
    // front() and back() need a non-empty string, which check_result_path ensures.
    if (given.front() == ' ' || given.back() == ' ')
        throw FileOpenError("'" + shortened(given) +
                            "': the result library cannot open a path that starts or ends "
                            "with a blank");
    throw FileOpenError(shortened(given) + ": the result library takes paths of at most " +
                        std::to_string(protocol::kLongestResultPath) + " bytes");
}

}  // namespace k7m::detail
