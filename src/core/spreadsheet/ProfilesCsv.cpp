/*
 * Reads a CSV of profiles and turns it into profiles with their extras, merges such profiles into
 * a profile list, and writes a list back out as CSV. ParseProfilesCsv strips a byte order mark,
 * checks that the text is UTF-8, splits it into records and reads the header into columns. It then
 * builds one CProfile per row and records each problem with its line; a row with any problem is
 * left out. ApplyProfilesCsv adds new names and, for names already present, either skips them or
 * overwrites only what the file has columns for. ImportProfilesFile chains reading, parsing,
 * applying and both writes, and imports nothing once a problem is found.
 */
#include "spreadsheet/ProfilesCsv.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <system_error>

#include "history/HistoryReport.h"
#include "platform/ReplacementFile.h"
#include "profiles/ProfilesIni.h"
#include "profiles/StateFile.h"
#include "profiles/StateFormat.h"
#include "util/AsciiCase.h"
#include "util/CsvReader.h"

namespace vantorel {

namespace {

// The ten texts' columns, in the state file's order.
const char* const kTextColumns[] = {"name",     "url",   "title",      "description", "category",
                                    "subcategory", "keywords", "email", "first name", "last name"};
// A text column's index here also indexes stateformat::kProfileMembers, so both arrays must keep
// the same order.
constexpr std::size_t kTextCount = 10;
static_assert(sizeof(kTextColumns) / sizeof(kTextColumns[0]) == kTextCount, "one column for each text");
constexpr const char* kTitleVariants = "title variants";
constexpr const char* kDescriptionVariants = "description variants";
// A column named "field-x" stands for the custom field x.
constexpr std::string_view kFieldPrefix = "field-";

// One record: its fields and the line it starts on.
struct Record {
    std::vector<std::string> fields;
    // The line the record starts on, as the reader reports it; every problem of the record is
    // reported with it.
    std::size_t line = 0;
};

// Splits the text into records. A malformed record or a quote that is never
// closed ends the reading: what follows cannot be told apart reliably.
bool SplitRecords(std::string_view text, std::vector<Record>& records, std::vector<CsvProblem>& problems) {
    CsvReader reader(text, ',');
    while (!reader.AtEnd()) {
        Record record;
        // Taken before Next, because a quoted field can run over several lines, and the problem
        // should name where the record began.
        record.line = reader.Line();
        record.fields = reader.Next();
        if (reader.Unterminated()) {
            problems.push_back({record.line, "a quoted field is not closed"});
            return false;
        }
        if (reader.Malformed()) {
            problems.push_back({record.line, "a quote inside a field that is not quoted, or text after a closing "
                                             "quote"});
            return false;
        }
        records.push_back(std::move(record));
    }
    return true;
}

// The line of the first byte that is not part of valid UTF-8, if any.
std::optional<std::size_t> FirstBadUtf8Line(std::string_view text) {
    // Byte values that can never lead a sequence (0xC0, 0xC1, 0xF5 and above, and the continuation
    // bytes 0x80 to 0xBF) leave length at 0 and are refused. A sequence cut off by the end of the
    // text is refused too: for "a\nb\xC3" the result is 2.
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        }
        if (length == 0 || i + length > text.size()) {
            return line;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return line;
            }
        }
        // Overlong forms, surrogates and values beyond U+10FFFF.
        const unsigned char second = static_cast<unsigned char>(length > 1 ? text[i + 1] : 0);
        // E0 needs a second byte of at least A0, ED one below A0, F0 one of at least 90, and F4
        // one below 90. For example, ED A0 80 would encode U+D800 and is refused.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second >= 0x90)) {
            return line;
        }
        // Only a one-byte character can be '\n': every byte inside a longer sequence has its high
        // bit set.
        if (lead == '\n') {
            ++line;
        }
        i += length;
    }
    return std::nullopt;
}

