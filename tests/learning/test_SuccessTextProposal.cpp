/*
 * Tests ProposeSuccessText, which picks a piece of a submission's answer page to offer as the
 * success text. It uses the submission page the answer came from and the values that were
 * submitted. A parameterised table covers how one candidate wins over another, and separate tests
 * cover the length limit, how script ends are found, and how much of a large page is read. Any
 * non-empty proposal must occur verbatim in the answer's source.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "learning/SuccessTextProposal.h"

namespace vantorel {
namespace {

// The heading, the instruction and the footer here were on the page before submitting, so when
// they appear in an answer they are no evidence of success and are left out.
const char kSubmissionPage[] = "<html><head><title>Add your site</title></head><body>"
                               "<h1>Add your site</h1><p>Fill in every field below.</p>"
                               "<form><input name=url></form><p>Powered by LinkList 2.0</p></body></html>";

struct ProposalCase {
    const char* what;
    std::string answer;
    std::vector<std::string> submitted;
    std::string expected;
};

// gtest finds this PrintTo by argument-dependent lookup and prints a failing parameter by its
// description instead of a byte dump.
void PrintTo(const ProposalCase& c, std::ostream* out) {
    *out << c.what;
}

class SuccessProposal : public ::testing::TestWithParam<ProposalCase> {};

TEST_P(SuccessProposal, ProposesAPieceOfTheAnswer) {
    const ProposalCase& c = GetParam();
    const std::string proposal = ProposeSuccessText(kSubmissionPage, c.answer, c.submitted);
    EXPECT_EQ(proposal, c.expected) << c.what;
    // An empty string means no proposal, so only a non-empty one has to be found in the answer.
    if (!proposal.empty()) {
        EXPECT_NE(c.answer.find(proposal), std::string::npos) << "the check searches the raw source";
    }
}

// Rows seen together: more success words beat fewer, a heading beats a plain paragraph, and
// submitted values and text from the submission page are excluded. Entities stay undecoded,
// invalid UTF-8 gives no proposal, and a long paragraph yields only its sentence with the success
// word.
INSTANTIATE_TEST_SUITE_P(
    Table, SuccessProposal,
    ::testing::Values(
        ProposalCase{"a thank-you sentence wins over other new text",
                     "<html><body><h1>Add your site</h1><p>Reference number 4711 assigned</p>"
                     "<p>Thank you, your site was received.</p><p>Powered by LinkList 2.0</p></body></html>",
                     {},
                     "Thank you, your site was received."},
        ProposalCase{"more success words win over a heading with one",
                     "<p>Thanks! Your suggestion was received.</p><h2>What the directory received</h2>", {},
                     "Thanks! Your suggestion was received."},
        ProposalCase{"text the submission page had is left out",
                     "<p>Fill in every field below.</p><p>Powered by LinkList 2.0</p><h2>All done here now</h2>", {},
                     "All done here now"},
        ProposalCase{"a heading wins over a plain paragraph",
                     "<p>Some other new words</p><h2>Listing queued today</h2>", {}, "Listing queued today"},
        ProposalCase{"echoed values are left out, a second profile would not repeat them",
                     "<p>Thank you, Acme Tools!</p><p>Your link was added.</p>", {"Acme Tools"},
                     "Your link was added."},
        ProposalCase{"scripts, styles and comments are no text",
                     "<script>var thankYou = 'received added';</script><style>.added{}</style>"
                     "<!-- thank you received --><p>Submission stored fine</p>",
                     {},
                     "Submission stored fine"},
        ProposalCase{"markup references stay as the source has them",
                     "<p>Thank you &amp; welcome to caf&eacute; links</p>", {},
                     "Thank you &amp; welcome to caf&eacute; links"},
        ProposalCase{"non-ASCII text", "<h1>Merci, votre site a \xC3\xA9t\xC3\xA9 re\xC3\xA7u</h1>", {},
                     "Merci, votre site a \xC3\xA9t\xC3\xA9 re\xC3\xA7u"},
        ProposalCase{"bytes that are not UTF-8 cannot be kept", "<p>Merci, ajout\xE9 \xE0 la liste</p>", {}, ""},
        ProposalCase{"short texts are no proposal", "<p>OK</p><p>Done</p>", {}, ""},
        ProposalCase{"nothing new", kSubmissionPage, {}, ""},
        ProposalCase{"a long paragraph gives its sentence with the word",
                     "<p>We review every listing by hand within ten days. Thank you for your submission! "
                     "Until then the listing stays hidden from the public pages of this directory, "
                     "which are updated each night.</p>",
                     {},
                     "Thank you for your submission!"}));

TEST(SuccessProposalRules, LongTextWithoutSentenceIsCutToTheLimit) {
    // "thank " followed by 500 'y's has no sentence end and is longer than the limit, so the
    // proposal is its first kMaxProposedSuccessText bytes.
    const std::string answer = "<p>thank " + std::string(500, 'y') + "</p>";
    const std::string proposal = ProposeSuccessText("", answer, {});
    EXPECT_EQ(proposal.size(), kMaxProposedSuccessText);
    // rfind with position 0 tests whether the proposal starts with "thank ".
    EXPECT_EQ(proposal.rfind("thank ", 0), 0u);
}

// A script's end is found in any case and wherever it falls, and a script
// that never ends hides the rest of the page, as a browser would have it.
TEST(SuccessProposalRules, ScriptsEndWhereverAndHoweverTheirEndTagIsWritten) {
    // Each end-tag spelling is tried with 0 to 79 bytes of padding, so the end tag lands at every
    // offset in that range. The script holds "<" and "<p>", which must not be read as markup.
    for (const char* end : {"</script>", "</SCRIPT>", "</Script >", "</sCrIpT\n>"}) {
        for (std::size_t padding = 0; padding < 80; ++padding) {
            const std::string answer = "<SCRIPT>var a = 1 < 2; /* " + std::string(padding, 'x') + " */ '<p>'" + end +
                                       "<style>p { color: red }</STYLE><p>Thank you, all received.</p>";
            ASSERT_EQ(ProposeSuccessText("", answer, {}), "Thank you, all received.") << end << padding;
        }
    }
    // The unclosed script swallows the "Thank you!" paragraph after it, so only the earlier
    // paragraph is left to propose.
    EXPECT_EQ(ProposeSuccessText("", "<p>Submission stored fine</p><script>if (a </ b) {<p>Thank you!</p>", {}),
              "Submission stored fine");
}

// Thousands of scripts and styles, and text beyond what is looked at.
TEST(SuccessProposalRules, ALargePageIsLookedAtWithinItsBounds) {
    std::string answer;
    // Five thousand scripts saying "Thank you" must neither count as text nor stop the scan before
    // the closing paragraph.
    for (int i = 0; i < 5000; ++i) {
        answer += "<script>var x = 'Thank you';</script><style>.a{}</style><p>Paragraph number " +
                  std::to_string(i) + "</p>";
    }
    answer += "<p>Thank you, your site was received.</p>";
    EXPECT_EQ(ProposeSuccessText("", answer, {}), "Thank you, your site was received.");

    // Past the first 256 KiB of text between tags the page is not looked at.
    std::string wordy;
    // 400u << 10 is 409,600 bytes of paragraphs, which pushes the thank-you paragraph past the 256
    // KiB looked at. The proposal falls back to the repeated paragraph.
    while (wordy.size() < (400u << 10)) {
        wordy += "<p>Another paragraph of plain words</p>";
    }
    EXPECT_EQ(ProposeSuccessText("", wordy + "<p>Thank you, your site was received.</p>", {}),
              "Another paragraph of plain words");
}

} // namespace
} // namespace vantorel
