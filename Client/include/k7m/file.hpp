// Reading a QEL result file from C++.
//
//   #include <k7m/file.hpp>
//
//   k7m::File f("model.qel");                      // opens the file in this process
//   std::string program = f.program();             // "MERVIK/TIRPAN"
//   std::vector<int> steps = f.qel_numbers("TNPRES");  // one QEL number per load step
//   k7m::Array a = f.array("TNPRES", 0);           // or f.array(steps[0])
//   for (double v : a.values<double>()) ...        // the array's own memory
//   k7m::Array part = f.array(steps[0], 1000, 80); // elements 1000 ... 1079 alone
//
// A File reads its file one of two ways (Options::transport):
// - in this process (the default): the file's header and directory are read
//   when it opens, with the file library's own rules; each array is then read
//   straight from the file into memory of its own, from any thread, many at
//   once. Texts, names and QEL numbers come from the result library, loaded
//   into this process once and called from one thread at a time; a File asks
//   it on its first question about them (one name's QEL numbers, or every
//   name's at once) and keeps the answers.
// - through a runner: a child process of its own (the k7m_runner program)
//   reads the file with the result library and places each array it is asked
//   for in shared memory, which an Array maps read-only. A file that crashes
//   the library then crashes the runner, not the caller: choose it for files
//   you do not trust, and in long-lived services. Every wait for the runner is
//   bounded by Options::timeout.
// Both give the same answers and throw the same exceptions (<k7m/errors.hpp>);
// a File that failed with RunnerError or ProtocolError keeps failing the same
// way.
//
// A File may be used from several threads: in-process, reads of arrays run at
// the same time; through a runner, calls take turns. A process forked from
// the one that opened a File through a runner cannot use it (RunnerError);
// it must open the file again.
#pragma once

#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <k7m/element_type.hpp>
#include <k7m/errors.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace k7m {

// How a File reads its file (see the top of this header).
enum class Transport {
    in_process,  // in this process: the result library loaded here, the file read directly
    runner,      // through a runner process of the File's own
};

// The transport of a File whose options choose none: Transport::runner when
// $K7M_ISOLATE is "1" (<k7m/installation.hpp>), else Transport::in_process.
Transport default_transport();

// Every member has a default, so that designated initializers may name only
// some: k7m::Options{.runner = r, .timeout = t}.
struct Options {
    // None: Transport::runner when `runner` names a program (as callers that
    // name one always had), else default_transport().
    std::optional<Transport> transport{};
    // The runner program; empty: default_runner() of <k7m/installation.hpp>.
    std::filesystem::path runner{};
    // The result library: the one an in-process File loads, or the one given
    // to the runner. Empty: default_library() in-process (looked for on the
    // first question that needs the library), the one the runner links
    // through a runner.
    std::filesystem::path library{};
    // The longest wait for any one answer of the runner.
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    // Called at least once a second while a call waits for the runner; it
    // may throw to abandon the wait (an interrupt), which ends the runner and
    // leaves the File unusable. Empty: waits are not interrupted.
    std::function<void()> check_interrupt{};
    // In-process: arrays whose data the file stores in the machine's byte
    // order are views of one read-only mapping of the file itself, read
    // only where touched and never copied (others are read as by default).
    // A program that cuts the file short while such an Array lives makes
    // reading its lost part raise SIGBUS (Windows: an in-page error), which
    // ends this process; so choose it only for files nobody changes while
    // they are read. Off, every array is read into memory of its own and a
    // cut-off file is an UnreadableArrayError, never a fault.
    bool map_file = false;
    // Take an idle runner of this process (one a closed File handed back)
    // instead of starting one, and hand it back on a clean close. A reused
    // runner answers exactly as a fresh one. Off for the whole process when
    // $K7M_REUSE_RUNNERS is "0".
    bool reuse_runner = true;
};

// Ends the idle runners that closed Files of this process handed back for
// reuse (Options::reuse_runner), each with EXIT, and returns how many there
// were. They end by themselves when the process exits.
std::size_t end_idle_runners();

// What the file's directory says of one array, without reading it.
struct ArrayInfo {
    ElementType type = ElementType::integer;
    std::size_t count = 0;  // elements

