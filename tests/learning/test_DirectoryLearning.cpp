// The flow of learning one directory, as the core runs it: its steps, what a
// form read off the page becomes, and the save into the user's own file.
#include "learning/DirectoryLearning.h"

#include "directorydb/OwnDirectoryFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantorel {
namespace {

// The address here is the one the "url" fields below type, so a field holding it reads as coming
// from the profile.
CProfile Profile() {
    CProfile profile;
    profile.m_strName = "Acme";
    profile.m_strUrl = "https://acme.example/";
    profile.m_strLinkTitle = "Acme Tools";
    return profile;
}

// A reading of the page's form, with the given fields and problem; the default None means the
// reading itself found nothing wrong, so any refusal has to come from elsewhere, such as the page
// having changed.
LearnedForm FormWith(std::vector<LearnedForm::Field> fields, LearnedForm::Problem problem = LearnedForm::Problem::None) {
    LearnedForm form;
    form.problem = problem;
    form.fields = std::move(fields);
    return form;
}

// Each case starts a fresh learning, so no reading or step carries over from the one before.
TEST(DirectoryLearning, AFormThatCannotBeLearnedSaysWhyAndChangesNothing) {
    struct Case {
        const char* what;
        LearnedForm form;
        bool pageUnchanged;
        const char* says;
    };
    // "page moved on" has a good field and no problem of its own, yet is refused because the third
    // argument says the page is no longer the one that was read.
    const Case cases[] = {
        {"not read", FormWith({}, LearnedForm::Problem::NotRead), true, "The page changed"},
        {"page moved on", FormWith({{"url", 0, "https://acme.example/", false}}), false, "The page changed"},
        {"in a frame", FormWith({}, LearnedForm::Problem::InFrame), true, "inside a frame"},
        {"nothing filled", FormWith({}, LearnedForm::Problem::NoneFilled), true, "No form on this page"},
    };
    for (const Case& c : cases) {
        DirectoryLearning learning;
        learning.Begin("New", "https://new.example/add");
        // The last argument tells whether the page is still the one the reading started on.
        const DirectoryLearning::FormReview review = learning.ReviewForm(c.form, Profile(), c.pageUnchanged);
        EXPECT_NE(review.problem.find(c.says), std::string::npos) << c.what << ": " << review.problem;
        EXPECT_TRUE(review.warning) << c.what;
        EXPECT_TRUE(review.items.empty()) << c.what;
        // A refused form leaves the flow at Filling, so the user can fill the page and have it
        // read again.
        EXPECT_EQ(learning.CurrentStep(), DirectoryLearning::Step::Filling) << c.what;
    }
}

// Items come back in the order of the fields, one for each, with a tick and a note saying where
// the value came from.
TEST(DirectoryLearning, ValuesBecomePlaceholdersAndWhatCannotBeKeptIsLeftUnticked) {
    DirectoryLearning learning;
    learning.Begin("New", "https://new.example/add");
    // The four fields are a profile value, typed text, a name with a control byte, and a
    // placeholder typed into the page as plain text.
    const DirectoryLearning::FormReview review = learning.ReviewForm(
        FormWith({{"url", 0, "https://acme.example/", false},
                  {"note", 0, "hello", false},
                  {"bad\x01name", 0, "x", false},
                  {"pre", 0, "#url#", false}}),
        Profile(), true);
    ASSERT_TRUE(review.problem.empty()) << review.problem;
    ASSERT_EQ(review.items.size(), 4u);
    EXPECT_EQ(review.items[0].item.value, "#url#");
    EXPECT_EQ(review.items[0].note, "from the profile");
    EXPECT_TRUE(review.items[0].include);
    EXPECT_EQ(review.items[1].item.value, "hello");
    EXPECT_EQ(review.items[1].note, "typed text, not in the profile");
    EXPECT_FALSE(review.items[2].include) << "a name XML cannot hold";
    EXPECT_FALSE(review.items[3].include) << "a placeholder's text typed in the page";

    // RefuseItems gives "" when the chosen items may be kept and a reason otherwise; an empty
    // choice is refused too.
    EXPECT_EQ(DirectoryLearning::RefuseItems({}), "No field is included: there is nothing to fill.");
    EXPECT_NE(DirectoryLearning::RefuseItems({review.items[2].item}).find("cannot be kept"), std::string::npos);
    EXPECT_EQ(DirectoryLearning::RefuseItems({review.items[0].item}), "");

    // Accept takes only the items the user kept, here two of the four, and moves the flow to
    // Learned.
    learning.Accept({review.items[0].item, review.items[1].item});
    EXPECT_EQ(learning.CurrentStep(), DirectoryLearning::Step::Learned);
    EXPECT_EQ(learning.LearnedItems().size(), 2u);
}

// StartReading hands out a number for each reading; only the latest one counts, so an answer from
// an earlier reading that arrives late can be told apart.
TEST(DirectoryLearning, OnlyTheLatestReadingOfTheFormCounts) {
    DirectoryLearning learning;
    // Before Begin a number is still handed out, but it never counts.
    EXPECT_FALSE(learning.IsCurrentReading(learning.StartReading("page"))) << "nothing is being learned";
    learning.Begin("New", "https://new.example/add");
    const unsigned first = learning.StartReading("page");
    const unsigned second = learning.StartReading("page");
    EXPECT_FALSE(learning.IsCurrentReading(first));
    EXPECT_TRUE(learning.IsCurrentReading(second));
    learning.End();
    EXPECT_FALSE(learning.IsCurrentReading(second)) << "the end of the adding makes it moot";
}

// Save returns "" on success and a reason otherwise; it leaves the learning as it was unless it
// wrote the file.
TEST(DirectoryLearning, SavingWritesTheOwnFileAndEndsOrSaysWhyAndKeepsTheDirectory) {
    test::TempDir folder;
    const std::filesystem::path file = folder.Path() / "mydirdata.xml";
    DirectoryLearning learning;
    learning.Begin("New", "https://new.example/add");
    learning.Accept({OwnDirectoryItem{"url", 0, "#url#"}});

    // The name is listed by now: nothing written, still learning.
    EXPECT_NE(learning.Save(file, "Thanks", true).find("is listed by now"), std::string::npos);
    // The refusal for a listed name comes before any write, so no file appears.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(learning.CurrentStep(), DirectoryLearning::Step::Learned);

    // A file that cannot be written: the reason, still learning.
    const std::filesystem::path blocked = folder.Path() / "blocked";
    // A folder named like the file makes the write fail, which gives a reason that the file could
    // not be saved.
    std::filesystem::create_directory(blocked);
    std::filesystem::create_directory(blocked / "mydirdata.xml");
    EXPECT_NE(learning.Save(blocked / "mydirdata.xml", "Thanks", false).find("could not be saved"), std::string::npos);
    EXPECT_EQ(learning.CurrentStep(), DirectoryLearning::Step::Learned);

    // Saved: the file holds it, and the adding is over.
    EXPECT_EQ(learning.Save(file, "Thanks\x01", false), "");
    // Only a successful save ends the adding and goes back to Idle.
    EXPECT_EQ(learning.CurrentStep(), DirectoryLearning::Step::Idle);
    const std::string bytes = test::ReadFileBytes(file);
    EXPECT_NE(bytes.find("name=\"New\""), std::string::npos) << bytes;
    // The control byte in the success text is dropped rather than refusing the save.
    EXPECT_NE(bytes.find("onsubmit=\"Thanks\""), std::string::npos) << "characters XML cannot hold are dropped: " << bytes;
    EXPECT_NE(bytes.find("#url#"), std::string::npos) << bytes;
}

} // namespace
} // namespace vantorel
