// What a File does, whichever transport reads its file: a runner process
// (file_state.hpp) or this process (local_file.hpp). Both give the
// same answers and fail with the same exceptions (file_errors.hpp words
// them); each keeps what it was told once asked.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "k7m/file.hpp"

namespace k7m::detail {

class Backend {
  public:
    virtual ~Backend() = default;

    virtual const std::filesystem::path& path() const noexcept = 0;
    virtual std::string program() = 0;
    virtual std::string time_stamp() = 0;
    virtual std::int32_t highest_qel_number() = 0;
    // The items of a text list, named by its protocol word (GET_HEADER,
    // GET_GEOMNAMES, GET_RESNAMES, GET_ARRNAMS), as UTF-8.
    virtual std::vector<std::string> texts(std::string_view word) = 0;
    virtual std::vector<std::int32_t> qel_numbers(std::string_view name) = 0;
    virtual std::vector<NamedQelNumbers> all_qel_numbers() = 0;
    virtual std::optional<ArrayInfo> info(std::int32_t number) = 0;
    virtual Array array(std::int32_t number) = 0;
    virtual Array array(std::string_view name, std::size_t step) = 0;
    virtual std::vector<DirectoryEntry> directory() = 0;
    virtual std::vector<Array> arrays(std::span<const std::int32_t> numbers) = 0;
    // Checks every range (file_errors.hpp: check_range) before reading any.
    virtual std::vector<Array> ranges(std::span<const ArrayRange> ranges) = 0;
    virtual DataRange data_range(std::int32_t number) = 0;
    virtual std::endian byte_order() = 0;
    virtual std::vector<std::string> library_lines() const = 0;
    virtual Damage damage() = 0;
    virtual long long runner_pid() const noexcept = 0;
    virtual Transport transport() const noexcept = 0;
    virtual int close() = 0;
    virtual bool closed() const = 0;
};

}  // namespace k7m::detail
