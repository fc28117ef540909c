// The failures of the k7m client library. Every call of the public API
// reports a failure by throwing one of these; nothing is reported through
// return values or flags.
//
//   Error                         the base: any failure of this library
//   ├── FileOpenError             the result file cannot be opened
//   │   └── NotQelError           it opens, but it is not a QEL result file
//   ├── RunnerError               the runner cannot start, died or does not answer in time
//   ├── LibraryError              the result library cannot be loaded into this process
//   ├── ProtocolError             the runner answered what the protocol does not allow,
//   │                             or named a segment of another user or that others may write
//   ├── UnreadableArrayError      the file holds the array, the runner does not deliver it
//   ├── NoSuchArrayError          a QEL number, name or load step the file does not hold
//   ├── RangeError                a range of elements that ends beyond its array
//   └── ResourceError             the system refused memory or a mapping; later calls may work
//
// After a RunnerError or ProtocolError the conversation with the runner
// cannot go on: every later call on the same File throws the same error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace k7m {

class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class FileOpenError : public Error {
  public:
    // `error_number`: the system's errno value for the failure, 0 when none
    // applies (a path the library cannot take, a file that is not a QEL file).
    explicit FileOpenError(const std::string& message, int error_number = 0)
        : Error(message), error_number_(error_number) {}
    int error_number() const noexcept { return error_number_; }

  private:
    int error_number_;
};

class NotQelError : public FileOpenError {
  public:
    // `library_lines`: what the result library printed about the file.
    NotQelError(const std::string& message, std::vector<std::string> library_lines)
        : FileOpenError(message, 0), library_lines_(std::move(library_lines)) {}
    const std::vector<std::string>& library_lines() const noexcept { return library_lines_; }

  private:
    std::vector<std::string> library_lines_;
};

class RunnerError : public Error {
  public:
    using Error::Error;
};

// An in-process File's result library: missing, not a library, or without
// one of the exports it is called through.
class LibraryError : public Error {
  public:
    using Error::Error;
};

class ProtocolError : public Error {
  public:
    using Error::Error;
};

class UnreadableArrayError : public Error {
  public:
    // The array's QEL number, its element type code and element count as the
    // file's directory gives them.
    UnreadableArrayError(const std::string& message, std::int32_t qel_number,
                         std::int32_t type_code, std::int64_t count)
        : Error(message), qel_number_(qel_number), type_code_(type_code), count_(count) {}
    std::int32_t qel_number() const noexcept { return qel_number_; }
    std::int32_t type_code() const noexcept { return type_code_; }
    std::int64_t count() const noexcept { return count_; }

  private:
    std::int32_t qel_number_;
    std::int32_t type_code_;
    std::int64_t count_;
};

class NoSuchArrayError : public Error {
  public:
    using Error::Error;
};

// A range of an array's elements (File::array(number, first, count)) that
// reaches beyond the array's last element.
class RangeError : public Error {
  public:
    using Error::Error;
};

class ResourceError : public Error {
  public:
    using Error::Error;
};

}  // namespace k7m