std::string Trimmed(std::string_view text) {
    // Only spaces and tabs are stripped, at both ends. A text that is all blanks gives "".
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// A value as it was before the export's formula guard (CsvField): the guard
// is an apostrophe before =, +, -, @, a tab, a carriage return, or before an
// apostrophe the value itself begins with. A file of an earlier version,
// which put no guard before a value's own apostrophe, reads the same except
// for a value that begins with two apostrophes: it loses one.
std::string Unguarded(std::string value) {
    // "'=SUM(A1)" gives "=SUM(A1)" and "''abc" gives "'abc". "'abc" stays as it is, because its
    // apostrophe is not followed by a guarded character.
    if (value.size() >= 2 && value[0] == '\'' && std::string_view("=+-@\t\r'").find(value[1]) != std::string_view::npos) {
        value.erase(0, 1);
    }
    return value;
}

std::vector<std::string> SplitVariants(const std::string& value) {
    // Empty items are dropped, so "a||b|" gives {"a", "b"} and "" gives nothing. FormatProfilesCsv
    // flags the values that this would alter.
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = value.find('|', start);
        std::string item = value.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!item.empty()) {
            items.push_back(std::move(item));
        }
        if (bar == std::string::npos) {
            return items;
        }
        start = bar + 1;
    }
}

// What a column of the header stands for.
struct Column {
    enum class Kind { Text, TitleVariants, DescriptionVariants, Field } kind = Kind::Text;
    std::size_t text = 0; // for Text: which of the ten
    std::string field;    // for Field: its name
};

// The column's name as the header has it, in lower case.
std::string ColumnName(const Column& column) {
    // Used to name a column in problem reports. A field column falls through to the prefix plus
    // its name, in lower case like every header name.
    switch (column.kind) {
    case Column::Kind::Text:
        return kTextColumns[column.text];
    case Column::Kind::TitleVariants:
        return kTitleVariants;
    case Column::Kind::DescriptionVariants:
        return kDescriptionVariants;
    case Column::Kind::Field:
        break;
    }
    return std::string(kFieldPrefix) + column.field;
}

bool ReadHeader(const Record& header, std::vector<Column>& columns, ProfilesCsv& csv) {
    // Header names are trimmed and lower-cased, so " Name" and "name" are the same column. Every
    // column, even a duplicate or unknown one, is still pushed, so columns stays aligned with each
    // row's fields. All header problems are gathered before the false return stops the parse.
    std::map<std::string, bool> seen;
    bool ok = true;
    for (const std::string& raw : header.fields) {
        const std::string name = AsciiLower(Trimmed(raw));
        Column column;
        // operator[] inserts false the first time a name is seen, so only a repeat is reported.
        if (seen[name]) {
            csv.problems.push_back({header.line, "the column \"" + name + "\" appears twice"});
            ok = false;
        }
        seen[name] = true;
        const auto text = std::find(std::begin(kTextColumns), std::end(kTextColumns), name);
        if (text != std::end(kTextColumns)) {
            column.text = static_cast<std::size_t>(text - std::begin(kTextColumns));
            // csv.columns tells ApplyProfilesCsv which texts the file holds, and so which ones it
            // may overwrite.
            csv.columns[column.text] = true;
        } else if (name == kTitleVariants) {
            column.kind = Column::Kind::TitleVariants;
            csv.hasTitleVariants = true;
        } else if (name == kDescriptionVariants) {
            column.kind = Column::Kind::DescriptionVariants;
            csv.hasDescriptionVariants = true;
        } else if (name.compare(0, kFieldPrefix.size(), kFieldPrefix) == 0 &&
                   IsCustomFieldName(name.substr(kFieldPrefix.size()))) {
            column.kind = Column::Kind::Field;
            column.field = name.substr(kFieldPrefix.size());
            csv.fieldColumns.push_back(column.field);
        } else {
            // Reported as the user wrote it, only trimmed, not lower-cased.
            csv.problems.push_back({header.line, "unknown column \"" + Trimmed(raw) + "\""});
            ok = false;
        }
        columns.push_back(std::move(column));
    }
    // Index 0 is "name", the one text every row must have.
    if (!csv.columns[0]) {
        csv.problems.push_back({header.line, "there is no \"name\" column"});
        ok = false;
    }
    return ok;
}

} // namespace