    // count × the element size as the file stores it.
    std::uint64_t bytes() const { return static_cast<std::uint64_t>(count) * element_size(type); }
};

// One array of the file's directory.
struct DirectoryEntry {
    std::int32_t qel_number = 0;
    ArrayInfo info{};
};

// A run of one array's elements: `count` of them from element `first` (the
// array's first element is 0). A File reads only the file's records that
// hold them.
struct ArrayRange {
    std::int32_t qel_number = 0;
    std::size_t first = 0;
    std::size_t count = 0;
};

// Where the elements of one array lie in the file (File::data_range):
// `length` bytes from byte `offset` of the file, stored in the file's byte
// order (File::byte_order()), one element after another.
struct DataRange {
    std::uint64_t offset = 0;  // from the file's first byte
    std::uint64_t length = 0;  // ArrayInfo::bytes(); 0 for an array without elements
};

// One array name and its QEL numbers, one per load step.
struct NamedQelNumbers {
    std::string name;
    std::vector<std::int32_t> qel_numbers;
};

// Whether `name` can name an array of a result file: 1 to 8 characters, each
// from '!' to '~'.
bool is_array_name(std::string_view name) noexcept;

// What makes a file damaged: arrays whose data its directory places beyond
// the file's end, and reads the file library refused (its error messages,
// "array 103: Cannot read from file - ..." or the text alone). A sound file
// has neither.
struct Damage {
    std::vector<std::int32_t> beyond_end;    // QEL numbers, rising
    std::vector<std::string> refused_reads;  // once each, as UTF-8
    bool any() const noexcept { return !beyond_end.empty() || !refused_reads.empty(); }
};

namespace detail {
class FileState;
class LocalFile;
class Backend;
}  // namespace detail

// One array of the file: integers, reals or doubles in the machine's byte
// order, read-only. In-process it lives in memory of its own; through a
// runner it is read in place from a read-only mapping of the runner's
// segment (nothing of which is left in the shared folder). Copies share that
// memory, which lives as long as the last of them; an Array stays valid after
// its File is closed. An Array of a range (File::array(number, first,
// count)) holds that range alone: size() is its count, first() where it
// starts in the file's array.
class Array {
  public:
    Array() = default;

    ElementType type() const noexcept { return type_; }
    std::size_t size() const noexcept { return size_; }
    std::int32_t qel_number() const noexcept { return qel_number_; }
    // The index of its first element in the file's array: 0 for a whole array.
    std::size_t first() const noexcept { return first_; }
    std::span<const std::byte> bytes() const noexcept { return bytes_; }

    // The values as std::int32_t, float or double: the type of type().
    // Throws Error when T is another type.
    template <class T>
    std::span<const T> values() const {
        check_value_type(element_type_of<T>);
        return {reinterpret_cast<const T*>(bytes_.data()), size_};
    }

  private:
    friend class detail::FileState;
    friend class detail::LocalFile;
    // `owner` keeps `bytes` alive.
    Array(std::shared_ptr<const void> owner, std::span<const std::byte> bytes, ElementType type,
          std::size_t size, std::int32_t qel_number, std::size_t first = 0);
    void check_value_type(std::optional<ElementType> wanted) const;

    std::shared_ptr<const void> owner_;
    std::span<const std::byte> bytes_;
    ElementType type_ = ElementType::integer;
    std::size_t size_ = 0;
    std::int32_t qel_number_ = 0;
    std::size_t first_ = 0;
};

class File {
  public:
    // Opens the result file at `path` (starting a runner for the runner
    // transport). Throws FileOpenError when the file is missing, unreadable,
    // not a regular file or named by a path the result library cannot take
    // (a line break, a blank at either end, more than 255 bytes even relative
    // to the current folder); NotQelError when it is not a QEL result file;
    // RunnerError when the runner cannot be started or does not answer;
    // LibraryError when the in-process result library cannot be loaded (on
    // the first question that needs it).
    explicit File(const std::filesystem::path& path, Options options = {});
    // Closes the file (as close() does, without reporting failures).
    ~File();
    File(File&&) noexcept;
    File& operator=(File&&) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    const std::filesystem::path& path() const noexcept;

