/*
 * Writes the file of differences under a temporary name and puts it in place only on commit. The
 * constructor refuses an output that is one of the inputs, add() passes on one compared pair at a
 * time, and commit() closes the file before the move.
 */
#include "diff_output.hpp"

#include <k7m/variables.hpp>
#include <system_error>

#include "export/difference_file.hpp"
#include "model/inspector_error.hpp"
#include "output/pending_file.hpp"

namespace k7m::inspector {

// The member order carries meaning: `file` is built on the temporary name that `pending` supplies,
// and, being destroyed in reverse order, it goes before `pending` does.
struct DiffOutput::State {
    std::string path;
    PendingFile pending;
    DifferenceFile file;

    State(const std::string& target, const std::string& input, k7m::File& a, std::size_t worst_kept)
        : path(target),
          pending(target, input),
          file(pending.temporary(), k7m::variable_layout(a), worst_kept) {}
};

namespace {

// The error code overload returns false when the paths cannot be compared, for instance when the
// output does not exist yet, so a new output passes. Only the second input is checked here; the
// first goes to PendingFile.
void refuse_the_other_input(const std::string& path, const std::string& input) {
    std::error_code ec;
    if (std::filesystem::equivalent(path, input, ec))
        throw InspectorError("--output " + path + " is one of the files compared");
}

}  // namespace

DiffOutput::DiffOutput(const std::string& path, k7m::File& a, const std::string& path_a,
                       const std::string& path_b, std::size_t worst_kept) {
    refuse_the_other_input(path, path_b);
    state_ = std::make_unique<State>(path, path_a, a, worst_kept);
    state_->file.write_files(path_a, path_b);
}

// Defined here because unique_ptr needs the complete State to destroy it.
DiffOutput::~DiffOutput() = default;

void DiffOutput::add(const ComparedPair& pair) {
    try {
        state_->file.add(pair.a, pair.b);
    } catch (const InspectorError& e) {
        throw InspectorError(state_->path + ": " + e.what());
    }
}

// A failed close throws before the pending file is committed, so an unfinished file is not put in
// place.
void DiffOutput::commit() {
    try {
        state_->file.close();
    } catch (const InspectorError& e) {
        throw InspectorError(state_->path + ": " + e.what());
    }
    state_->pending.commit();
}

}  // namespace k7m::inspector