ProfilesCsv ParseProfilesCsv(std::string_view bytes) {
    ProfilesCsv csv;
    // Sized before anything else, so ReadHeader can index it and a caller gets all ten entries
    // even on an early return.
    csv.columns.assign(kTextCount, false);
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // The mark is removed before the UTF-8 check, and it does not shift the line numbers.
    if (bytes.substr(0, kBom.size()) == kBom) {
        bytes.remove_prefix(kBom.size());
    }
    // One problem for the whole file, and nothing else is checked: records cannot be split
    // reliably from bytes that are not text.
    if (const std::optional<std::size_t> bad = FirstBadUtf8Line(bytes)) {
        csv.problems.push_back({*bad, "the text is not UTF-8"});
        return csv;
    }
    std::vector<Record> records;
    if (!SplitRecords(bytes, records, csv.problems)) {
        return csv;
    }
    if (records.empty()) {
        // Reached only when the text, once its mark is removed, holds no record at all.
        csv.problems.push_back({1, "the file is empty: it needs a header row"});
        return csv;
    }
    std::vector<Column> columns;
    if (!ReadHeader(records[0], columns, csv)) {
        return csv;
    }
    std::map<std::string, std::size_t> firstLine;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Record& record = records[r];
        // A blank line reads as one empty field. A line of commas alone has several fields and is
        // checked like any row.
        if (record.fields.size() == 1 && record.fields[0].empty()) {
            continue; // an empty line
        }
        // The row is reported and passed over, and reading goes on, so every row's problems are
        // gathered in one pass.
        if (record.fields.size() != columns.size()) {
            csv.problems.push_back({record.line, "the row has " + std::to_string(record.fields.size()) +
                                                     " fields where the header has " + std::to_string(columns.size())});
            continue;
        }
        CProfile profile;
        ProfileExtras extras;
        bool rowOk = true;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // The other columns are still read, so that any further problem in the same row is
            // reported as well.
            if (record.fields[c].find('\0') != std::string::npos) {
                // Neither file keeps a text past a NUL: the row is refused
                // rather than imported in part.
                csv.problems.push_back({record.line, "the " + ColumnName(columns[c]) + " holds a NUL byte"});
                rowOk = false;
            }
            // Applied to every kind of column, including the variants and custom fields.
            std::string value = Unguarded(record.fields[c]);
            switch (columns[c].kind) {
            case Column::Kind::Text:
                // Only the ten texts are checked for line breaks; variant and custom field values
                // are taken as they are.
                if (value.find_first_of("\r\n") != std::string::npos) {
                    csv.problems.push_back({record.line, "the " + std::string(kTextColumns[columns[c].text]) +
                                                             " holds a line break, which the state file cannot keep"});
                    rowOk = false;
                }
                profile.*stateformat::kProfileMembers[columns[c].text] = std::move(value);
                break;
            case Column::Kind::TitleVariants:
                extras.titleVariants = SplitVariants(value);
                break;
            case Column::Kind::DescriptionVariants:
                extras.descriptionVariants = SplitVariants(value);
                break;
            case Column::Kind::Field:
                // An empty cell stores no field at all. With replace, ApplyProfilesCsv then
                // removes the field the profile had.
                if (!value.empty()) {
                    extras.fields.push_back(CustomField{columns[c].field, std::move(value)});
                }
                break;
            }
        }
        if (profile.m_strName.empty()) {
            csv.problems.push_back({record.line, "the name is empty"});
            rowOk = false;
        } else if (const auto [at, inserted] = firstLine.emplace(profile.m_strName, record.line); !inserted) {
            csv.problems.push_back({record.line, "the name \"" + profile.m_strName + "\" was given on line " +
                                                     std::to_string(at->second) + " already"});
            rowOk = false;
        }
        if (rowOk) {
            profile.SetExtras(std::move(extras));
            csv.profiles.push_back(std::move(profile));
            // csv.lines stays parallel to csv.profiles: the line of each kept row.
            csv.lines.push_back(record.line);
        }
    }
    return csv;
}

