// Loading the database and looking directories up by name.
#include "directorydb/CDirectoryDatabase.h"
#include "support/TempDir.h"
#include "DirectoryDbTestSupport.h"
#include "support/RecordingUserMessages.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantorel {
namespace {

using test::DirectoryDbTest;
using test::kOnSubmitError;
using test::kSubmitPageError;
using test::Messages;
using test::TempDir;

TEST_F(DirectoryDbTest, BeforeTheFirstLoadThereIsNoDocumentAndNothingIsShown) {
    // Before any load every query fails or returns empty, leaves the caller's list untouched and
    // shows no message.
    std::vector<std::string> names{"kept"};
    EXPECT_FALSE(db.GetDirectoryNames(names));
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
    EXPECT_EQ(db.GetDirectoryOnSubmit("a"), "");
    EXPECT_EQ(db.GetDirectorySubmitPage("a", "c", "s"), "");
    VariableMap variables;
    EXPECT_FALSE(db.GetDirectoryVariables("a", "c", "s", variables));
    std::vector<DirectoryItem> items(1);
    // One element in, still one out: the failed lookup neither clears nor appends.
    EXPECT_FALSE(db.GetDirectoryItems("a", "c", "s", items));
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(messages.Messages(), Messages{});
}

// A missing or broken file leaves an empty document: the list is empty and
// lookups fail as for an unknown name, each with its own message.
void ExpectEmptyDocument(CDirectoryDatabase& db, RecordingUserMessages& messages) {
    std::vector<std::string> names{"stale"};
    // On an empty document the names lookup succeeds and clears the caller's list, unlike before
    // the first load.
    EXPECT_TRUE(db.GetDirectoryNames(names));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(db.GetDirectoryOnSubmit("a"), "");
    EXPECT_EQ(db.GetDirectorySubmitPage("a", "", ""), "");
    std::vector<DirectoryItem> items;
    EXPECT_TRUE(db.GetDirectoryItems("a", "", "", items));
    EXPECT_TRUE(items.empty());
    // Of these four lookups, only the success text and the submit page lookups show a message.
    EXPECT_EQ(messages.Messages(), (Messages{kOnSubmitError, kSubmitPageError}));
}

TEST_F(DirectoryDbTest, MissingFileLoadsNothingSilentlyAndLeavesAnEmptyDocument) {
    TempDir dir;
    ::testing::internal::CaptureStderr();
    // Stderr is captured to check that a missing file prints nothing there either.
    EXPECT_FALSE(db.LoadFile((dir / "dirdata.xml").string()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(messages.Messages(), Messages{});
    ExpectEmptyDocument(db, messages);
}

TEST_F(DirectoryDbTest, FolderInsteadOfFileLoadsNothing) {
    TempDir dir;
    // A folder at the path fails the load the same way a missing file does.
    EXPECT_FALSE(db.LoadFile(dir.Path().string()));
    ExpectEmptyDocument(db, messages);
}

TEST_F(DirectoryDbTest, TextThatIsNotWellFormedLoadsNothingSilently) {
    // The cases are empty text, stray text, an unclosed element, a second root, a duplicate
    // attribute, an unknown encoding and an undeclared entity. Each must fail to parse.
    const char* const broken[] = {
        "",
        "not xml at all",
        "<r><directory name='a'></r>",
        "<r><directory name='a'/></r><r/>",
        "<r><directory name='a' name='b'/></r>",
        "<?xml version='1.0' encoding='no-such-charset'?><r><directory name='a'/></r>",
        "<r><directory name='&undeclared;'/></r>",
    };
    for (const char* xml : broken) {
        SCOPED_TRACE(xml);
        RecordingUserMessages shown;
        // A fresh database and recorder per case, so messages from one case cannot carry into the
        // next.
        CDirectoryDatabase database(shown);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(database.LoadFromMemory(xml));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(shown.Messages(), Messages{});
        ExpectEmptyDocument(database, shown);
    }
}

TEST_F(DirectoryDbTest, OnlyDirectoryChildrenOfTheElementRCount) {
    // The root must be exactly r with no namespace, and only its direct directory children count.
    // A nested, differently cased, unnamed or commented-out directory is never listed.
    const char* const noDirectories[] = {
        "<root><directory name='a'/></root>",
        "<R><directory name='a'/></R>",
        "<r xmlns='urn:other'><directory name='a'/></r>",
        "<r><group><directory name='a'/></group><Directory name='b'/></r>",
        "<r><directory/><!-- <directory name='c'/> --></r>",
    };
    for (const char* xml : noDirectories) {
        SCOPED_TRACE(xml);
        LoadXml(xml);
        EXPECT_EQ(Names(), std::vector<std::string>{});
        EXPECT_EQ(db.GetDirectoryOnSubmit("a"), "");
        EXPECT_EQ(messages.Messages(), Messages{kOnSubmitError});
        // Cleared so each case compares only its own messages.
        messages.Clear();
    }
}

TEST_F(DirectoryDbTest, NamesAreListedInDocumentOrderWithDuplicatesAndWithoutUnnamed) {
    LoadXml(R"(<?xml version="1.0"?>
        <r>
          <directory name="Zeta"/>
          <directory submiturl="http://unnamed/"/>
          <directory name="alpha" other="ignored">text <b/></directory>
          <directory name=""/>
          <directory name="Zeta"/>
          <directory name="zeta"/>
        </r>)");
    // Unnamed directories are skipped but an empty name is listed. Names differing only in case
    // are distinct, and duplicates stay in place.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zeta", "alpha", "", "Zeta", "zeta"}));
    EXPECT_EQ(messages.Messages(), Messages{});
}

TEST_F(DirectoryDbTest, SuccessTextComesFromTheFirstDirectoryOfThatName) {
    // Lookup is exact, case-sensitive and takes the first match. An empty or blank onsubmit is
    // returned as is without a message, while a missing attribute, an unknown name or a trailing
    // space shows the error.
    LoadXml(R"(<r>
          <directory name="A" onsubmit="first"/>
          <directory name="A" onsubmit="second"/>
          <directory name="a" onsubmit="lower"/>
          <directory name="NoText"/>
          <directory name="Empty" onsubmit=""/>
          <directory name="Blank" onsubmit="   "/>
          <directory name="Chars" onsubmit="&lt;b&gt;Thanks &amp; &#233;&#x263A;&lt;/b&gt;"/>
        </r>)");
    struct Case {
        const char* name;
        const char* text;
        bool shown;
    } const cases[] = {
        {"A", "first", false}, {"Blank", "   ", false},
        {"a", "lower", false}, {"Empty", "", false},
        {"NoText", "", true},  {"Unknown", "", true},
        {"A ", "", true},      {"Chars", "<b>Thanks & \xC3\xA9\xE2\x98\xBA</b>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db.GetDirectoryOnSubmit(c.name), c.text);
        EXPECT_EQ(messages.Messages(), c.shown ? Messages{kOnSubmitError} : Messages{});
        messages.Clear();
    }
}

// Names are never put into query text, so none of them can fail a lookup or
// make it select another directory.
TEST_F(DirectoryDbTest, AnyNameIsFoundExactly) {
    const std::string longName(10000, 'n');
    const std::string names[] = {
        "O'Reilly's links",
        "say \"hi\"",
        "Tom & Jerry",
        "[x] <y> (z) {w}",
        "\xC3\x84rger \xE2\x80\x94 \xE7\x9B\xAE\xE5\xBD\x95",
        "' or '1'='1",
        "a'] | /r/directory[@name='victim",
        longName,
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 40));
        std::string escaped;
        for (char c : name) {
            escaped += c == '"' ? std::string("&quot;") : c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
        }
        // A directory named victim comes first, so a lookup that matched it by mistake would
        // return "wrong" instead of "ok".
        LoadXml(R"(<r><directory name="victim" onsubmit="wrong" submiturl="http://wrong/"/>)"
                R"(<directory name=")" +
                escaped +
                R"(" onsubmit="ok" submiturl="http://site/?c=CAT">)"
                R"(<variable name="CAT"><cond value="books"/></variable>)"
                R"(<item name="f" type="edit" value="CAT"/></directory></r>)");
        EXPECT_EQ(Names(), (std::vector<std::string>{"victim", name}));
        EXPECT_EQ(db.GetDirectoryOnSubmit(name), "ok");
        // CAT in the query is replaced by the value of the variable's category-less cond.
        EXPECT_EQ(db.GetDirectorySubmitPage(name, "", ""), "http://site/?c=books");
        EXPECT_EQ(Items(name), (std::vector<DirectoryItem>{{"f", ControlType::Edit, 0, "books"}}));
        EXPECT_EQ(messages.Messages(), Messages{});
    }
}

