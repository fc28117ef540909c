#include "k7m/file.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "file_state.hpp"
#include "k7m/installation.hpp"
#include "local_file.hpp"
#include "protocol.hpp"
#include "runner_pool.hpp"

namespace k7m {

Array::Array(std::shared_ptr<const void> owner, std::span<const std::byte> bytes, ElementType type,
             std::size_t size, std::int32_t qel_number, std::size_t first)
    : owner_(std::move(owner)),
      bytes_(bytes),
      type_(type),
      size_(size),
      qel_number_(qel_number),
      first_(first) {}

void Array::check_value_type(std::optional<ElementType> wanted) const {
    if (!wanted || *wanted != type_)
        throw Error("array " + std::to_string(qel_number_) + " holds " +
                    std::string(type_name(type_)) + " elements, not " +
                    (wanted ? std::string(type_name(*wanted)) : std::string("that type")));
    // Arrays are placed aligned; a runner's reply that did not would make
    // the values unreadable in place.
    const auto address = reinterpret_cast<std::uintptr_t>(bytes_.data());
    // Address 20 suits a 4-byte integer but not an 8-byte double (20 % 8 is 4). An empty array has
    // no data, and its null address passes.
    if (address % element_size(type_) != 0)
        throw ProtocolError("array " + std::to_string(qel_number_) +
                            " is not aligned in its segment");
}

bool is_array_name(std::string_view name) noexcept {
    return protocol::can_name_an_array(name);
}

std::size_t end_idle_runners() {
    return detail::RunnerPool::instance().end_all();
}

Transport default_transport() {
    const char* isolate = std::getenv(kIsolateVariable);
    return isolate != nullptr && std::string_view(isolate) == "1" ? Transport::runner
                                                                  : Transport::in_process;
}

namespace {

Transport transport_of(const Options& options) {
    if (options.transport) return *options.transport;
    return options.runner.empty() ? default_transport() : Transport::runner;
}

std::unique_ptr<detail::Backend> opened(const std::filesystem::path& path, Options options) {
    if (transport_of(options) == Transport::in_process)
        return std::make_unique<detail::LocalFile>(path, options);
    return std::make_unique<detail::FileState>(path, std::move(options));
}

}  // namespace

File::File(const std::filesystem::path& path, Options options)
    : state_(opened(path, std::move(options))) {}

// Defaulted here, where FileState is a complete type; the header only declares it, and
// std::unique_ptr could not delete it there. Assigning over a File destroys its old state, which
// closes that file.
File::~File() = default;
File::File(File&&) noexcept = default;
File& File::operator=(File&&) noexcept = default;

const std::filesystem::path& File::path() const noexcept {
    return state_->path();
}

std::string File::program() {
    return state_->program();
}

std::string File::time_stamp() {
    return state_->time_stamp();
}

std::int32_t File::highest_qel_number() {
    return state_->highest_qel_number();
}

std::vector<std::string> File::header() {
    return state_->texts(protocol::kGetHeader);
}

std::vector<std::string> File::geometry_names() {
    return state_->texts(protocol::kGetGeomnames);
}

std::vector<std::string> File::result_names() {
    return state_->texts(protocol::kGetResnames);
}

std::vector<std::string> File::array_names() {
    return state_->texts(protocol::kGetArrnams);
}

std::vector<std::int32_t> File::qel_numbers(std::string_view name) {
    return state_->qel_numbers(name);
}

std::vector<NamedQelNumbers> File::all_qel_numbers() {
    return state_->all_qel_numbers();
}

std::optional<ArrayInfo> File::info(std::int32_t number) {
    return state_->info(number);
}

Array File::array(std::int32_t number) {
    return state_->array(number);
}

Array File::array(std::string_view name, std::size_t step) {
    return state_->array(name, step);
}

std::vector<DirectoryEntry> File::directory() {
    return state_->directory();
}

std::vector<Array> File::arrays(std::span<const std::int32_t> numbers) {
    return state_->arrays(numbers);
}

Array File::array(std::int32_t number, std::size_t first, std::size_t count) {
    const ArrayRange range{number, first, count};
    return std::move(state_->ranges(std::span(&range, 1)).front());
}

std::vector<Array> File::arrays(std::span<const ArrayRange> ranges) {
    return state_->ranges(ranges);
}

DataRange File::data_range(std::int32_t number) {
    return state_->data_range(number);
}

std::endian File::byte_order() {
    return state_->byte_order();
}

std::vector<std::string> File::library_lines() const {
    return state_->library_lines();
}

Damage File::damage() {
    return state_->damage();
}

long long File::runner_pid() const noexcept {
    return state_->runner_pid();
}

Transport File::transport() const noexcept {
    return state_->transport();
}

int File::close() {
    return state_->close();
}

bool File::closed() const {
    return state_->closed();
}

}  // namespace k7m
