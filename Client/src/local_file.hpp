// The in-process transport: a result file read in the caller's process. When
// it opens, the direct reader takes the file's header and directory (the file
// library's own opening rules); info, directory and arrays answer from them,
// and arrays are read straight from the file into memory of their own, with
// no lock held, so that threads read at once. Texts, names and QEL numbers
// come from the result library (loaded_library.hpp): on the first question
// that needs them, the library runs its opening sequence for the file and the
// File takes its texts and names, and of QEL numbers what it was asked: one
// name's, or every name's at once. The library keeps the file open for the
// next question, unless another File's question opened another file
// meanwhile (the next question opens it anew); the File lets it go when it
// closes.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend.hpp"
#include "direct_reader.hpp"
#include "file_mapping.hpp"

namespace k7m::reading {
class ResultFile;
}

namespace k7m::detail {

class LocalFile final : public Backend {
  public:
    LocalFile(const std::filesystem::path& path, const Options& options);
    ~LocalFile() override;
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    const std::filesystem::path& path() const noexcept override { return path_; }
    std::string program() override;
    std::string time_stamp() override;
    std::int32_t highest_qel_number() override;
    std::vector<std::string> texts(std::string_view word) override;
    std::vector<std::int32_t> qel_numbers(std::string_view name) override;
    std::vector<NamedQelNumbers> all_qel_numbers() override;
    std::optional<ArrayInfo> info(std::int32_t number) override;
    Array array(std::int32_t number) override;
    Array array(std::string_view name, std::size_t step) override;
    std::vector<DirectoryEntry> directory() override;
    std::vector<Array> arrays(std::span<const std::int32_t> numbers) override;
    std::vector<Array> ranges(std::span<const ArrayRange> ranges) override;
    DataRange data_range(std::int32_t number) override;
    std::endian byte_order() override;
    std::vector<std::string> library_lines() const override;
    Damage damage() override;
    long long runner_pid() const noexcept override { return -1; }
    Transport transport() const noexcept override { return Transport::in_process; }
    int close() override;
    bool closed() const override { return closed_; }

  private:
    // The texts the File asks the result library for, as UTF-8, taken when
    // the library first opens the file.
    struct Texts {
        std::string program;
        std::vector<std::string> header, geometries, results, array_names;
    };
    // Every name's QEL numbers, in the order of the array table.
    struct AllNumbers {
        std::vector<NamedQelNumbers> list;
        std::vector<std::size_t> by_name;  // positions in list, in the order of their names
    };

    std::shared_ptr<const reading::DirectReader> reader() const;
    // Runs `ask(file, texts)` on the file opened in the result library, with
    // recall_mutex_ held by the caller; the texts are taken first if not yet.
    void ask_library(const std::function<void(reading::ResultFile&, const Texts&)>& ask);
    static Texts texts_of(reading::ResultFile& file);
    const Texts& texts_recalled();
    const std::vector<std::int32_t>& numbers_of(std::string_view name);
    const AllNumbers& all_recalled();
    // A range of the entry's array (checked), in memory of its own.
    Array read(const reading::DirectReader& file, const reading::DirectoryEntry& entry,
               const ArrayRange& range) const;
    void read_into(const reading::DirectReader& file, const reading::DirectoryEntry& entry,
                   const ArrayRange& range, std::span<std::byte> into) const;
    // The range as a view of the mapped file, when Options::map_file allows it.
    std::optional<Array> view(const reading::DirectReader& file,
                              const reading::DirectoryEntry& entry, const ArrayRange& range);
    std::vector<Array> read_together(const reading::DirectReader& file,
                                     std::span<const ArrayRange> ranges);
    const reading::DirectoryEntry& readable(const reading::DirectReader& file,
                                            std::int32_t number) const;
    void let_library_go() noexcept;

    std::filesystem::path path_;
    std::string handed_;             // the path both libraries are given
    std::filesystem::path library_;  // empty until default_library() is asked, under recall_mutex_
    bool map_file_ = false;
    std::shared_ptr<const FileMapping> mapping_;  // made on the first view, under mutex_
    mutable std::mutex mutex_;                    // guards reader_ and library_lines_
    std::shared_ptr<const reading::DirectReader> reader_;
    std::vector<std::string> library_lines_;
    std::atomic<bool> closed_ = false;
    const std::uint64_t holder_;  // this File's claim on the library's open file
    std::atomic<bool> asked_library_ = false;
    std::mutex recall_mutex_;  // one question to the library at a time; guards single_
    std::unique_ptr<const Texts> texts_;
    std::atomic<const Texts*> texts_recalled_ = nullptr;  // read without a lock once set
    // The QEL numbers of names asked one at a time, before every name's were.
    std::map<std::string, std::vector<std::int32_t>, std::less<>> single_;
    std::unique_ptr<const AllNumbers> all_;
    std::atomic<const AllNumbers*> all_recalled_ = nullptr;  // read without a lock once set
};

}  // namespace k7m::detail
