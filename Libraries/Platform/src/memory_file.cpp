/*
 * Keeps a process-wide map from names to shared byte buffers and copies bytes in and out of them.
 * The mutex guards the map, not the bytes. Lookups hand out a shared_ptr, so a buffer outlives its
 * removal or replacement for whoever still holds it.
 */
#include "memory_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace qel::platform {
namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<MemoryFile>> files;
};

Registry& registry() {
    static Registry r;
    return r;
}

void copy_to(std::byte* target, std::span<const std::byte> source) {
    // An empty span may hold a null pointer, which memcpy does not accept even for zero bytes.
    if (!source.empty()) std::memcpy(target, source.data(), source.size());
}

}  // namespace

std::size_t MemoryFile::read_at(std::uint64_t offset, std::span<std::byte> out) const {
    if (offset >= bytes.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(out.size(), bytes.size() - offset);
    copy_to(out.data(), std::span<const std::byte>(bytes).subspan(offset, n));
    return n;
}

int MemoryFile::write_at(std::uint64_t offset, std::span<const std::byte> data,
                         std::span<const std::byte> padding) {
    const std::size_t total = data.size() + padding.size();
    // Subtracting after the offset test avoids an overflow in offset + total. With max_bytes 1000
    // and offset 600, a total of 400 fits and 401 returns EFBIG with the file unchanged.
    if (offset > max_bytes || total > max_bytes - offset) return EFBIG;
    const std::size_t end = static_cast<std::size_t>(offset) + total;
    // Only ever grows; resize fills a gap between the old end and `offset` with zeros.
    if (end > bytes.size()) bytes.resize(end);
    copy_to(bytes.data() + offset, data);
    copy_to(bytes.data() + offset + data.size(), padding);
    return 0;
}

void put_memory_file(const std::string& name, std::span<const std::byte> bytes,
                     std::size_t max_bytes) {
    auto file = std::make_shared<MemoryFile>();
    file->bytes.assign(bytes.begin(), bytes.end());
    file->max_bytes = max_bytes;
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    r.files[name] = std::move(file);
}

std::shared_ptr<MemoryFile> find_memory_file(const std::string& name) {
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    const auto it = r.files.find(name);
    return it == r.files.end() ? nullptr : it->second;
}

void remove_memory_file(const std::string& name) {
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    r.files.erase(name);
}

}  // namespace qel::platform
