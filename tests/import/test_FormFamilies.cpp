// Form families: the shipped ones, the user's own in families.xml, matching a
// form by its field names, and learning a family from a form filled by hand.

#include "directorydb/CDirectoryDatabase.h"
#include "directorydb/FormFamilies.h"
#include "import/FormMapping.h"
#include "import/PageForms.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"

#include "util/StoredText.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

// Only "Small" can serve. "Only one field" has too few fields, the third family has no name, and
// the other element is not a family. The XML declaration and the comment are accepted around the
// root.
const char kUserFamilies[] = R"(<?xml version="1.0"?>
<!-- mine -->
<r>
  <family name="Small">
    <field name="u"/><field name="t"/>
    <item name="u" index="0" type="edit" value="#url#"/>
    <item name="t" index="0" type="edit" value="#title#"/>
  </family>
  <family name="Only one field"><field name="u"/></family>
  <family><field name="a"/><field name="b"/></family>
  <other/>
</r>
)";

// Exactly three families are shipped. Each is marked shipped, has a signature of at least three
// names and has an item that fills #url#.
TEST(FormFamilies, TheShippedFamiliesAreRead) {
    const std::vector<FormFamily>& shipped = ShippedFamilies();
    ASSERT_EQ(shipped.size(), 3u);
    for (const FormFamily& family : shipped) {
        EXPECT_TRUE(family.shipped);
        EXPECT_GE(family.signature.size(), 3u) << family.name;
        const bool fillsTheAddress = std::any_of(family.items.begin(), family.items.end(),
                                                 [](const OwnDirectoryItem& item) { return item.value == "#url#"; });
        EXPECT_TRUE(fillsTheAddress) << family.name;
    }
}

TEST(FormFamilies, ParsesTheUsersFileAndLeavesOutWhatCannotServe) {
    std::string error;
    const auto families = ParseFamilies(kUserFamilies, error);
    // On failure ParseFamilies returns nothing and fills error. The signature keeps the field
    // order of the file.
    ASSERT_TRUE(families) << error;
    ASSERT_EQ(families->size(), 1u) << "one field is too few, and a family needs a name";
    EXPECT_EQ((*families)[0].name, "Small");
    EXPECT_EQ((*families)[0].signature, (std::vector<std::string>{"u", "t"}));
    ASSERT_EQ((*families)[0].items.size(), 2u);
    EXPECT_EQ((*families)[0].items[1].value, "#title#");

    // An unclosed tag fails, and so does a root other than r. The error for a wrong root mentions
    // "not r".
    EXPECT_FALSE(ParseFamilies("<r><family", error));
    EXPECT_FALSE(ParseFamilies("<families/>", error));
    EXPECT_NE(error.find("not r"), std::string::npos);
}

// A form matches when it holds every name of a family's signature; extra fields are allowed. In
// the site_ case both Small (two names) and the shipped family (at least three) match, and the
// longer signature wins. Three of the five upper-case names are not enough.
TEST(FormFamilies, MatchesTheLongestSignatureTheUsersFirstOnATie) {
    FamilyStore store;
    std::string error;
    ASSERT_TRUE(store.LoadUserText(kUserFamilies, error)) << error;
    struct Case {
        std::vector<std::string> fields;
        const char* family; // "" for none
    };
    const Case cases[] = {
        {{"u", "t", "x"}, "Small"},
        {{"u"}, ""},
        {{"TITLE", "URL", "DESCRIPTION", "OWNER_EMAIL", "OWNER_NAME"}, "Upper-case link form"},
        {{"TITLE", "URL", "DESCRIPTION"}, ""},
        {{"title", "url", "description", "owner_email"}, ""}, // names compare exactly
        {{"site_url", "site_title", "site_description", "u", "t"}, "site_ and contact_ form"},
        {{"link_url", "link_title", "link_desc"}, "link_ and your_ form"},
    };
    for (const Case& c : cases) {
        const FormFamily* found = store.Match(c.fields);
        EXPECT_EQ(found != nullptr ? found->name : std::string(), c.family) << c.fields.size();
    }
    // The user's family of the same length as a shipped one is chosen first.
    std::string bytes;
    // The arguments are the family's name, its form's field names and its items; the empty field
    // name is dropped from the signature.
    FormFamily mine = FamilyFromLearnedForm("Mine", {"link_url", "link_title", "link_desc", ""},
                                           {{"link_url", 0, "#url#"}});
    EXPECT_EQ(mine.signature.size(), 3u) << "an empty name is left out";
    // Builds the file text from an empty existing text; loading it adds the learned family as a
    // user family.
    const auto text = PutFamily("", mine, error);
    ASSERT_TRUE(text) << error;
    ASSERT_TRUE(store.LoadUserText(*text, error));
    EXPECT_EQ(store.Match({"link_url", "link_title", "link_desc"})->name, "Mine");
}

