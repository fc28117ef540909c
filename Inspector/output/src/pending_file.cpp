/*
 * Keeps an output under a temporary name in the target's own folder until it is complete, then
 * renames it over the target. The constructor checks what stands at the target and creates the
 * temporary file empty; commit() puts it in place, and the destructor removes it if commit() did
 * not succeed. Until the rename, a file already at the target keeps its contents.
 */
#include "output/pending_file.hpp"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "model/inspector_error.hpp"

namespace k7m::inspector {

namespace fs = std::filesystem;

namespace {

std::string random_suffix() {
    std::random_device entropy;
    const char hex[] = "0123456789abcdef";
    std::string suffix;
    for (int i = 0; i < 12; ++i) suffix += hex[entropy() % 16];
    return suffix;
}

// Creates `path` only if it does not exist yet; false if it does.
bool create_exclusive(const fs::path& path, const fs::path& target) {
    errno = 0;
    // The x makes the call fail with EEXIST when the name is taken, so the check and the creation
    // are one step and two runs cannot get the same file.
    std::FILE* file = std::fopen(path.string().c_str(), "wbx");
    if (file) {
        std::fclose(file);
        return true;
    }
    if (errno == EEXIST) return false;
    // Saved first, as building the message may change errno.
    const int reason = errno;
    throw InspectorError(target.string() + ": cannot write there (" +
                         std::generic_category().message(reason) + ")");
}

// What may stand at the target: nothing yet, or a regular file other than
// the input. Returns the permissions of a file that will be replaced.
std::optional<fs::perms> replaceable(const fs::path& target, const fs::path& input) {
    std::error_code error;
    // Looks at a symbolic link itself, not at what it points to, so that links can be refused
    // below.
    const auto status = fs::symlink_status(target, error);
    // Tested before `error`, which a missing file may set as well.
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    if (error)
        throw InspectorError(target.string() + ": cannot write there (" + error.message() + ")");
    if (status.type() == fs::file_type::directory)
        throw InspectorError(target.string() + ": is a folder");
    if (status.type() == fs::file_type::symlink)
        throw InspectorError(target.string() +
                             ": is a symbolic link; name the file it points to instead");
    if (status.type() != fs::file_type::regular)
        throw InspectorError(target.string() + ": not a regular file (qel replaces only those)");
    // Compares the files, not the paths, so a hard link to the input is caught too.
    if (fs::equivalent(target, input, error))
        throw InspectorError(target.string() + ": is the file being read");
    return status.permissions();
}

}  // namespace

PendingFile::PendingFile(fs::path target, const fs::path& input) : target_(std::move(target)) {
    if (target_.filename().empty()) throw InspectorError(target_.string() + ": not a file name");
    kept_permissions_ = replaceable(target_, input);
    const fs::path folder = target_.parent_path();
    for (int attempt = 0; attempt < 16; ++attempt) {
        // In the same folder, so the rename stays within one file system. Only a taken name leads
        // to another attempt; other failures throw from create_exclusive().
        const fs::path candidate =
            folder / ("." + target_.filename().string() + "." + random_suffix() + ".part");
        if (create_exclusive(candidate, target_)) {
            temporary_ = candidate;
            return;
        }
    }
    throw InspectorError(target_.string() + ": cannot find a free temporary name beside it");
}

PendingFile::~PendingFile() {
    if (committed_) return;
    std::error_code ignored;
    fs::remove(temporary_, ignored);
}

void PendingFile::commit() {
    std::error_code error;
    // Permissions come first, so the file has them when it appears at the target, and a failure
    // here prevents the rename.
    if (kept_permissions_) fs::permissions(temporary_, *kept_permissions_, error);
    if (!error) fs::rename(temporary_, target_, error);
    if (error)
        throw InspectorError(target_.string() + ": cannot put the output there (" +
                             error.message() + ")");
    committed_ = true;
}

}  // namespace k7m::inspector
