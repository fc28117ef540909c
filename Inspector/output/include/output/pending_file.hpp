// An output written under a temporary name beside its target and renamed to
// the target only when it is complete: a failed or interrupted run leaves no
// half-written file under the target's name, and removes its temporary one.
// Only a new path or a regular file is replaced, never the input itself, a
// device or a symbolic link; a replaced file keeps its permissions.
#pragma once

#include <filesystem>
#include <optional>

namespace k7m::inspector {

class PendingFile {
  public:
    // Creates an empty temporary file in the target's folder. Throws
    // InspectorError, with the system's reason, when that is not possible or
    // the target may not be replaced (see above; `input` is the file read).
    PendingFile(std::filesystem::path target, const std::filesystem::path& input);
    // Removes the temporary file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::filesystem::path& temporary() const { return temporary_; }
    const std::filesystem::path& target() const { return target_; }

    // Renames the temporary file to the target, replacing an existing file.
    void commit();

  private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::optional<std::filesystem::perms> kept_permissions_;  // of the file replaced
    bool committed_ = false;
};

}  // namespace k7m::inspector
