/*
 * Answers questions about one result file from two sources: the direct reader, made in the
 * constructor, serves the directory and array data, while the result library is asked for texts,
 * names and QEL numbers when a question first needs them. Array requests are checked by readable()
 * and then served from a mapping by view() or copied by read_into(). What the library answered is
 * kept; the texts and the full table of numbers are published through atomic pointers, so later
 * questions find them without a lock. Where both locks are needed, recall_mutex_ is taken before
 * mutex_.
 */
#include "local_file.hpp"

#include <algorithm>
#include <numeric>

#include "array_memory.hpp"
#include "file_errors.hpp"
#include "handed_path.hpp"
#include "k7m/errors.hpp"
#include "k7m/installation.hpp"
#include "k7m/text.hpp"
#include "loaded_library.hpp"
#include "protocol.hpp"
#include "pull_size.hpp"
#include "result_file.hpp"

namespace k7m::detail {

namespace {

std::vector<std::string> utf8_items(std::vector<std::string> items) {
    for (auto& item : items) item = utf8_text(item);
    return items;
}

// The bytes of `count` elements of the entry's array.
std::uint64_t range_bytes(const reading::DirectoryEntry& entry, std::size_t count) {
    // The element length is widened before multiplying, so the product is formed in 64 bits: 1000
    // elements of 8 bytes give 8000.
    return static_cast<std::uint64_t>(reading::array_length(entry.type, 1)) * count;
}

}  // namespace

// The reader becomes a member only once the checks have passed, so a constructed File starts with
// a usable one. A nonzero open error is reported with its code; a file that opens but has no time
// stamp or no positive highest number is refused with the reader's messages. The result library is
// not touched here.
LocalFile::LocalFile(const std::filesystem::path& path, const Options& options)
    : path_(path),
      library_(options.library),
      map_file_(options.map_file),
      holder_(LoadedLibrary::new_holder()) {
    check_result_path(path_);
    // Worked out once, from the working directory at opening; the reader, the mapping and the
    // library are later given this same string.
    handed_ = handed_path(path_, std::filesystem::current_path());
    auto file = std::make_shared<const reading::DirectReader>(handed_);
    if (file->open_error() != 0)
        throw FileOpenError(path_.string() + ": it cannot be opened", file->open_error());
    // What the runner transport asks first tells a QEL file from others.
    if (!file->opened() || file->time_stamp().empty() || file->highest() <= 0)
        throw_not_qel(path_, utf8_items(file->messages()));
    reader_ = std::move(file);
}

// Takes no lock, as no other thread may still use the object. After close() this second release
// finds that the library no longer holds a file for holder_ and does nothing.
LocalFile::~LocalFile() {
    let_library_go();
}

// Hands out a shared hold rather than a reference, so that close() can drop the member while a
// read on another thread goes on. Methods that answer from kept texts or numbers call it too, just
// for the exception on a closed file.
std::shared_ptr<const reading::DirectReader> LocalFile::reader() const {
    const std::lock_guard lock(mutex_);
    if (closed_) throw Error(path_.string() + " is closed");
    return reader_;
}

void LocalFile::let_library_go() noexcept {
    // A File that never asked the library must not load it merely to release nothing.
    if (!asked_library_) return;
    try {
        LoadedLibrary::at(library_).let_go(holder_);
    } catch (const std::exception&) {
        // The library stays as it is: the next File's question closes the file.
    }
}

LocalFile::Texts LocalFile::texts_of(reading::ResultFile& file) {
    Texts t;
    t.program = utf8_text(file.program_name());
    t.header = utf8_items(file.header());
    t.geometries = utf8_items(file.geometry_names());
    t.results = utf8_items(file.result_names());
    t.array_names = utf8_items(file.array_names());
    return t;
}

// The work runs on the library's thread while this one waits, so it can capture locals by
// reference and use texts_ under the caller's recall_mutex_. An exception thrown in it comes out
// of call_on here, before anything is stored.
void LocalFile::ask_library(const std::function<void(reading::ResultFile&, const Texts&)>& ask) {
    reader();  // a closed file is not asked about
    // Looked for on the first question that needs it: an open that asks
    // none pays nothing for it.
    if (library_.empty()) library_ = default_library();
    // Set before the call, because the library may keep the file for holder_ even when the work
    // then throws; the release at closing must still happen.
    asked_library_ = true;
    std::vector<std::string> printed;
    std::unique_ptr<const Texts> taken;
    bool reopened = false;
    LoadedLibrary::at(library_).call_on(
        holder_, handed_,
        [&](reading::ResultFile& file, bool opened) {
            if (!file.is_open())
                throw FileOpenError(path_.string() + ": the result library cannot open it");
            if (!file.work_array_reserved())
                throw ResourceError("the result library could not reserve its work array");
            // Texts already kept mean that the library had this file open before; on a first
            // opening texts_ is still null and the printed lines are kept.
            reopened = opened && texts_ != nullptr;
            // Taken into a local first: if the question throws, texts_ stays null and the next
            // question takes them again.
            if (!texts_) taken = std::make_unique<const Texts>(texts_of(file));
            ask(file, taken ? *taken : *texts_);
        },
        printed);
    if (taken) {
        texts_ = std::move(taken);
        // Pairs with the acquire load in texts_recalled(): a thread that sees the pointer sees the
        // finished texts. They are set once and not replaced, so references to them last as long
        // as the File.
        texts_recalled_.store(texts_.get(), std::memory_order_release);
    }
    // The library opened the file again after another File's question: what
    // it printed repeats what the first opening did.
    if (reopened) return;
    const std::lock_guard lock(mutex_);
    for (auto& line : printed) library_lines_.push_back(utf8_text(line));
}

const LocalFile::Texts& LocalFile::texts_recalled() {
    if (const Texts* done = texts_recalled_.load(std::memory_order_acquire)) return *done;
    const std::lock_guard lock(recall_mutex_);
    // Tested again under the lock, since another thread may have taken the texts while this one
    // waited. The question itself is empty because ask_library() takes the texts on its own.
    if (!texts_) ask_library([](reading::ResultFile&, const Texts&) {});
    return *texts_;
}

const LocalFile::AllNumbers& LocalFile::all_recalled() {
    if (const AllNumbers* done = all_recalled_.load(std::memory_order_acquire)) return *done;
    const std::lock_guard lock(recall_mutex_);
    // A thread that waited here while another fetched the table finds it finished and does not ask
    // the library twice.
    if (all_) return *all_;
    std::vector<reading::NamedNumbers> named;
    ask_library([&named](reading::ResultFile& file, const Texts& texts) {
        // The names that can name an array are ASCII, the same in UTF-8.
        named = file.all_qel_numbers(texts.array_names);
    });
    auto all = std::make_unique<AllNumbers>();
    all->list.reserve(named.size());
    for (auto& n : named) all->list.push_back({std::move(n.name), std::move(n.numbers)});
    all->by_name.resize(all->list.size());
    std::iota(all->by_name.begin(), all->by_name.end(), std::size_t{0});
    // Positions are sorted instead of the entries, so that list keeps the table's order while
    // numbers_of() can search by halves. Names B, A, C leave list as it is and give by_name 1, 0,
    // 2.
    std::sort(all->by_name.begin(), all->by_name.end(),
              [&list = all->list](auto a, auto b) { return list[a].name < list[b].name; });
    all_ = std::move(all);
    all_recalled_.store(all_.get(), std::memory_order_release);
    return *all_;
}

std::string LocalFile::program() {
    reader();
    return texts_recalled().program;
}

std::string LocalFile::time_stamp() {
    return utf8_text(reader()->time_stamp());
}

std::int32_t LocalFile::highest_qel_number() {
    return reader()->highest();
}

// A word other than the three tested gets the array names, so a new kind of text needs its own
// test before the last return.
std::vector<std::string> LocalFile::texts(std::string_view word) {
    reader();
    const Texts& t = texts_recalled();
    if (word == protocol::kGetHeader) return t.header;
    if (word == protocol::kGetGeomnames) return t.geometries;
    if (word == protocol::kGetResnames) return t.results;
    return t.array_names;
}

// Looks in the full table if there is one, then among names asked before, and only then asks the
// library. The reference stays valid after the lock is released: the full table is not replaced,
// and inserting into a std::map moves no existing element.
const std::vector<std::int32_t>& LocalFile::numbers_of(std::string_view name) {
    reader();
    if (!protocol::can_name_an_array(name)) throw_no_such_name(path_, name);
    const auto in_all = [this, name](const AllNumbers& all) -> const std::vector<std::int32_t>& {
        const auto at = std::lower_bound(
            all.by_name.begin(), all.by_name.end(), name,
            [&all](std::size_t i, std::string_view n) { return all.list[i].name < n; });
        // lower_bound gives the first name not less than the one sought, which may be a different
        // one: seeking B among A and C stops at C, hence the comparison.
        if (at == all.by_name.end() || all.list[*at].name != name) throw_no_such_name(path_, name);
        return all.list[*at].qel_numbers;
    };
    if (const AllNumbers* all = all_recalled_.load(std::memory_order_acquire)) return in_all(*all);
    const std::lock_guard lock(recall_mutex_);
    if (all_) return in_all(*all_);
    if (const auto found = single_.find(name); found != single_.end()) return found->second;
    // Stays empty when the name is not in the array table, which keeps an unknown name apart from
    // a known one with no numbers.
    std::optional<std::vector<std::int32_t>> numbers;
    ask_library([&numbers, name](reading::ResultFile& file, const Texts& texts) {
        if (std::find(texts.array_names.begin(), texts.array_names.end(), name) !=
            texts.array_names.end())
            numbers = file.qel_numbers(std::string(name));
    });
    if (!numbers) throw_no_such_name(path_, name);
    return single_.emplace(name, std::move(*numbers)).first->second;
}

std::vector<NamedQelNumbers> LocalFile::all_qel_numbers() {
    reader();
    return all_recalled().list;
}

std::vector<std::int32_t> LocalFile::qel_numbers(std::string_view name) {
    return numbers_of(name);
}

// An unknown number gives an empty result, not an exception. The type is not tested for delivery
// either, so this can describe arrays that readable() refuses.
std::optional<ArrayInfo> LocalFile::info(std::int32_t number) {
    const auto file = reader();
    const reading::DirectoryEntry* entry = file->find(number);
    if (entry == nullptr) return std::nullopt;
    return ArrayInfo{*element_type(entry->type), static_cast<std::size_t>(entry->count)};
}

std::vector<DirectoryEntry> LocalFile::directory() {
    const auto file = reader();
    std::vector<DirectoryEntry> entries;
    entries.reserve(file->entries().size());
    for (const auto& e : file->entries())
        entries.push_back({e.number, {*element_type(e.type), static_cast<std::size_t>(e.count)}});
    return entries;
}

// The returned entry belongs to the reader, so the caller must keep its hold of the reader for as
// long as it uses the reference.
const reading::DirectoryEntry& LocalFile::readable(const reading::DirectReader& file,
                                                   std::int32_t number) const {
    const reading::DirectoryEntry* entry = file.find(number);
    if (entry == nullptr) throw_no_such_number(path_, number);
    const ElementType type = *element_type(entry->type);
    if (!is_delivered(type)) throw_not_delivered(path_, number, type, entry->count);
    return *entry;
}

Array LocalFile::read(const reading::DirectReader& file, const reading::DirectoryEntry& entry,
                      const ArrayRange& range) const {
    const ElementType type = *element_type(entry.type);
    // An empty range needs neither memory nor a read; its Array still carries type, number and
    // first position.
    if (range.count == 0) return Array({}, {}, type, 0, entry.number, range.first);
    const std::uint64_t bytes = range_bytes(entry, range.count);
    auto memory = array_memory(bytes);
    const std::span<std::byte> into(memory.get(), static_cast<std::size_t>(bytes));
    read_into(file, entry, range, into);
    return Array(std::move(memory), into, type, range.count, entry.number, range.first);
}

void LocalFile::read_into(const reading::DirectReader& file, const reading::DirectoryEntry& entry,
                          const ArrayRange& range, std::span<std::byte> into) const {
    if (!file.read_range(entry, static_cast<std::int64_t>(range.first),
                         static_cast<std::int64_t>(range.count), into))
        throw_not_read(path_, entry.number, entry.type, entry.count);
}

// An empty result means that the caller has to read the range instead. Mapped bytes are handed out
// as they stand in the file, so a file in the other byte order cannot be served this way.
std::optional<Array> LocalFile::view(const reading::DirectReader& file,
                                     const reading::DirectoryEntry& entry,
                                     const ArrayRange& range) {
    if (!map_file_ || !file.native_order() || file.read_locked() || range.count == 0)
        return std::nullopt;
    std::shared_ptr<const FileMapping> mapping;
    {
        // The lock covers making and copying the pointer, so that threads share one mapping; the
        // range is worked out outside it.
        const std::lock_guard lock(mutex_);
        if (!mapping_) mapping_ = std::make_shared<const FileMapping>(handed_);
        mapping = mapping_;
    }
    // With data at byte 4096 and elements of 8 bytes, a range starting at element 10 begins at
    // 4096 + 80 = 4176.
    const auto offset =
        static_cast<std::uint64_t>(file.data_offset(entry)) + range_bytes(entry, range.first);
    const std::uint64_t bytes = range_bytes(entry, range.count);
    // Taken before the pointer is moved into the Array, as mapping is null after that.
    const auto all = mapping->bytes();
    if (offset + bytes > all.size()) return std::nullopt;  // cut off since: read, and fail
    return Array(std::move(mapping), all.subspan(offset, static_cast<std::size_t>(bytes)),
                 *element_type(entry.type), range.count, entry.number, range.first);
}

Array LocalFile::array(std::int32_t number) {
    const auto file = reader();
    const reading::DirectoryEntry& entry = readable(*file, number);
    const ArrayRange whole{number, 0, static_cast<std::size_t>(entry.count)};
    if (auto mapped = view(*file, entry, whole)) return std::move(*mapped);
    return read(*file, entry, whole);
}

Array LocalFile::array(std::string_view name, std::size_t step) {
    return array(step_number(name, numbers_of(name), step));
}

// Numbers are looked up here to learn their counts, so an unknown or undelivered one throws before
// any array is read.
std::vector<Array> LocalFile::arrays(std::span<const std::int32_t> numbers) {
    const auto file = reader();
    std::vector<ArrayRange> whole;
    whole.reserve(numbers.size());
    for (const std::int32_t number : numbers)
        whole.push_back({number, 0, static_cast<std::size_t>(readable(*file, number).count)});
    return read_together(*file, whole);
}

std::vector<Array> LocalFile::ranges(std::span<const ArrayRange> ranges) {
    // The temporary hold of the reader lasts until read_together() has returned, even if the File
    // is closed meanwhile.
    return read_together(*reader(), ranges);
}

// Results come in the order of the ranges, and a range given twice gets two places.
std::vector<Array> LocalFile::read_together(const reading::DirectReader& file,
                                            std::span<const ArrayRange> ranges) {
    // Every range is checked before anything is read; then one block holds them all.
    std::vector<const reading::DirectoryEntry*> entries;
    entries.reserve(ranges.size());
    std::uint64_t total = 0;
    for (const ArrayRange& range : ranges) {
        entries.push_back(&readable(file, range.qel_number));
        check_range(path_, range, static_cast<std::size_t>(entries.back()->count));
        // Must add up the same steps by which offset advances below, or the last ranges would run
        // past the block. If sizes were aligned to 8, ranges of 12 and 8 bytes would start at 0
        // and 16.
        total += protocol::aligned_size(range_bytes(*entries.back(), range.count));
    }
    std::vector<Array> found;
    found.reserve(ranges.size());
    if (map_file_ && file.native_order()) {
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            auto mapped = view(file, *entries[i], ranges[i]);
            // A range that view() declines, such as an empty one, is read alone into its own
            // memory; the common block is not used on this path.
            found.push_back(mapped ? std::move(*mapped) : read(file, *entries[i], ranges[i]));
        }
        return found;
    }
    const auto block = total > 0 ? array_memory(total) : nullptr;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const reading::DirectoryEntry& entry = *entries[i];
        const std::uint64_t bytes = range_bytes(entry, ranges[i].count);
        const std::span<std::byte> into(block.get() + offset, static_cast<std::size_t>(bytes));
        if (bytes > 0) read_into(file, entry, ranges[i], into);
        // Each Array that has bytes shares ownership of the whole block, so keeping one small
        // array keeps the memory of them all. Empty ones hold nothing.
        found.push_back(Array(bytes > 0 ? block : nullptr, into, *element_type(entry.type),
                              ranges[i].count, entry.number, ranges[i].first));
        offset += protocol::aligned_size(bytes);
    }
    return found;
}

