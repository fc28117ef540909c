/*
 * Closes and opens the result unit through the library, each step leaving its error code in the
 * context's status, and brackets a scope with the two.
 */
#include "result_file_frame.hpp"

#include <string>

#include "qellib.hpp"

namespace qel::core {

void close_result_file(LibraryContext& context) {
    int ierr = 0;
    qellib::QELCLS(context.result_unit, ierr);
    context.status = ierr;
}

void open_result_file(LibraryContext& context) {
    std::string name(context.path);
    int ierr = 0;
    qellib::QELOLD(context.result_unit, name, ierr);
    context.status = ierr;
}

ResultFileFrame::ResultFileFrame(LibraryContext& context, std::int32_t location)
    : context_(context) {
    context_.location = location;
    // A failed close is recorded but does not stop the open, whose outcome then replaces the
    // status.
    close_result_file(context_);
    record_if_failed(context_);
    open_result_file(context_);
    record_if_failed(context_);
}

ResultFileFrame::~ResultFileFrame() {
    close_result_file(context_);
    record_if_failed(context_);
}

}  // namespace qel::core
