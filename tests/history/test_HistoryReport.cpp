#include "history/HistoryReport.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

namespace vantorel {
namespace {

// Local time is UTC for these tests.
class HistoryReport : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

TEST_F(HistoryReport, UnrecordedSentMarksComeFirstWithAnUnknownDate) {
    CProfileList profiles;
    CProfile acme;
    acme.m_strName = "Acme";
    acme.m_sentDirectories = {"Old", "Recorded", "ByHand"};
    CProfile bravo;
    bravo.m_strName = "Bravo";
    bravo.m_sentDirectories = {"Old"};
    profiles.AddProfile(acme);
    profiles.AddProfile(bravo);
    const std::vector<AttemptRecord> records = {
        {10, "Acme", "Recorded", "https://r/", AttemptOutcome::Sent, "https://r/ok"},
        {20, "Acme", "ByHand", "", AttemptOutcome::MarkedByHand, ""},
        {30, "Acme", "Old", "https://o/", AttemptOutcome::NotConfirmed, ""},
    };
    EXPECT_EQ(BuildHistoryRows(records, profiles),
              (std::vector<HistoryRow>{{std::nullopt, "Acme", "Old", kSentDateUnknown, ""},
                                       {std::nullopt, "Bravo", "Old", kSentDateUnknown, ""},
                                       {10, "Acme", "Recorded", "sent", "https://r/"},
                                       {20, "Acme", "ByHand", "marked by hand", ""},
                                       {30, "Acme", "Old", "not confirmed", "https://o/"}}));
    const std::string bravoName = "Bravo";
    EXPECT_EQ(BuildHistoryRows(records, profiles, &bravoName),
              (std::vector<HistoryRow>{{std::nullopt, "Bravo", "Old", kSentDateUnknown, ""}}));
}

TEST_F(HistoryReport, CsvQuotesWhatNeedsItAndDefusesFormulas) {
    const std::vector<HistoryRow> rows = {
        {0, "Acme", "Plain", "sent", "https://p/"},
        {86400 + 3661, "Say \"hi\", then", "Two\r\nlines", "not confirmed", "https://q/?a=1,2"},
        {std::nullopt, "=HYPERLINK(\"http://evil\")", "Caf\xE9", kSentDateUnknown, ""},
        {60, "+1", "-2", "@3", "\tx"},
    };
    EXPECT_EQ(FormatHistoryCsv(rows),
              "Date,Profile,Directory,Outcome,Address\r\n"
              "1970-01-01 00:00:00,Acme,Plain,sent,https://p/\r\n"
              "1970-01-02 01:01:01,\"Say \"\"hi\"\", then\",\"Two\r\nlines\","
              "not confirmed,\"https://q/?a=1,2\"\r\n"
              ",\"'=HYPERLINK(\"\"http://evil\"\")\",Caf\xEF\xBF\xBD,\"sent, date unknown\",\r\n"
              "1970-01-01 00:01:00,'+1,'-2,'@3,'\tx\r\n");
    EXPECT_EQ(FormatHistoryCsv({}), "Date,Profile,Directory,Outcome,Address\r\n");
}

TEST_F(HistoryReport, TextThatIsNotUtf8GetsReplacementCharacters) {
    const std::string kReplacement = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"Caf\xE9!", "Caf" + kReplacement + "!"},
        {"\xC0\xAF", kReplacement + kReplacement},                    // an overlong slash
        {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement}, // a surrogate
        {"cut \xE2\x82", "cut " + kReplacement + kReplacement},       // each byte of a sequence cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
    }
}

} // namespace
} // namespace vantorel
