// Reading a list of directory addresses: text lines or CSV with a url column.

#include "import/DirectoryList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

// Flattens each listed address into "text@line", so one comparison checks both the kept text and
// the line it was found on. For example, "b.example/add" read from the fourth line becomes
// "b.example/add@4".
std::vector<std::string> Texts(const DirectoryList& list) {
    std::vector<std::string> texts;
    for (const ListedAddress& address : list.addresses) {
        texts.push_back(address.text + "@" + std::to_string(address.line));
    }
    return texts;
}

TEST(DirectoryList, ReadsTextAndCsvLists) {
    struct Case {
        const char* what;
        std::string bytes;
        bool csv;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {"lines, blanks and comments", "# my list\nhttp://a.example/\n\n  b.example/add  \n#c.example\n", false,
         {"http://a.example/@2", "b.example/add@4"}},
        {"CR LF and CR line ends, a byte order mark", "\xEF\xBB\xBFhttp://a.example/\r\nhttp://b.example/\rc.example",
         false, {"http://a.example/@1", "http://b.example/@2", "c.example@3"}},
        {"CSV with a url column", "name,URL,notes\nA,http://a.example/,x\nB,,empty\nC,\"http://c.example/?a=1,2\",y\n",
         true, {"http://a.example/@2", "http://c.example/?a=1,2@4"}},
        {"quoted fields with doubled quotes and line breaks",
         "notes,url\n\"two\nlines\",http://a.example/\n\"say \"\"hi\"\"\",\"http://b.example/\"\n", true,
         {"http://a.example/@2", "http://b.example/@4"}},
        {"a semicolon-separated export", "Name;Url\nA;http://a.example/\n", true, {"http://a.example/@2"}},
        {"comments before the header", "# exported\n\nurl\nhttp://a.example/\n", true, {"http://a.example/@4"}},
        {"a header without a url column is a text list", "name,address\nA,http://a.example/\n", false,
         {"name,address@1", "A,http://a.example/@2"}},
        {"empty", "", false, {}},
        {"a short record", "a,b,url\n1,2\n", true, {}},
    };
    for (const Case& c : cases) {
        // The case's description is streamed into each failure, so a mismatch names the case that
        // broke.
        const DirectoryList list = ParseDirectoryList(c.bytes);
        EXPECT_EQ(list.csv, c.csv) << c.what;
        EXPECT_EQ(Texts(list), c.addresses) << c.what;
    }
}

TEST(DirectoryList, AnUnterminatedQuoteIsReported) {
    // The quote opened on the second line never closes, so the rest of the input becomes one url
    // field, newline included. The parser keeps that one address and records exactly one problem.
    const DirectoryList list = ParseDirectoryList("url\n\"http://a.example/\nhttp://b.example/");
    ASSERT_EQ(list.addresses.size(), 1u);
    EXPECT_EQ(list.addresses[0].text, "http://a.example/\nhttp://b.example/");
    ASSERT_EQ(list.problems.size(), 1u);
}

TEST(DirectoryList, NormalisesAddresses) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://a.example/", "http://a.example/"},
        {"HTTPS://a.example/x", "HTTPS://a.example/x"},
        {"a.example/add", "http://a.example/add"},
        {"//a.example", "http://a.example"},
        {"a.example:8080/x", "http://a.example:8080/x"},
        {"ftp://a.example/", ""},
        {"javascript:alert(1)", ""},
        {"mailto:a@b.example", ""},
        {"http://a.example/ x", ""},
        {"http:///nohost", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(NormaliseListedAddress(text), expected) << text;
    }
}

// The same list and error are reused across calls. A missing path fails with an error naming the
// file, and so does a folder. The final read leaves only that file's single address in the list.
TEST(DirectoryList, FilesThatCannotBeReadAreRefused) {
    test::TempDir folder;
    DirectoryList list;
    std::string error;
    EXPECT_FALSE(ReadDirectoryListFile(folder / "missing.txt", list, error));
    EXPECT_NE(error.find("missing.txt"), std::string::npos);
    EXPECT_FALSE(ReadDirectoryListFile(folder.Path(), list, error)) << "a folder";
    test::WriteFileBytes(folder / "list.txt", "a.example\n");
    ASSERT_TRUE(ReadDirectoryListFile(folder / "list.txt", list, error)) << error;
    EXPECT_EQ(Texts(list), std::vector<std::string>{"a.example@1"});
}

TEST(DirectoryList, StopsAtTheMostAddressesAListMayHold) {
    std::string bytes;
    // Writes three more lines than the limit, so the cut-off is actually reached.
    for (std::size_t i = 0; i < kMaxListedAddresses + 3; ++i) {
        bytes += "a" + std::to_string(i) + ".example\n";
    }
    const DirectoryList list = ParseDirectoryList(bytes);
    EXPECT_EQ(list.addresses.size(), kMaxListedAddresses);
    // The dropped lines add one problem in all, not one per line.
    EXPECT_EQ(list.problems.size(), 1u);
}

} // namespace
} // namespace vantorel
