// The builder against the reference files, which were written independently
// from the file format and the book-keeping: rebuilding a reference file's
// array table entry by entry must give the same records 101-103 (apart from
// the writer's element pointers) and every data array at the same QEL number
// with the same type and count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "qellib.hpp"
#include "result_file_builder.hpp"
#include "tev.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qel;
namespace qt = qel::testing;
using qt::ResultFileBuilder;

constexpr int kUnit = 21;

// What the test compares of one file. numqel, keys and names are the whole arrays 101, 102 and
// 103, and entries[q - 1] describes QEL number q.
struct Book {
    std::vector<std::int32_t> numqel, keys, names;
    std::int32_t highest = 0;
    std::vector<std::array<int, 3>> entries;  // type, allocated, stored of 1 ... highest
};

// Opens the file on kUnit and closes it before returning, so the reference and the rebuilt file
// can be read one after the other on the same unit.
Book read_book(const std::string& path) {
    Book book;
    std::string name = path;
    int ierr = 0;
    qellib::QELOLD(kUnit, name, ierr);
    EXPECT_EQ(ierr, 0) << path;
    const auto read = [&](int q) {
        int address = 0, type = 0, allocated = 0, stored = 0;
        qellib::QELIFP(kUnit, q, address, type, allocated, stored, ierr);
        // The inquiry gives the size for the read that follows. A negative count is raised to 0,
        // since converted to size_t it would become a huge length.
        std::vector<std::int32_t> words(static_cast<std::size_t>(std::max(allocated, 0)));
        qellib::QELGIN(words, allocated, q, kUnit, ierr);
        EXPECT_EQ(ierr, 0) << q;
        return words;
    };
    book.numqel = read(101);
    book.keys = read(102);
    book.names = read(103);
    std::array<char, 8> field{};
    qellib::QELHDR(kUnit, field, 133, 140, ierr);
    // The highest number is taken from the header as 8 characters of text. stoi skips leading
    // blanks and throws when no digits follow.
    book.highest = std::stoi(std::string(field.begin(), field.end()));
    for (int q = 1; q <= book.highest; ++q) {
        int address = 0, type = 0, allocated = 0, stored = 0;
        qellib::QELIFP(kUnit, q, address, type, allocated, stored, ierr);
        book.entries.push_back({type, allocated, stored});
    }
    qellib::QELCLS(kUnit, ierr);
    return book;
}

// The values are arbitrary because the test compares types and counts, not contents. Any type word
// other than IN and SP gets doubles.
qt::Values dummy(std::string_view type, std::int32_t count) {
    const auto n = static_cast<std::size_t>(count);
    if (type == "IN") return qt::Ints(n, 1);
    if (type == "SP") return qt::Floats(n, 1.0f);
    return qt::Doubles(n, 1.0);
}

// Rebuilds the reference file's table in its own order.
ResultFileBuilder rebuild(const Book& ref) {
    const std::int32_t rl = ref.numqel[6];
    const std::int32_t n = ref.numqel[7];
    const std::int32_t a = ref.numqel[3], b = ref.numqel[4], c = ref.numqel[5];
    // Data arrays start at 101: a of them occur once and b + c once per step, so highest = 100 + a
    // + (b + c) * steps. With a = 23, b + c = 6 and highest = 159 this gives 36 / 6 = 6 steps.
    // Without per-step arrays the division is skipped.
    const int steps = b + c > 0 ? (ref.highest - 100 - a) / (b + c) : 0;
    ResultFileBuilder builder;
    const tev::PackedName numqel_name = *tev::pack_name("NUMQEL");
    // A name takes two words, so words 20 and 21 hold entry 11, the first one the loop below
    // visits. If NUMQEL stands there, the book-keeping arrays come before the others.
    const bool front = ref.names[20] == numqel_name.first && ref.names[21] == numqel_name.second;
    if (front) builder.book_at_front();
    for (std::int32_t i = 11; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        const tev::NameField field = tev::unpack_name({ref.names[2 * k], ref.names[2 * k + 1]});
        const std::string name(field.text());
        // rl is the length of one key record, so record k starts at word k * rl.
        const std::int32_t* key = &ref.keys[k * static_cast<std::size_t>(rl)];
        // These three are not added here. The builder supplies them itself, otherwise the name
        // tables could not come out equal.
        if (name == "NUMQEL" || name == "KEYQEL" || name == "IARRNM") continue;
        if (name.empty()) {
            // A blank entry still takes a place in the table; leaving it out would shift every
            // later entry.
            builder.add_blank();
        } else if (key[0] == 0) {
            builder.add_name(name);
        } else if (key[3] == 0) {
            builder.add_working(name, key[2]);
        } else {
            const std::string group(tev::group_word_of(key[3]));
            const std::string type(tev::type_word_of(key[0], key[7]));
            // key[3] decides which steps get an array: 2 and 3 have steps 1 to steps, 4 and 5 have
            // step 0 as well, and other values have step 0 alone. With 6 steps, that is 6, 7 and 1
            // arrays.
            const bool per_step = key[3] >= 2 && key[3] <= 5;
            if (key[3] != 2 && key[3] != 3)
                builder.add_array(name, group, type, 0, dummy(type, key[2]));
            for (int s = 1; per_step && s <= steps; ++s) {
                builder.add_array(name, group, type, s, dummy(type, key[2]));
            }
        }
    }
    return builder;
}

class CorpusBook : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusBook, RebuiltTableMatchesTheReferenceBookKeeping) {
    QEL_SKIP_WITHOUT_CORPUS(GetParam());
    const qt::CorpusCase reference = qt::load_corpus_case(GetParam());
    const fs::path dir =
        fs::temp_directory_path() / ("corpus_book_" + std::to_string(::getpid()) + GetParam());
    fs::create_directories(dir);
    const fs::path ref_path = dir / "ref.qel";
    qt::copy_result_file(reference, ref_path);
    qellib::QELINI(0);
    const Book ref = read_book(ref_path.string());
    // rebuild() reads fixed positions of this array up to index 7, so a short one has to stop the
    // test first.
    ASSERT_GE(ref.numqel.size(), 10u);

    const ResultFileBuilder builder = rebuild(ref);
    builder.write((dir / "built.qel").string());
    const Book built = read_book((dir / "built.qel").string());

    EXPECT_EQ(built.numqel, ref.numqel);
    EXPECT_EQ(built.names, ref.names);
    ASSERT_EQ(built.keys.size(), ref.keys.size());
    for (std::size_t k = 0; k < ref.keys.size(); ++k) {
        // Skips the tenth word of each record, for example k = 19, which is word 10 of record 2.
        if (k % 10 == 9) continue;  // the writer's element pointer
        EXPECT_EQ(built.keys[k], ref.keys[k])
            << "key record " << k / 10 + 1 << " word " << k % 10 + 1;
    }
    // Fatal, because the loop below uses the reference's highest number to index the entries of
    // both files.
    ASSERT_EQ(built.highest, ref.highest);
    // Numbers 1 to 100 are left out of the comparison; the three book-keeping arrays, 101 to 103,
    // are part of it.
    for (int q = 101; q <= ref.highest; ++q) {
        EXPECT_EQ(built.entries[static_cast<std::size_t>(q - 1)],
                  ref.entries[static_cast<std::size_t>(q - 1)])
            << "QEL number " << q;
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Reference, CorpusBook,
                         ::testing::ValuesIn(qt::corpus_params({"tirpan_basic", "lantor_basic",
                                                                "dorven_basic"})),
                         qt::CorpusCaseName{});

}  // namespace