ProfilesImportOutcome ApplyProfilesCsv(const ProfilesCsv& csv, CProfileList& profiles, bool replace) {
    // The problems in csv are not checked here; ImportProfilesFile calls this only when there are
    // none.
    ProfilesImportOutcome outcome;
    for (const CProfile& row : csv.profiles) {
        CProfile existing;
        if (!profiles.FindProfile(row.m_strName, existing)) {
            profiles.AddProfile(row);
            outcome.added.push_back(row.m_strName);
            continue;
        }
        if (!replace) {
            outcome.skipped.push_back(row.m_strName);
            continue;
        }
        // Starts from the stored profile, so a text without a column in the file keeps its value,
        // while one with a column is overwritten, even with "". For a file with only name and
        // email columns, only the email changes.
        CProfile values = existing;
        for (std::size_t t = 0; t < kTextCount; ++t) {
            if (csv.columns[t]) {
                values.*stateformat::kProfileMembers[t] = row.*stateformat::kProfileMembers[t];
            }
        }
        profiles.UpdateProfile(row.m_strName, values);
        ProfileExtras extras = existing.Extras();
        if (csv.hasTitleVariants) {
            extras.titleVariants = row.Extras().titleVariants;
        }
        if (csv.hasDescriptionVariants) {
            extras.descriptionVariants = row.Extras().descriptionVariants;
        }
        // For each field column in the file: an empty cell removes the field, a value replaces it
        // or is added. Fields without a column are kept.
        for (const std::string& name : csv.fieldColumns) {
            const std::string* value = row.Extras().Field(name);
            auto field = std::find_if(extras.fields.begin(), extras.fields.end(),
                                      [&](const CustomField& f) { return f.name == name; });
            if (value == nullptr) {
                if (field != extras.fields.end()) {
                    extras.fields.erase(field);
                }
            } else if (field != extras.fields.end()) {
                field->value = *value;
            } else {
                extras.fields.push_back(CustomField{name, *value});
            }
        }
        profiles.SetExtras(row.m_strName, std::move(extras));
        outcome.updated.push_back(row.m_strName);
    }
    return outcome;
}

std::string FormatProfilesCsv(const CProfileList& profiles, std::vector<std::string>* ambiguous) {
    // Custom field names in the order they first appear across the profiles. Each one gets a
    // column, and a profile without it gets an empty cell there.
    std::vector<std::string> fields;
    for (const CProfile& profile : profiles.Profiles()) {
        for (const CustomField& field : profile.Extras().fields) {
            if (std::find(fields.begin(), fields.end(), field.name) == fields.end()) {
                fields.push_back(field.name);
            }
        }
    }
    std::string out;
    auto row = [&out](const std::vector<std::string>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            out += i != 0 ? "," : "";
            out += CsvField(values[i]);
        }
        // Every row, header included, ends in CRLF, and each value passes through CsvField.
        out += "\r\n";
    };
    std::vector<std::string> header(std::begin(kTextColumns), std::end(kTextColumns));
    header.push_back(kTitleVariants);
    header.push_back(kDescriptionVariants);
    for (const std::string& name : fields) {
        header.push_back(std::string(kFieldPrefix) + name);
    }
    row(header);
    auto joined = [](const std::vector<std::string>& items, bool& barInside) {
        std::string text;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // An item that holds '|' or is empty would not read back the same: {"a", "", "b"} is
            // written "a||b" and read as {"a", "b"}. The names of such profiles go to ambiguous,
            // when it is given.
            barInside = barInside || items[i].find('|') != std::string::npos || items[i].empty();
            text += (i != 0 ? "|" : "") + items[i];
        }
        return text;
    };
    for (const CProfile& profile : profiles.Profiles()) {
        std::vector<std::string> values;
        for (const auto member : stateformat::kProfileMembers) {
            // The ten texts in kProfileMembers order, which matches the header taken from
            // kTextColumns.
            values.push_back(profile.*member);
        }
        const ProfileExtras& extras = profile.Extras();
        bool barInside = false;
        values.push_back(joined(extras.titleVariants, barInside));
        values.push_back(joined(extras.descriptionVariants, barInside));
        for (const std::string& name : fields) {
            const std::string* value = extras.Field(name);
            values.push_back(value != nullptr ? *value : std::string());
        }
        if (barInside && ambiguous != nullptr) {
            ambiguous->push_back(profile.m_strName);
        }
        row(values);
    }
    return out;
}