TEST_F(DirectoryDbTest, ReloadReflectsOnlyTheNewFile) {
    TempDir dir;
    const std::string path = (dir / "dirdata.xml").string();
    test::WriteFileBytes(path, "<r><directory name='Old' onsubmit='old'/><directory name='Both' onsubmit='1'/></r>");
    ASSERT_TRUE(db.LoadFile(path));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Old", "Both"}));

    test::WriteFileBytes(path, "<r><directory name='Both' onsubmit='2'/><directory name='New' onsubmit='new'/></r>");
    ASSERT_TRUE(db.LoadFile(path));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Both", "New"}));
    EXPECT_EQ(db.GetDirectoryOnSubmit("Both"), "2");
    EXPECT_EQ(db.GetDirectoryOnSubmit("New"), "new");
    // Old is gone after the reload, so looking it up shows the error.
    EXPECT_EQ(db.GetDirectoryOnSubmit("Old"), "");
    EXPECT_EQ(messages.Messages(), Messages{kOnSubmitError});
    messages.Clear();

    test::WriteFileBytes(path, "<r><directory name='Broken'></r>");
    // A failed reload drops the previous document rather than keeping it.
    EXPECT_FALSE(db.LoadFile(path));
    ExpectEmptyDocument(db, messages);
}

TEST_F(DirectoryDbTest, LoadReadsTheDatabaseOfTheDataFolder) {
    TempDir dir;
    test::WriteFileBytes(dir / "dirdata.xml", "<r><directory name='FromDataFolder'/></r>");
    // Load finds dirdata.xml in the folder handed to DataPaths::In.
    EXPECT_TRUE(db.Load(DataPaths::In(dir.Path())));
    EXPECT_EQ(Names(), std::vector<std::string>{"FromDataFolder"});
}

} // namespace
} // namespace vantorel
