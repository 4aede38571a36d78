// Answer pages in ISO-8859-1 for directories whose success text holds accents:
// the success text is UTF-8, so the page is searched as its declared encoding
// reads as well as byte for byte.

#include "E2eFixture.h"

#include "support/GuiTestSupport.h"

namespace vantorel::test {
namespace {

struct Latin1Directory {
    const char* name;
    const char* answer; // the demo site's answer kind
    const char* successText;
};

const Latin1Directory kByHeader = {"Latin-1 Header Directory", "latin1", demo::kLatin1SuccessText};
const Latin1Directory kByMeta = {"Latin-1 Meta Directory", "latin1-meta", demo::kLatin1SuccessText};
// Its answer is a Latin-1 page that lacks its success text.
const Latin1Directory kRefusing = {"Latin-1 Refusing Directory", "latin1",
                                   "votre site a \xC3\xA9t\xC3\xA9 refus\xC3\xA9"};

class AnswerEncodingTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        std::string xml = "<?xml version='1.0' encoding='UTF-8'?><r>";
        for (const Latin1Directory& directory : {kByHeader, kByMeta, kRefusing}) {
            xml += std::string("<directory name='") + directory.name + "' submiturl='" +
                   m_site.Url(std::string("/plain/general/submit.html?answer=") + directory.answer) + "' onsubmit='" +
                   directory.successText + "'><item name='url' index='0' type='edit' value='#url#'/></directory>";
        }
        WriteDatabase(xml + "</r>");
    }

    // Chooses the directory, sends its form and lets the check run on the answer.
    void SubmitAndCheck(const Latin1Directory& directory) {
        const int checksBefore = FinishedCheckCount();
        ChooseDirectory(directory.name);
        SubmitAndWaitForAnswer(std::string("/answer/") + directory.answer);
        m_clock.Advance(3001);
        ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == checksBefore + 1; }));
    }
};

TEST_F(AnswerEncodingTest, AccentedSuccessTextIsFoundOnALatin1Answer) {
    StartWindow();
    // The refusing directory's answer comes between the others, in the same
    // window: only the answers that hold their success text mark.
    const struct {
        Latin1Directory directory;
        bool sent;
    } cases[] = {{kByHeader, true}, {kRefusing, false}, {kByMeta, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory.name);
        SubmitAndCheck(c.directory);
        EXPECT_EQ(EntryOf(c.directory.name), std::string(c.directory.name) + (c.sent ? " [sent]" : " [not sent]"));
        EXPECT_EQ(StateFileSays("acme", c.directory.name), c.sent);
    }
    EXPECT_EQ(m_site.Submissions().size(), 3u);
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(AnswerEncodingTest, Latin1AnswerWithoutTheSuccessTextLeavesTheDirectoryNotSent) {
    StartWindow();
    SubmitAndCheck(kRefusing);
    EXPECT_EQ(m_site.Submissions().size(), 1u);
    EXPECT_EQ(EntryOf(kRefusing.name), std::string(kRefusing.name) + " [not sent]");
    EXPECT_EQ(StateFileBytes(), InitialStateFile());
    EXPECT_TRUE(m_messages.Messages().empty());
}

} // namespace
} // namespace vantorel::test