TEST(FormFamilies, AFamilyMapsEveryMembersForm) {
    // The form lists OWNER_EMAIL before OWNER_NAME. The expected mapping puts OWNER_NAME first, so
    // the output follows the family's items, not the form. The CAPTCHA field gets no mapped field
    // at all.
    const PageSummary page = SummarisePage(
        "<form><table><tr><td>?</td><td><input name='TITLE'></td></tr><tr><td><input name='URL'></td></tr>"
        "<tr><td><textarea name='DESCRIPTION'></textarea><input name='OWNER_EMAIL'><input name='OWNER_NAME'>"
        "<input name='CAPTCHA' required></td></tr></table></form>");
    ASSERT_EQ(page.forms.size(), 1u);
    const FamilyStore store;
    const FormMapping mapping = MapForm(page.forms[0], store);
    // A family match is reported as "family:" plus the family name, needs no review and gives
    // every field a confidence of 1.0.
    EXPECT_EQ(mapping.mappedBy, "family:Upper-case link form");
    EXPECT_FALSE(mapping.needsReview);
    std::vector<std::string> mapped;
    for (const MappedField& field : mapping.fields) {
        mapped.push_back(field.name + "=" + field.value);
        EXPECT_EQ(field.confidence, 1.0);
    }
    // The keywords item is left out: this member has no such field.
    EXPECT_EQ(mapped, (std::vector<std::string>{"TITLE=#title#", "URL=#url#", "DESCRIPTION=#desc#",
                                                "OWNER_NAME=#fname# #lname#", "OWNER_EMAIL=#email#"}));
}

TEST(FormFamilies, AddsTheUsersFamilyToItsFileAndKeepsTheRest) {
    test::TempDir folder;
    const auto file = folder / "families.xml";
    FamilyStore store;
    std::string error;
    // A missing user file loads as no user families and is not an error.
    ASSERT_TRUE(store.LoadUserFile(file, error)) << "a missing file means none";
    const FormFamily learned =
        FamilyFromLearnedForm("Learned \"one\" & <more>", {"a", "b", "c"}, {{"a", 0, "#url#"}, {"b", 1, "#title#"}});
    ASSERT_TRUE(store.AddFamily(learned, error)) << error;
    EXPECT_EQ(store.Families().front().name, learned.name);
    EXPECT_FALSE(store.Families().front().shipped);
    // The three shipped families plus the added one, with the user's family placed first.
    EXPECT_EQ(store.Families().size(), 4u);

    // Read back by a new store, with a comment of the user's kept when the family is replaced.
    std::string bytes = test::ReadFileBytes(file);
    // Puts a user comment before the root to check that rewriting the file keeps it.
    bytes.insert(bytes.find("<r>"), "<!-- kept -->\n");
    test::WriteFileBytes(file, bytes);
    FamilyStore again;
    ASSERT_TRUE(again.LoadUserFile(file, error)) << error;
    // Field order does not matter to Match; the form lists the names in reverse.
    const FormFamily* found = again.Match({"c", "b", "a"});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, learned.name);
    EXPECT_EQ(found->items[1].index, 1);
    FormFamily changed = learned;
    changed.items = {{"a", 0, "#url#"}};
    // The same name replaces the earlier entry instead of adding a second one.
    ASSERT_TRUE(again.AddFamily(changed, error)) << error;
    EXPECT_NE(test::ReadFileBytes(file).find("<!-- kept -->"), std::string::npos);
    std::string read;
    ASSERT_TRUE(ReadWholeFileOrNothing(file, read, error));
    const auto families = ParseFamilies(read, error);
    ASSERT_TRUE(families);
    ASSERT_EQ(families->size(), 1u) << "replaced by name, not added twice";
    EXPECT_EQ((*families)[0].items.size(), 1u);

    // A single field is too few for a family, so it is refused as when parsing.
    EXPECT_FALSE(again.AddFamily(FamilyFromLearnedForm("Too small", {"a"}, {}), error));

    // A name the file cannot hold is refused, and the file stays as it was;
    // a value loses the characters it cannot hold.
    const std::string before = test::ReadFileBytes(file);
    // The three cases put characters the file cannot hold in a family name, a field name and an
    // item name. Each is refused with a message containing "holds". The message must itself pass
    // as stored text, and the file must keep its bytes.
    for (const FormFamily& hostile :
         {FamilyFromLearnedForm("Bell\x07", {"a", "b"}, {}), FamilyFromLearnedForm("Ok", {"a\xC2\x85", "b"}, {}),
          FamilyFromLearnedForm("Ok", {"a", "b"}, {{"caf\xE9", 0, "#url#"}})}) {
        error.clear();
        EXPECT_FALSE(again.AddFamily(hostile, error));
        EXPECT_NE(error.find("holds"), std::string::npos) << error;
        EXPECT_EQ(RefuseStorableText(error), "") << "the message is stored text";
        EXPECT_EQ(test::ReadFileBytes(file), before);
    }
    // An item value, unlike a name, is accepted; the characters the file cannot hold are dropped,
    // leaving the text checked below.
    ASSERT_TRUE(again.AddFamily(FamilyFromLearnedForm("Values", {"a", "b"}, {{"a", 0, "#url#\x1B[2J\xEF\xBF\xBF"}}),
                                error))
        << error;
    ASSERT_TRUE(ReadWholeFileOrNothing(file, read, error));
    const auto withValues = ParseFamilies(read, error);
    ASSERT_TRUE(withValues) << error;
    EXPECT_EQ(withValues->back().items[0].value, "#url#[2J");
}

