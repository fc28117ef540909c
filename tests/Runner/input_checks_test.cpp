// What the runner refuses before it asks the library: texts no array can be
// called and result paths the library would cut or trim. (Paths that are no
// regular file: readable_file_*_test.cpp, per system.)
#include <gtest/gtest.h>

#include <string>

#include "protocol.hpp"
#include "runner_test_support.hpp"

namespace {

using namespace k7m::testing;

TEST(ArrayName, OnlyOneToEightPrintableNonBlankBytes) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"STEPDP", true},
        {"A", true},
        {"ABCDEFGH", true},
        {"!~#%0aZz", true},
        {"", false},
        {"ABCDEFGHI", false},
        {"A B", false},
        {" STEPDP", false},
        {"STEPDP ", false},
        {"\tSTEPDP", false},
        {"STEP\x7f", false},
        {"ST\xc3\xa9P", false},  // UTF-8 bytes are outside '!'..'~'
        {std::string("STEP\0DP", 7), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(k7m::protocol::can_name_an_array(c.name), c.accepted) << '"' << c.name << '"';
}

TEST(ResultPath, TheLibraryTakesItWholeOrNotAtAll) {
    const std::string longest(k7m::protocol::kLongestResultPath, 'x');
    struct Case {
        std::string path;
        bool accepted;
    };
    const Case cases[] = {
        {"/data/run.qel", true},
        {"run.qel", true},
        {"/data/a b.qel", true},  // blanks inside stay
        {longest, true},
        {longest + "y", false},  // the file library would open the first 255 bytes
        {std::string(259, 'x'), false},
        {std::string(300, 'x'), false},
        {"", false},
        {" /data/run.qel", false},  // the file library drops blanks at either end
        {"/data/run.qel ", false},
        {std::string("/data/run.qel\0.txt", 18), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(k7m::protocol::library_takes_whole(c.path), c.accepted)
            << c.path.size() << " bytes: " << c.path;
}

}  // namespace