    // "LANTOR", "MERVIK/TIRPAN", "DORVEN/TIRPAN" or "UNKNOWN".
    std::string program();
    // When the file was last written, "YYYY-MM-DD / hh-mm-ss".
    std::string time_stamp();
    // The highest QEL number the file's header names.
    std::int32_t highest_qel_number();

    // Texts of the file, as UTF-8 (<k7m/text.hpp>); empty ones left out.
    std::vector<std::string> header();
    std::vector<std::string> geometry_names();
    std::vector<std::string> result_names();
    // Names of the file's arrays in the order of its array table.
    std::vector<std::string> array_names();

    // The QEL numbers of the arrays called `name`, one per load step (empty
    // for a name without data). Throws NoSuchArrayError for a name the file
    // does not know.
    std::vector<std::int32_t> qel_numbers(std::string_view name);
    // The QEL numbers of every name of array_names() that can name an array,
    // once each, in the order of the array table: what qel_numbers() gives
    // name by name, in one request (kept; qel_numbers() answers from it).
    std::vector<NamedQelNumbers> all_qel_numbers();

    // Type and count of the array with QEL number `number`, from the file's
    // directory only; none when the file holds no such array.
    std::optional<ArrayInfo> info(std::int32_t number);

    // The array with QEL number `number`. Throws NoSuchArrayError when the
    // file holds no such array, UnreadableArrayError when its elements are
    // complex or characters (or its data cannot be read).
    Array array(std::int32_t number);
    // The array of load step `step` (from 0) of `name`.
    Array array(std::string_view name, std::size_t step);

    // Every array the file holds, by rising QEL number, from its directory
    // alone (read once and kept; info() answers from it afterwards).
    std::vector<DirectoryEntry> directory();
    // The arrays with QEL numbers `numbers`, in that order, read with few
    // requests: many arrays share one segment and its mapping. Throws
    // NoSuchArrayError or UnreadableArrayError, as array(number) would, for
    // the first number the directory does not show as readable, before
    // anything is read.
    std::vector<Array> arrays(std::span<const std::int32_t> numbers);

    // Elements first ... first + count - 1 of the array with QEL number
    // `number`, reading only the file's records that hold them (in-process a
    // read of just their bytes; through a runner a segment of just their
    // size). Throws NoSuchArrayError and UnreadableArrayError as
    // array(number) does, and RangeError when first + count exceeds the
    // array's size. A count of 0 is an empty Array (first may then be size()).
    Array array(std::int32_t number, std::size_t first, std::size_t count);
    // Many ranges, in that order, with few requests (they share one block of
    // memory, through a runner one segment): every range is checked, as
    // array(number, first, count) checks it, before anything is read.
    std::vector<Array> arrays(std::span<const ArrayRange> ranges);
    // In-process only: where the file holds the elements of the array with
    // QEL number `number`, the very bytes array(number) reads (a reader that
    // takes them in byte_order() gets its values). Throws NoSuchArrayError or
    // UnreadableArrayError as array(number) would, UnreadableArrayError also
    // when the file refuses every read (its read lock); Error through a
    // runner, which does not tell where data lies.
    DataRange data_range(std::int32_t number);
    // In-process only: the byte order of the file's data, std::endian::little
    // or std::endian::big (its storage format's); Error through a runner.
    std::endian byte_order();

    // The damage found on the file: the arrays beyond its end (asked once
    // and kept) and the reads the library refused so far.
    Damage damage();

    // Lines the result library printed on its standard output about the
    // file (the file library's errors, the recall's failures), oldest first,
    // as UTF-8: through a runner those among its replies; in-process those
    // printed while the File asked the library (they never reach this
    // process's standard output).
    std::vector<std::string> library_lines() const;
    // The process id of this file's runner (for diagnostics); -1 in-process.
    long long runner_pid() const noexcept;
    Transport transport() const noexcept;

    // Closes the file; through a runner, ends the runner with EXIT and
    // returns its exit status (0 in-process). Arrays already delivered stay
    // valid. Later calls (but path(), library_lines() and close()) throw
    // Error; closing again returns the same status.
    int close();
    bool closed() const;

  private:
    std::unique_ptr<detail::Backend> state_;
};

}  // namespace k7m