TEST(FormFamilies, ADamagedFileIsNeverWrittenOver) {
    test::TempDir folder;
    const auto file = folder / "families.xml";
    // An unclosed element that LoadUserFile must reject as not well formed.
    test::WriteFileBytes(file, "<r><family name='x'>");
    FamilyStore store;
    std::string error;
    EXPECT_FALSE(store.LoadUserFile(file, error));
    EXPECT_NE(error.find("not well formed"), std::string::npos) << error;
    // A failed load keeps the shipped families, and AddFamily then refuses rather than replace the
    // damaged file.
    EXPECT_EQ(store.Families().size(), ShippedFamilies().size()) << "the shipped families still serve";
    EXPECT_FALSE(store.AddFamily(FamilyFromLearnedForm("New", {"a", "b"}, {}), error));
    EXPECT_EQ(test::ReadFileBytes(file), "<r><family name='x'>");
}

// Learning one member of a family by hand teaches every member imported before.
TEST(FormFamilies, ALearnedFamilyFillsTheMembersImportedBefore) {
    test::TempDir folder;
    const auto file = folder / "mydirdata.xml";
    // "One" was imported and its form holds a, b, c and d, so the family's a, b, c signature fits
    // it. "Two" lacks c, and "Hand made" has no imported mark, so neither is touched.
    const std::string before =
        "<?xml version=\"1.0\"?>\n<!-- mine -->\n<r>"
        "<directory name=\"One\" submiturl=\"http://one.example/add\" onsubmit=\"\" imported=\"rules\" "
        "formfields=\"a b c d\" review=\"yes\"><variable name=\"%x%\"><cond value=\"1\"/></variable>"
        "<item name=\"a\" index=\"0\" type=\"edit\" value=\"#desc#\"/></directory>"
        "<directory name=\"Two\" submiturl=\"http://two.example/add\" onsubmit=\"\" imported=\"rules\" "
        "formfields=\"a b\"/>"
        "<directory name=\"Hand made\" submiturl=\"http://three.example/add\" onsubmit=\"ok\"/></r>";
    test::WriteFileBytes(file, before);
    const FormFamily family = FamilyFromLearnedForm("Learned", {"a", "b", "c"},
                                                    {{"a", 0, "#url#"}, {"c", 0, "#title#"}, {"e", 0, "#email#"}});
    std::size_t changed = 0;
    std::string error;
    ASSERT_TRUE(ApplyFamilyToImportedFile(file, family, changed, error)) << error;
    EXPECT_EQ(changed, 1u) << "Two's form lacks c; the hand-made one was not imported";

    RecordingUserMessages messages;
    CDirectoryDatabase database(messages);
    // An empty main database, so the items read come only from the own file.
    database.LoadFromMemory("<r/>");
    ASSERT_EQ(database.LoadOwnFile(file.string()), CDirectoryDatabase::OwnFileState::Read);
    std::vector<DirectoryItem> items;
    database.GetDirectoryItems("One", "", "", items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name + "=" + items[0].value, "a=#url#");
    EXPECT_EQ(items[1].name + "=" + items[1].value, "c=#title#");
    const std::string after = test::ReadFileBytes(file);
    // The entry is marked with the family that mapped it and loses its review flag. The file
    // comment and the entry's variable are kept.
    EXPECT_NE(after.find("imported=\"family:Learned\""), std::string::npos) << after;
    EXPECT_EQ(after.find("review="), std::string::npos) << after;
    EXPECT_NE(after.find("<!-- mine -->"), std::string::npos);
    EXPECT_NE(after.find("<variable name=\"%x%\">"), std::string::npos) << "the rest of the entry stays";

    // Nothing to change: the file is not written.
    const FormFamily other = FamilyFromLearnedForm("Other", {"y", "z"}, {});
    ASSERT_TRUE(ApplyFamilyToImportedFile(file, other, changed, error));
    EXPECT_EQ(changed, 0u);
    EXPECT_EQ(test::ReadFileBytes(file), after);
    // A damaged file makes the call fail and is left exactly as it was.
    test::WriteFileBytes(file, "<r><directory");
    EXPECT_FALSE(ApplyFamilyToImportedFile(file, family, changed, error));
    EXPECT_EQ(test::ReadFileBytes(file), "<r><directory");
}

} // namespace
} // namespace vantorel