DataRange LocalFile::data_range(std::int32_t number) {
    const auto file = reader();
    const reading::DirectoryEntry& entry = readable(*file, number);
    // The caller is to read these bytes itself, so a read-locked file is refused, whereas array()
    // turns from view() to read().
    if (file->read_locked()) throw_read_locked(path_, entry.number, entry.type, entry.count);
    return {static_cast<std::uint64_t>(file->data_offset(entry)),
            range_bytes(entry, static_cast<std::size_t>(entry.count))};
}

std::endian LocalFile::byte_order() {
    return reader()->big_endian() ? std::endian::big : std::endian::little;
}

// The library's refusals are known once it read the file: as through a
// runner, which reads it when it opens it.
Damage LocalFile::damage() {
    const auto file = reader();
    texts_recalled();
    return {file->beyond_end(), library_refusals(library_lines())};
}

std::vector<std::string> LocalFile::library_lines() const {
    const std::lock_guard lock(mutex_);
    return library_lines_;
}

// The locks are taken one after the other, not nested: a question under way needs mutex_ to
// finish, so holding it while waiting for recall_mutex_ would block both. Closing again does no
// harm.
int LocalFile::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        reader_.reset();  // reads under way keep their own hold of it
    }
    // After a question under way, which may still open the file in the
    // library; none starts after this.
    const std::lock_guard lock(recall_mutex_);
    let_library_go();
    return 0;
}

}  // namespace k7m::detail
