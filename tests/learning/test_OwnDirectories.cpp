/*
 * Tests the user's own directory file (mydirdata.xml) beside the directory database (dirdata.xml).
 * It covers how CDirectoryDatabase loads and merges the two, and how the free functions add, edit,
 * rename, remove and change attributes of own directories in that file. Each fixture test writes
 * its files into the fixture's folder, loads them, and checks the answers, the file's bytes and
 * the messages caught by RecordingUserMessages. Saves go through PutOwnDirectoryInFile or
 * ChangeOwnAttributesInFile and are read back with LoadOwnFile, then ReadOwnDirectory on OwnModel.
 * The last two tests check RefuseDirectoryName and RefuseSubmissionAddress without any database.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "directorydb/CDirectoryDatabase.h"
#include "directorydb/OwnDirectoryFile.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"

namespace vantorel {
namespace {

// Database text: "Shared" also appears in the own file below with a different address, success
// text and item, so a test can tell which file answered. "Only In Database" has no counterpart in
// the own file.
const char kDatabase[] = R"(<r>
  <directory name="Shared" submiturl="https://db.example/shared" onsubmit="db thanks">
    <item name="url" value="#url#"/>
  </directory>
  <directory name="Only In Database" submiturl="https://db.example/only" onsubmit="db only"/>
</r>)";

const char kOwn[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- kept by hand -->
<r>
  <directory name="Shared" submiturl="https://own.example/shared" onsubmit="own thanks">
    <item name="own_url" value="#url#"/>
  </directory>
  <directory name="Mine" submiturl="https://own.example/%sec%/add" onsubmit="mine thanks" listingurl="https://own.example/list">
    <variable name="%sec%"><cond value="general"/></variable>
    <item name="title" index="1" value="#title#"/>
  </directory>
</r>)";

// Members are built in declaration order, so m_messages exists before m_db is constructed with a
// reference to it. Every message the database gives lands in the recorder the tests inspect.
class OwnDirectories : public ::testing::Test {
protected:
    // The database and the user's own directories of the test's data folder.
    bool LoadData() { return m_db.Load(DataPaths::In(m_data.Path())); }

    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. A failed GetDirectoryNames marks the test failed and still returns whatever
    // was gathered.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        EXPECT_TRUE(m_db.GetDirectoryNames(names));
        return names;
    }

    test::TempDir m_data;
    RecordingUserMessages m_messages;
    CDirectoryDatabase m_db{m_messages};
};

// With both files present, database names come first, in their file order, and own-only names
// follow. A shadowed own name is reported as present but never answers, and the quiet submit-page
// lookup differs from the plain one only in recording no message.
TEST_F(OwnDirectories, AreListedAfterTheDatabaseAndTheDatabaseAnswersFirst) {
    test::WriteFileBytes(m_data / "dirdata.xml", kDatabase);
    test::WriteFileBytes(m_data / "mydirdata.xml", kOwn);
    ASSERT_TRUE(LoadData());
    // A name in both files is listed once, at the database's place.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Shared", "Only In Database", "Mine"}));
    // OwnNamesInDatabase lists the own names the database shadows, here just "Shared".
    EXPECT_EQ(m_db.OwnNamesInDatabase(), (std::vector<std::string>{"Shared"}));
    // HasOwnDirectory asks only whether the own file holds the name, so "Shared" is true here
    // although IsOwnDirectory is false for it below, where the own entry would have to be the one
    // answering.
    EXPECT_TRUE(m_db.HasOwnDirectory("Shared"));
    EXPECT_TRUE(m_db.HasOwnDirectory("Mine"));
    EXPECT_FALSE(m_db.HasOwnDirectory("Only In Database"));
    // A name in both files is the database's, in every lookup.
    EXPECT_EQ(m_db.GetDirectorySubmitPage("Shared", "", ""), "https://db.example/shared");
    EXPECT_EQ(m_db.GetDirectoryOnSubmit("Shared"), "db thanks");
    std::vector<DirectoryItem> items;
    // The single item is the database's "url", not the own file's "own_url", so items of a
    // shadowed name are not merged from both files.
    m_db.GetDirectoryItems("Shared", "", "", items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "url");
    EXPECT_FALSE(m_db.IsOwnDirectory("Shared"));
    // A name only the user's file has is answered from it, variables and all.
    EXPECT_TRUE(m_db.IsOwnDirectory("Mine"));
    // The own entry's %sec% is replaced by its variable's cond value.
    EXPECT_EQ(m_db.GetDirectorySubmitPage("Mine", "", ""), "https://own.example/general/add");
    EXPECT_EQ(m_db.GetDirectoryOnSubmit("Mine"), "mine thanks");
    items.clear();
    m_db.GetDirectoryItems("Mine", "", "", items);
    ASSERT_EQ(items.size(), 1u);
    // The index="1" attribute of the own item arrives as DirectoryItem.index.
    EXPECT_EQ(items[0].index, 1);
    EXPECT_TRUE(m_db.HasDirectory("Only In Database"));
    EXPECT_FALSE(m_db.HasDirectory("Nobody"));
    // None of the lookups so far, including the HasDirectory call for an unknown name, recorded a
    // message.
    EXPECT_TRUE(m_messages.Messages().empty());

    // The quiet address: the same answer, and never a message.
    EXPECT_EQ(m_db.QuietDirectorySubmitPage("Mine", "", ""), "https://own.example/general/add");
    // An unknown name gives an empty address from the quiet lookup, still without a message.
    EXPECT_EQ(m_db.QuietDirectorySubmitPage("Nobody", "", ""), "");
    EXPECT_TRUE(m_messages.Messages().empty());
    // The plain lookup of the same unknown name gives the same empty result but records exactly
    // one message, whose text names the method.
    EXPECT_EQ(m_db.GetDirectorySubmitPage("Nobody", "", ""), "");
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text, "Error while GetDirectorySubmitPage");
}

// A missing own file is an ordinary case: state None, only database names, and no message.
TEST_F(OwnDirectories, MissingFileMeansNoneAndSaysNothing) {
    test::WriteFileBytes(m_data / "dirdata.xml", kDatabase);
    ASSERT_TRUE(LoadData());
    EXPECT_EQ(m_db.OwnState(), CDirectoryDatabase::OwnFileState::None);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Shared", "Only In Database"}));
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(OwnDirectories, DamagedFileIsReportedOnceLeftAsItIsAndIgnored) {
    test::WriteFileBytes(m_data / "dirdata.xml", kDatabase);
    // The first 200 bytes of kOwn end inside the document with elements still open, so the text is
    // not well-formed XML.
    const std::string damaged = std::string(kOwn).substr(0, 200);
    test::WriteFileBytes(m_data / "mydirdata.xml", damaged);
    ASSERT_TRUE(LoadData());
    // Loading the same damaged file twice must still leave one message: the damage is reported
    // once, not on every load.
    ASSERT_TRUE(LoadData()); // a reload, as after an update
    EXPECT_EQ(m_db.OwnState(), CDirectoryDatabase::OwnFileState::Damaged);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Shared", "Only In Database"}));
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_NE(m_messages.Messages()[0].text.find("mydirdata.xml"), std::string::npos);
    // Loading leaves the damaged file's bytes untouched.
    EXPECT_EQ(test::ReadFileBytes(m_data / "mydirdata.xml"), damaged);
    // Nothing is written over it either.
    std::string error;
    // A save into a file that does not parse is refused with "not well formed" in the reason, and
    // the damaged text stays as the user left it.
    EXPECT_FALSE(PutOwnDirectoryInFile(m_data / "mydirdata.xml", OwnDirectory{"New", "https://x.example/", "ok", {}},
                                       nullptr, error));
    EXPECT_NE(error.find("not well formed"), std::string::npos) << error;
    EXPECT_EQ(test::ReadFileBytes(m_data / "mydirdata.xml"), damaged);
    // Mended, it is read again; damaged anew, it is reported anew.
    test::WriteFileBytes(m_data / "mydirdata.xml", kOwn);
    // A repaired file returns the state to Read. Damaging it again afterwards produces a second
    // message, so the once-only report starts over after a good load.
    ASSERT_TRUE(LoadData());
    EXPECT_EQ(m_db.OwnState(), CDirectoryDatabase::OwnFileState::Read);
    test::WriteFileBytes(m_data / "mydirdata.xml", "<r><directory");
    ASSERT_TRUE(LoadData());
    EXPECT_EQ(m_messages.Messages().size(), 2u);
}

TEST_F(OwnDirectories, DocumentElementOtherThanRIsNotWrittenOver) {
    std::string error;
    // PutOwnDirectory works on text in memory; a document whose root element is not <r> is
    // refused, with "document element" in the reason.
    EXPECT_FALSE(PutOwnDirectory("<html/>", OwnDirectory{"New", "https://x.example/", "ok", {}}, nullptr, error));
    EXPECT_NE(error.find("document element"), std::string::npos);
}

// Names and values with quotes, ampersands, markup, line breaks, tabs and
// non-ASCII text come back byte for byte through the file and the loader.
TEST_F(OwnDirectories, RoundTripKeepsEveryByte) {
    // The name combines an apostrophe, double quotes, angle brackets, an ampersand and multi-byte
    // UTF-8, each of which must be escaped or kept intact in an XML attribute.
    const std::string name = "Joe's \"Best\" <Links> & Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC";
    OwnDirectory directory;
    directory.name = name;
    directory.submiturl = "https://links.example/add?a=1&b=\"2\"";
    // The success text already holds "&amp;" and tags; it must come back as those literal
    // characters, not decoded to "&" or read as markup.
    directory.onsubmit = "Merci &amp; <b>re\xC3\xA7u</b>";
    // XML parsers normalise tabs, line feeds and carriage returns in attribute values. For these
    // values to come back byte for byte, the writer has to store such characters as character
    // references; the "]]>" and the surrounding spaces are checked in the same way.
    directory.items = {
        {"url", 0, "#url#"},
        {"who", 2, "#fname# #lname# <#email#>"},
        {"note", 0, "line one\nline two\ttabbed\r\n  'quoted' & \"double\" &amp; ]]> \xF0\x9F\x98\x80"},
        {"name with spaces & \"quotes\"", 1, " leading and trailing spaces "},
    };
    std::string error;
    ASSERT_TRUE(PutOwnDirectoryInFile(m_data / "mydirdata.xml", directory, nullptr, error)) << error;
    // LoadOwnFile returns the resulting state directly; no database file is loaded, and OwnModel
    // then gives the parsed own file to ReadOwnDirectory.
    ASSERT_EQ(m_db.LoadOwnFile((m_data / "mydirdata.xml").string()), CDirectoryDatabase::OwnFileState::Read);
    const std::optional<OwnDirectory> back = ReadOwnDirectory(m_db.OwnModel(), name);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->name, directory.name);
    EXPECT_EQ(back->submiturl, directory.submiturl);
    EXPECT_EQ(back->onsubmit, directory.onsubmit);
    // Items come back in the order they were written, checked field by field.
    ASSERT_EQ(back->items.size(), directory.items.size());
    for (std::size_t i = 0; i < directory.items.size(); ++i) {
        EXPECT_EQ(back->items[i].name, directory.items[i].name);
        EXPECT_EQ(back->items[i].index, directory.items[i].index);
        EXPECT_EQ(back->items[i].value, directory.items[i].value);
    }
}

// What a page's form can hand the learner: every saved file loads again. A
// name with a character that XML 1.0 does not allow is refused with the
// reason; such characters are dropped from values and the success text.
TEST_F(OwnDirectories, EverySavedFileLoadsAgain) {
    // One row per form input: what goes in, what the file must hold after the save, or else a part
    // of the refusal reason.
    struct Case {
        const char* what;
        std::string fieldName;
        std::string value;
        std::string successText;
        std::string savedValue;   // what the file holds afterwards
        std::string savedSuccess; // likewise
        const char* refusal;      // a part of the reason; empty: saved
    };
    // The NUL is kept in a std::string and joined with +, because inside a string literal passed
    // as const char* it would end the string early.
    const std::string nul(1, '\0');
    // In values and success text, characters XML 1.0 forbids and bytes that are not valid UTF-8
    // are dropped: "be", NUL, "fore" is saved as "before". The same characters in a field name
    // refuse the whole save, with the code point in the reason. Tab, line feed and carriage return
    // are allowed XML characters and kept.
    const Case cases[] = {
        {"plain", "url", "#url#", "Thanks", "#url#", "Thanks", ""},
        {"tab, line feed and carriage return are text", "note", "a\tb\nc\rd", "Thanks\r\n", "a\tb\nc\rd",
         "Thanks\r\n", ""},
        {"control characters in the value", "note", "bell\x07 escape\x1B form feed\x0C", "ok",
         "bell escape form feed", "ok", ""},
        {"a NUL in the value", "note", "be" + nul + "fore", "ok", "before", "ok", ""},
        {"U+FFFE and U+FFFF in the value", "note", "x\xEF\xBF\xBEy\xEF\xBF\xBFz", "ok", "xyz", "ok", ""},
        {"bytes that are not UTF-8 in the value", "note", "caf\xE9 \xED\xA0\x80!", "ok", "caf !", "ok", ""},
        {"control characters in the success text", "url", "#url#", "Thank\x01 you\x7F \xEF\xBF\xBF", "#url#",
         "Thank you ", ""},
        {"U+FFFD and other characters stay", "note", "\xEF\xBF\xBD \xF0\x9F\x98\x80 \xEE\x80\x80", "ok",
         "\xEF\xBF\xBD \xF0\x9F\x98\x80 \xEE\x80\x80", "ok", ""},
        {"a control character in the field name", "field\x01name", "v", "ok", "", "", "U+0001"},
        {"U+FFFF in the field name", "name\xEF\xBF\xBF", "v", "ok", "", "", "U+FFFF"},
        {"a NUL in the field name", "na" + nul + "me", "v", "ok", "", "", "U+0000"},
        {"bytes that are not UTF-8 in the field name", "caf\xE9", "v", "ok", "", "", "not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = m_data / "mydirdata.xml";
        // Each case starts again from kOwn, so no case sees the previous one's save, and a refused
        // case can be compared with the original bytes.
        test::WriteFileBytes(file, kOwn);
        const OwnDirectory directory{"Learned", "https://learned.example/add", c.successText,
                                     {{"first", 0, "#title#"}, {c.fieldName, 1, c.value}}};
        std::string error;
        const bool saved = PutOwnDirectoryInFile(file, directory, nullptr, error);
        // Saved or refused, the file must load again with state Read; this is checked before the
        // two branches part.
        ASSERT_EQ(m_db.LoadOwnFile(file.string()), CDirectoryDatabase::OwnFileState::Read) << "the file loads again";
        if (std::string(c.refusal).empty()) {
            ASSERT_TRUE(saved) << error;
            const std::optional<OwnDirectory> back = ReadOwnDirectory(m_db.OwnModel(), "Learned");
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->onsubmit, c.savedSuccess);
            ASSERT_EQ(back->items.size(), 2u);
            EXPECT_EQ(back->items[1].name, c.fieldName);
            EXPECT_EQ(back->items[1].value, c.savedValue);
        } else {
            EXPECT_FALSE(saved);
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            EXPECT_NE(error.find("field name"), std::string::npos) << error;
            // RefuseXmlText finds nothing wrong in the reason itself, so the message does not
            // repeat the bad character; it is written as U+ text instead, as in "U+0001".
            EXPECT_EQ(RefuseXmlText(error), "") << "the message itself is clean";
            EXPECT_EQ(test::ReadFileBytes(file), kOwn) << "the file is as it was";
        }
    }
}

// mydirdata.xml is a data file: private, also when an older version left it readable by others.
TEST_F(OwnDirectories, TheFileIsPrivate) {
    test::WriteFileBytes(m_data / "mydirdata.xml", kOwn);
    ::chmod((m_data / "mydirdata.xml").c_str(), 0644);
    std::string error;
    // The file starts as mode 0644, so the save itself must reduce it to owner-only access.
    ASSERT_TRUE(PutOwnDirectoryInFile(m_data / "mydirdata.xml",
                                      OwnDirectory{"Added", "https://own.example/added", "ok", {}}, nullptr, error))
        << error;
    struct stat status {};
    ASSERT_EQ(::stat((m_data / "mydirdata.xml").c_str(), &status), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so exactly 0600 is required.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// Adding keeps the declaration, the hand-written comment and attributes the writer does not set.
// Editing with an old name replaces that entry where it stands, and the items are replaced as a
// whole.
TEST_F(OwnDirectories, AddingKeepsEverythingElseAndEditingReplacesInPlace) {
    test::WriteFileBytes(m_data / "mydirdata.xml", kOwn);
    std::string error;
    const OwnDirectory added{"Added", "https://own.example/added", "added ok", {{"a", 0, "#url#"}}};
    ASSERT_TRUE(PutOwnDirectoryInFile(m_data / "mydirdata.xml", added, nullptr, error)) << error;
    const std::string afterAdd = test::ReadFileBytes(m_data / "mydirdata.xml");
    EXPECT_NE(afterAdd.find("<!-- kept by hand -->"), std::string::npos);
    EXPECT_NE(afterAdd.find("listingurl=\"https://own.example/list\""), std::string::npos);

    // "Mine" renamed and given new items: its place, variables and other attributes stay.
    const std::string oldName = "Mine";
    const OwnDirectory edited{"Mine Renamed", "https://own.example/%sec%/new", "new thanks", {{"t", 0, "#title#"}}};
    // Passing &oldName picks the entry to replace; the nullptr passed elsewhere adds a new entry
    // instead.
    ASSERT_TRUE(PutOwnDirectoryInFile(m_data / "mydirdata.xml", edited, &oldName, error)) << error;
    ASSERT_EQ(m_db.LoadOwnFile((m_data / "mydirdata.xml").string()), CDirectoryDatabase::OwnFileState::Read);
    // An empty database makes every name below come from the own file alone, in file order. "Mine
    // Renamed" keeps the place "Mine" had, ahead of "Added", which was appended.
    m_db.LoadFromMemory("<r/>");
    // The new submiturl still resolves %sec% to "general", so the old entry's variable element was
    // kept through the edit.
    EXPECT_EQ(m_db.GetDirectorySubmitPage("Mine Renamed", "", ""), "https://own.example/general/new");
    std::vector<std::string> names;
    m_db.GetDirectoryNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Shared", "Mine Renamed", "Added"}));
    const std::string afterEdit = test::ReadFileBytes(m_data / "mydirdata.xml");
    EXPECT_NE(afterEdit.find("listingurl=\"https://own.example/list\""), std::string::npos);
    // The old "title" item is gone; only the new "t" item remains.
    EXPECT_EQ(afterEdit.find("name=\"title\""), std::string::npos) << "the old items are gone";

    // After removal and a reload, only "Shared" and "Added" are left.
    ASSERT_TRUE(RemoveOwnDirectoryFromFile(m_data / "mydirdata.xml", "Mine Renamed", error)) << error;
    m_db.LoadOwnFile((m_data / "mydirdata.xml").string());
    names.clear();
    m_db.GetDirectoryNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Shared", "Added"}));
    // Removing a name that is no longer in the file fails.
    EXPECT_FALSE(RemoveOwnDirectoryFromFile(m_data / "mydirdata.xml", "Mine Renamed", error));
}

// With no own file yet, the first save creates one, and it loads with state Read.
TEST_F(OwnDirectories, FirstDirectoryMakesTheFile) {
    std::string error;
    ASSERT_TRUE(PutOwnDirectoryInFile(m_data / "mydirdata.xml",
                                      OwnDirectory{"First", "http://first.example/", "ok text", {}}, nullptr, error))
        << error;
    ASSERT_EQ(m_db.LoadOwnFile((m_data / "mydirdata.xml").string()), CDirectoryDatabase::OwnFileState::Read);
    EXPECT_TRUE(m_db.IsOwnDirectory("First"));
}

// The success text confirmed on an imported directory's first answer, and
// the review mark taken away, change those attributes alone; a change that
// cannot be made leaves the file as it was.
TEST_F(OwnDirectories, ChangingAttributesKeepsEverythingElse) {
    test::WriteFileBytes(m_data / "mydirdata.xml", kOwn);
    const std::filesystem::path file = m_data / "mydirdata.xml";
    std::string error;
    // The first call sets onsubmit to a text with an ampersand and quotes, and adds review="no".
    // The second call takes review away again through its fourth argument.
    ASSERT_TRUE(ChangeOwnAttributesInFile(file, "Mine", {{"onsubmit", "Thanks & \"welcome\""}, {"review", "no"}}, {},
                                          error))
        << error;
    ASSERT_TRUE(ChangeOwnAttributesInFile(file, "Mine", {}, {"review", "absent"}, error)) << error;
    const std::string changed = test::ReadFileBytes(file);
    EXPECT_NE(changed.find("<!-- kept by hand -->"), std::string::npos);
    EXPECT_NE(changed.find("listingurl=\"https://own.example/list\""), std::string::npos);
    // Afterwards the file holds no "review" anywhere, while the comment and listingurl are still
    // there.
    EXPECT_EQ(changed.find("review"), std::string::npos);
    ASSERT_EQ(m_db.LoadOwnFile(file.string()), CDirectoryDatabase::OwnFileState::Read);
    const std::optional<OwnDirectory> mine = ReadOwnDirectory(m_db.OwnModel(), "Mine");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->onsubmit, "Thanks & \"welcome\"");
    EXPECT_EQ(mine->submiturl, "https://own.example/%sec%/add");
    ASSERT_EQ(mine->items.size(), 1u);
    EXPECT_EQ(mine->items[0].name, "title");
    // The own file's "Shared" entry keeps "own thanks"; the change touched "Mine" only.
    EXPECT_EQ(ReadOwnDirectory(m_db.OwnModel(), "Shared")->onsubmit, "own thanks");

    // Each refused change must leave the bytes exactly as they were after the successful changes:
    // an unknown directory, any change to name or submiturl, and a success text with a control
    // character.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> set;
        const char* reasonPart;
    } refused[] = {
        {"Nobody", {{"onsubmit", "x"}}, "no directory of this name"},
        {"Mine", {{"name", "Other"}}, "name and address"},
        {"Mine", {{"submiturl", "http://elsewhere.example/"}}, "name and address"},
        {"Mine", {{"onsubmit", "bell \x07"}}, "U+0007"},
    };
    for (const auto& c : refused) {
        error.clear();
        EXPECT_FALSE(ChangeOwnAttributesInFile(file, c.name, c.set, {}, error)) << c.name;
        EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
        EXPECT_EQ(test::ReadFileBytes(file), changed);
    }
}

// One row for RefuseDirectoryName: the candidate name, whether it is already taken, and a part of
// the expected reason.
struct NameCase {
    const char* name;
    bool taken;
    const char* reasonPart; // empty: accepted
};

// "Links [new]", with a space before the bracket, is refused, while "Links[new]" is accepted. Line
// breaks, a taken name, a character outside XML 1.0 and invalid UTF-8 each give their own reason.
TEST(NewDirectoryName, EachRefusalNamesItsReason) {
    const NameCase cases[] = {
        {"My Directory", false, ""},
        {"Caf\xC3\xA9 'Links' & \"More\"", false, ""},
        {"", false, "empty"},
        {"Links [new]", false, "\" [\""},
        {"Links[new]", false, ""},
        {"Two\nLines", false, "line break"},
        {"Carriage\rReturn", false, "line break"},
        {"Existing", true, "already listed"},
        {"Bell\x07", false, "XML 1.0"},
        {"Not\xEFUTF-8", false, "not UTF-8"},
    };
    for (const NameCase& c : cases) {
        // An empty result means the name is accepted.
        const std::string reason = RefuseDirectoryName(c.name, c.taken);
        if (std::string(c.reasonPart).empty()) {
            EXPECT_EQ(reason, "") << c.name;
        } else {
            EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.name << ": " << reason;
        }
    }
}

// Only http and https, in any letter case and with a host, are accepted. A loopback address with a
// port also passes.
TEST(NewDirectoryAddress, OnlyHttpAndHttpsAreTaken) {
    EXPECT_EQ(RefuseSubmissionAddress("http://127.0.0.1:8080/add"), "");
    EXPECT_EQ(RefuseSubmissionAddress("HTTPS://links.example/submit?x=1"), "");
    // The literal is split after \x01 because a hex escape runs on through every hex digit that
    // follows, and "add" starts with hex digits.
    for (const char* address : {"", "https://links.example/\x01"
                                    "add",
                                "ftp://links.example/", "javascript:alert(1)", "file:///etc/passwd", "links.example",
                                "https://"}) {
        EXPECT_NE(RefuseSubmissionAddress(address), "") << address;
    }
}

} // namespace
} // namespace vantorel
