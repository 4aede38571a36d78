// The directory databases people meet first: the example database that an
// installation ships, and the example in docs/dirdata-format.md that teaches
// the format. Both must load without a message and mean what the docs say.

#include "automation/FillPlan.h"
#include "support/ProjectPaths.h"
#include "directorydb/CDirectoryDatabase.h"
#include "support/RecordingUserMessages.h"
#include "support/SampleProfile.h"
#include "profiles/CProfile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel::test {
namespace {

using Names = std::vector<std::string>;

// The host of an https address ("" when it is not one).
std::string HttpsHost(const std::string& url) {
    const std::string scheme = "https://";
    if (url.rfind(scheme, 0) != 0) {
        return "";
    }
    return url.substr(scheme.size(), url.find('/', scheme.size()) - scheme.size());
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The format document's example database: the ```xml block that follows its marker.
std::string FormatDocumentExample() {
    const std::string text = ReadFileBytes(vantorel::test::ProjectSourceDir() + "/docs/dirdata-format.md");
    const std::string marker = "<!-- example dirdata.xml -->";
    const std::string open = "```xml\n";
    const size_t at = text.find(marker);
    if (at == std::string::npos) {
        return "";
    }
    const size_t start = text.find(open, at);
    const size_t end = text.find("```", start + open.size());
    if (start == std::string::npos || end == std::string::npos) {
        return "";
    }
    return text.substr(start + open.size(), end - start - open.size());
}

class ExampleDatabaseTest : public ::testing::Test {
protected:
    RecordingUserMessages m_messages;
    CDirectoryDatabase m_db{m_messages};
};

TEST_F(ExampleDatabaseTest, ShippedDatabaseListsOnlyExampleDirectoriesAtReservedAddresses) {
    ASSERT_TRUE(m_db.LoadFile(vantorel::test::ProjectSourceDir() + "/data/dirdata.xml"));
    Names names;
    ASSERT_TRUE(m_db.GetDirectoryNames(names));
    EXPECT_EQ(names, (Names{"Example Web Directory", "Example Links Directory", "Example Submit Service"}));

    // Every directory works for every kind of profile, and no address can
    // reach a real site: the .example domain never resolves.
    const std::vector<std::pair<std::string, std::string>> profiles = {
        {"", ""}, {"Computers", "Software"}, {"Computers", ""}, {"Arts", "Painting"}};
    for (const std::string& name : names) {
        for (const auto& [category, subcategory] : profiles) {
            const std::string url = m_db.GetDirectorySubmitPage(name, category, subcategory);
            EXPECT_TRUE(EndsWith(HttpsHost(url), ".example")) << name << ": " << url;
            EXPECT_EQ(url.find('%'), std::string::npos) << "unresolved variable in " << url;
            std::vector<DirectoryItem> items;
            ASSERT_TRUE(m_db.GetDirectoryItems(name, category, subcategory, items));
            EXPECT_GE(items.size(), 4u) << name;
            for (const DirectoryItem& item : items) {
                EXPECT_EQ(item.value.find('%'), std::string::npos) << name << ": " << item.name;
            }
        }
    }
    EXPECT_EQ(m_db.GetDirectorySubmitPage("Example Web Directory", "Computers", "Software"),
              "https://directory.example/computers/software/submit.html");
    // Each directory's success text, as the check after a submission looks for
    // it; the service has none, so any answer counts as sent.
    std::vector<std::string> successTexts;
    for (const std::string& name : names) {
        successTexts.push_back(m_db.GetDirectoryOnSubmit(name));
    }
    EXPECT_EQ(successTexts, (Names{"Thank you: your site has been added to the review queue",
                                   "Your link has been received", ""}));
    EXPECT_TRUE(m_messages.Messages().empty());
}

// The format document walks through this example with a profile in
// Computers/Software; these are the results it shows.
TEST_F(ExampleDatabaseTest, FormatDocumentExampleMeansWhatTheDocumentSays) {
    const std::string xml = FormatDocumentExample();
    ASSERT_FALSE(xml.empty()) << "docs/dirdata-format.md has no example database after its marker";
    ASSERT_TRUE(m_db.LoadFromMemory(xml));
    Names names;
    ASSERT_TRUE(m_db.GetDirectoryNames(names));
    EXPECT_EQ(names, (Names{"Example Directory"}));

    struct AddressCase {
        std::string category;
        std::string subcategory;
        std::string address;
    };
    const std::string base = "https://directory.example/";
    const std::vector<AddressCase> addresses = {
        {"Computers", "Software", base + "computers/software/submit.html"},
        {"Computers", "Hardware", base + "computers/submit.html"},
        {"Computers", "", base + "computers/submit.html"},
        {"computers", "Software", base + "general/submit.html"}, // exact comparison: case counts
        {"Arts", "", base + "general/submit.html"},
    };
    for (const AddressCase& c : addresses) {
        EXPECT_EQ(m_db.GetDirectorySubmitPage("Example Directory", c.category, c.subcategory), c.address)
            << c.category << "/" << c.subcategory;
    }
    EXPECT_EQ(m_db.GetDirectoryOnSubmit("Example Directory"), "Thank you for your submission");

    // Nothing sent yet.
    const CProfile profile = SampleProfile("my-site", "Computers", "Software");
    const FillPlan expected = {
        {"url", 0, "http://my-site.example/tools?a=1&b=2"},
        {"title", 0, "Acme \"Tools\" & <Sons>"},
        {"description", 0, "Hand-made tools \xE2\x80\x94 qualit\xC3\xA9 <b>garantie</b>, 'since' 1999 (tools, hammers)"},
        {"owner", 0, "Zo\xC3\xAB Lee"},
        {"section", 0, "computers/software"},
        {"email", 1, "owner@my-site.example"},
    };
    EXPECT_EQ(BuildFillPlan(m_db, "Example Directory", profile), expected);
    EXPECT_TRUE(m_messages.Messages().empty());
}

} // namespace
} // namespace vantorel::test
