// The recall on the reference files: opening into the data manager, the
// structure, control and global recall of load step 1, and the QEL numbers
// the key records give per load step (the reference's QEL-number lists).
#include "corpus.hpp"
#include "recall_fixture.hpp"

namespace qel::recall::testing {
namespace {

namespace qt = qel::testing;

class CorpusRecall : public RecallFixture, public ::testing::WithParamInterface<std::string> {
  protected:
    // The file's array table, read from the still open file (records 101, 103).
    std::vector<std::string> table() {
        std::vector<std::int32_t> numqel(20);
        int ierr = 0;
        qel::qellib::QELGIN(numqel, 20, 101, kQelUnit, ierr);
        const std::int32_t n = numqel[7];
        std::vector<std::int32_t> packed(2 * static_cast<std::size_t>(n));
        qel::qellib::QELGIN(packed, 2 * n, 103, kQelUnit, ierr);
        EXPECT_EQ(ierr, 0);
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            names.emplace_back(qel::tev::unpack_name({packed[2 * i], packed[2 * i + 1]}).text());
        }
        return names;
    }
    std::int32_t qel_number(std::string_view name, int step) {
        std::int32_t q = 0, status = 0;
        qel::tev::KeyRecord key;
        qel::tev::ARKEYS(iwa_, name, step, q, key, kPrintUnit, status);
        return q;
    }
};

TEST_P(CorpusRecall, OpensRecallsAndNumbersLikeTheReference) {
    QEL_SKIP_WITHOUT_CORPUS(GetParam());
    const qt::CorpusCase reference = qt::load_corpus_case(GetParam());
    qt::copy_result_file(reference, path());
    int status = 0;
    qel::recall::INIQEL("OLD", qel::text::padded(path(), 260), 1, kQelUnit, kPrintUnit, kPrintUnit,
                        status);
    ASSERT_EQ(status, 0) << messages();
    const std::vector<std::string> names = table();
    const bool front = names.size() > 10 && names[10] == "NUMQEL";
    const int n = static_cast<int>(names.size()) - 3;
    std::string list(static_cast<std::size_t>(n) * 8, ' ');
    for (int k = 11; k <= n; ++k) {
        qel::text::put(std::span<char>(list).subspan(static_cast<std::size_t>(k - 1) * 8, 8),
                       names[static_cast<std::size_t>(k - 1) + (front ? 3 : 0)]);
    }
    qel::recall::INIDMS(iwa_, kWords, list, n, 8, kQelUnit, kPrintUnit, status);
    ASSERT_EQ(status, 0) << messages();
    for (const auto instruction :
         {qel::recall::kRecallStructure, qel::recall::kRecallControl, qel::recall::kRecallGlobal}) {
        qel::recall::ARRECL(iwa_, instruction, 1, kQelUnit, kPrintUnit, status);
    }
    ASSERT_EQ(status, 0) << messages();

    // Every booked array holds exactly what the file holds under its QEL number.
    int booked = 0;
    for (const std::string& name : names) {
        if (name.empty() || address(name) <= 0 || name == "NUMQEL" || name == "KEYQEL" ||
            name == "IARRNM")
            continue;
        ++booked;
        const std::int32_t q = qel_number(name, 1);
        int a = 0, type = 0, allocated = 0, stored = 0, ierr = 0;
        qel::qellib::QELIFP(kQelUnit, q, a, type, allocated, stored, ierr);
        // A 64-bit array stored as 32-bit reals is held widened.
        const bool narrow =
            type == 2 &&
            qel::tev::DMSINF(iwa_, name, 2, static_cast<std::int32_t>(name.size())) == 2;
        const std::int64_t words =
            (type == 3 || narrow) ? 2 * static_cast<std::int64_t>(allocated) : allocated;
        std::vector<std::int32_t> file(static_cast<std::size_t>(words));
        const std::span<double> as_doubles(reinterpret_cast<double*>(file.data()), file.size() / 2);
        if (type == 1) qel::qellib::QELGIN(file, allocated, q, kQelUnit, ierr);
        if (type == 2 && !narrow)
            qel::qellib::QELGRE({reinterpret_cast<float*>(file.data()), file.size()}, allocated, q,
                                kQelUnit, ierr);
        if (narrow) qel::qellib::QELGRD(as_doubles, allocated, q, kQelUnit, ierr);
        if (type == 3) qel::qellib::QELGDP(as_doubles, allocated, q, kQelUnit, ierr);
        ASSERT_EQ(ierr, 0) << name << " QEL number " << q;
        const auto held = iwa_.ints(address(name), words);
        EXPECT_EQ(std::vector<std::int32_t>(held.begin(), held.end()), file) << name;
    }
    EXPECT_GT(booked, 3);

    for (const auto& [name, list_of] : reference.qelnums) {
        if (list_of.empty()) {
            EXPECT_EQ(qel_number(name, 1), 0) << name;
            continue;
        }
        for (std::size_t i = 0; i < list_of.size(); ++i) {
            EXPECT_EQ(qel_number(name, static_cast<int>(i) + 1), list_of[i])
                << name << " load step " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Reference, CorpusRecall,
                         ::testing::ValuesIn(qt::corpus_params({"tirpan_basic", "lantor_basic",
                                                                "dorven_basic"})),
                         qt::CorpusCaseName{});

}  // namespace
}  // namespace qel::recall::testing
