#include "history/HistoryReport.h"

#include "history/HistoryExport.h"
#include "support/TempDir.h"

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

// The export looks at a field's bytes many at a time; a byte that needs quotes
// or is not UTF-8 counts wherever it stands, in short fields and long ones.
TEST_F(HistoryReport, EveryByteOfEveryLengthIsSeenByTheCsv) {
    const std::string kReplacement = "\xEF\xBF\xBD";
    struct Byte {
        char c;
        bool quoted;
        std::string written; // what the byte becomes in the field
    };
    const Byte bytes[] = {{'"', true, "\"\""}, {',', true, ","}, {'\r', true, "\r"}, {'\n', true, "\n"},
                          {'\xE9', false, kReplacement}, {'x', false, "x"}};
    for (std::size_t length = 1; length <= 40; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const Byte& b : bytes) {
                std::string field(length, 'a');
                field[at] = b.c;
                std::string written = std::string(at, 'a') + b.written + std::string(length - at - 1, 'a');
                if (at == 0 && (b.c == '\r')) {
                    written.insert(written.begin(), '\''); // a carriage return first looks like a formula
                }
                if (b.quoted) {
                    written = "\"" + written + "\"";
                }
                const std::vector<HistoryRow> rows = {{std::nullopt, field, "d", "sent", field}};
                EXPECT_EQ(FormatHistoryCsv(rows), "Date,Profile,Directory,Outcome,Address\r\n," + written +
                                                      ",d,sent," + written + "\r\n")
                    << length << " " << at << " " << int(b.c);
            }
        }
    }
}

// The export made and written a piece at a time is the same text, however the
// pieces fall; a sink that fails stops it.
TEST_F(HistoryReport, TheCsvInPiecesIsTheSameText) {
    std::vector<HistoryRow> rows;
    for (int i = 0; i < 12000; ++i) {
        rows.push_back({1700000000 + 61 * i, "Profile \"" + std::to_string(i % 7) + "\"", std::string(i % 90, 'd'),
                        i % 2 == 0 ? "sent" : "=not", "https://dir" + std::to_string(i) + ".example/?a=1,2"});
    }
    const std::string whole = FormatHistoryCsv(rows);
    ASSERT_GT(whole.size(), 3 * kHistoryCsvPiece);
    std::string pieces;
    std::size_t count = 0;
    EXPECT_TRUE(FormatHistoryCsv(rows, [&](std::string_view piece) {
        EXPECT_LE(piece.size(), kHistoryCsvPiece);
        pieces.append(piece);
        ++count;
        return true;
    }));
    EXPECT_EQ(pieces, whole);
    EXPECT_GT(count, 3u);

    count = 0;
    EXPECT_FALSE(FormatHistoryCsv(rows, [&](std::string_view) { return ++count < 2; }));
    EXPECT_EQ(count, 2u);

    // Written to a file: the same bytes; into a folder that is not there: an
    // error, and no file.
    test::TempDir folder;
    std::string error;
    ASSERT_TRUE(WriteHistoryCsvFile(folder / "history.csv", rows, {}, error)) << error;
    EXPECT_EQ(test::ReadFileBytes(folder / "history.csv"), whole);
    EXPECT_FALSE(WriteHistoryCsvFile(folder / "missing" / "history.csv", rows, {}, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

// The export writes its dates without asking the C library for each; they must
// still be the local dates FormatLocalTime gives, in every zone, across the
// changes of daylight saving time, and in zones whose offset is not whole
// hours or not even whole minutes.
TEST(HistoryCsvDates, EveryDateIsTheLocalTimeOfItsZone) {
    // Each zone with its offset from UTC at one moment, which shows that the
    // zone was loaded: the C library takes a zone it cannot find for UTC, and
    // the test would then compare UTC with UTC. tzdata must be installed
    // (scripts/setup.sh installs it); a zone that is missing fails the test.
    struct Zone {
        const char* name;
        std::int64_t at;
        long offset; // seconds east of UTC at that moment
    };
    constexpr std::int64_t kJuly2024 = 1719792000;     // 2024-07-01 00:00 UTC
    constexpr std::int64_t kJanuary1930 = -1262304000; // 1930-01-01 00:00 UTC
    const Zone zones[] = {
        {"UTC", kJuly2024, 0},
        {"Europe/Berlin", kJuly2024, 2 * 3600},
        {"America/New_York", kJuly2024, -4 * 3600},
        {"Australia/Lord_Howe", kJuly2024, 10 * 3600 + 1800}, // daylight saving time moves the clock by 30 minutes
        {"Asia/Kathmandu", kJuly2024, 5 * 3600 + 45 * 60},    // +05:45
        {"America/St_Johns", kJuly2024, -(2 * 3600 + 1800)},  // -03:30, -02:30
        {"Europe/Amsterdam", kJanuary1930, 19 * 60 + 32},     // +00:19:32 until 1937
    };
    std::vector<std::int64_t> times;
    // Around the changes of 2024 (March/April and October/November, both
    // hemispheres), every 7 minutes and 13 seconds across the day.
    for (const std::int64_t day : {1711843200LL, 1712448000LL, 1728172800LL, 1730505600LL, 1730592000LL}) {
        for (std::int64_t t = day - 86400; t < day + 86400; t += 433) {
            times.push_back(t);
        }
    }
    // Amsterdam's summer time of 1930, with its odd offset, and its end.
    for (std::int64_t t = -1238414400; t < -1238414400 + 86400; t += 97) {
        times.push_back(t);
    }
    // Out of order, far apart, before 1970, and beyond the years of four digits.
    for (const std::int64_t t : {1700000000LL, 0LL, -1LL, 1700003599LL, -86401LL, 4102444800LL, -30610224001LL,
                                 -30610224000LL, 253402300799LL, 253402300800LL, -62135596800LL}) {
        times.push_back(t);
    }
    std::vector<HistoryRow> rows;
    for (const std::int64_t t : times) {
        rows.push_back(HistoryRow{t, "p", "d", "sent", "a"});
    }
    // Whatever the outcome, the tests after this one find local time UTC again.
    struct BackToUtc {
        ~BackToUtc() {
            ::setenv("TZ", "UTC", 1);
            ::tzset();
        }
    } backToUtc;
    for (const Zone& zone : zones) {
        ::setenv("TZ", zone.name, 1);
        ::tzset();
        const time_t at = static_cast<time_t>(zone.at);
        struct tm local {};
        ASSERT_NE(::localtime_r(&at, &local), nullptr) << zone.name;
        ASSERT_EQ(local.tm_gmtoff, zone.offset)
            << "the time zone " << zone.name << " cannot be loaded; is tzdata installed (scripts/setup.sh)?";
        std::string expected = "Date,Profile,Directory,Outcome,Address\r\n";
        for (const std::int64_t t : times) {
            std::string date = FormatLocalTime(t);
            if (!date.empty() && date.front() == '-') {
                date.insert(date.begin(), '\''); // a year before 0 looks like a formula
            }
            expected += date + ",p,d,sent,a\r\n";
        }
        EXPECT_EQ(FormatHistoryCsv(rows), expected) << zone.name;
    }
}

} // namespace
} // namespace vantorel