std::vector<std::string> ProfilesAlreadyThere(const ProfilesCsv& csv, const CProfileList& profiles) {
    // The names in the file that the list already holds: the rows for which replace decides
    // between skipping and updating.
    std::vector<std::string> names;
    CProfile existing;
    for (const CProfile& row : csv.profiles) {
        if (profiles.FindProfile(row.m_strName, existing)) {
            names.push_back(row.m_strName);
        }
    }
    return names;
}

bool CsvHoldsExtras(const ProfilesCsv& csv) {
    // True when any row holds variants or custom fields.
    return std::any_of(csv.profiles.begin(), csv.profiles.end(),
                       [](const CProfile& row) { return !row.Extras().HoldsNothing(); });
}

std::string ImportCountsText(const ProfilesImportOutcome& outcome) {
    return std::to_string(outcome.added.size()) + " added, " + std::to_string(outcome.updated.size()) + " updated, " +
           std::to_string(outcome.skipped.size()) + " skipped";
}

std::string CsvProblemsText(const std::vector<CsvProblem>& problems, std::size_t most) {
    std::string text;
    // At most `most` problems are listed, one per line. With 5 problems and most 3, three lines
    // are followed by "…and 2 more."
    for (std::size_t i = 0; i < problems.size() && i < most; ++i) {
        text += (i == 0 ? "" : "\n") + std::string("Line ") + std::to_string(problems[i].line) + ": " +
                problems[i].reason;
    }
    if (problems.size() > most) {
        text += "\n…and " + std::to_string(problems.size() - most) + " more.";
    }
    return text;
}

bool ImportProfilesFile(const std::filesystem::path& csvFile, const std::filesystem::path& stateFile, bool replace,
                        ProfilesImportOutcome& outcome, std::vector<CsvProblem>& problems, std::string& error) {
    // Both are cleared first, so a failure leaves no counts from an earlier call.
    outcome = {};
    problems.clear();
    std::string bytes;
    int readError = 0;
    if (!ReadFileBytes(csvFile, bytes, readError)) {
        // readError is taken as an errno value and turned into text through the generic category.
        error = "Could not read " + csvFile.string() + ": " + std::generic_category().message(readError);
        return false;
    }
    const ProfilesCsv csv = ParseProfilesCsv(bytes);
    if (!csv.problems.empty()) {
        problems = csv.problems;
        error = "Nothing was imported: " + std::to_string(problems.size()) +
                (problems.size() == 1 ? " row is" : " rows are") + " not right.";
        return false;
    }
    std::string lastProfileName;
    CProfileList profiles;
    // profiles.ini is the one beside the state file.
    ProfilesIniKeeper ini(stateFile.parent_path() / "profiles.ini");
    if (!ReadProfilesWithExtras(stateFile, ini, lastProfileName, profiles, error)) {
        error = "Nothing was imported. " + error;
        return false;
    }
    outcome = ApplyProfilesCsv(csv, profiles, replace);
    // The extras first: groups whose profiles are not in the state file yet
    // are only kept, so a failure between the two writes loses nothing.
    if (!ini.Write(profiles, error)) {
        error = "Nothing was imported. " + error;
        // The outcome is cleared on either write failure, so the caller sees nothing counted as
        // imported.
        outcome = {};
        return false;
    }
    // WriteStateFile sets the error text itself; no prefix is added here.
    if (!WriteStateFile(stateFile, lastProfileName, profiles, error)) {
        outcome = {};
        return false;
    }
    return true;
}

} // namespace vantorel
