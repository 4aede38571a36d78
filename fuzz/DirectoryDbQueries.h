#pragma once

// What the directory database must do for any bytes loaded as dirdata.xml:
// every query for every listed name, and for names that are not listed,
// returns without harm, shows only the messages its rules allow, and gives
// the same answers when the same bytes are loaded again. Shared by the fuzz
// target and the regression test that replays the corpus.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "directorydb/CDirectoryDatabase.h"
#include "platform/UserMessages.h"

namespace vantorel::fuzz {

// Counts what the database shows, with the texts it shows them with.
class CountingUserMessages : public UserMessages {
public:
    void Show(const std::string& text, const std::string&, MessageIcon) override {
        ++m_count;
        m_lastText = text;
    }
    std::size_t Count() const { return m_count; }
    const std::string& LastText() const { return m_lastText; }

private:
    std::size_t m_count = 0;
    std::string m_lastText;
};

// The values of every `<attribute>="..."` or `<attribute>='...'` in the raw
// bytes, at most `limit` of them: categories and subcategories that the
// document's conds really ask for, so that the fuzzer reaches the branches
// where a cond matches.
inline std::vector<std::string> AttributeValues(std::string_view bytes, std::string_view attribute, std::size_t limit) {
    std::vector<std::string> values;
    const std::string key = std::string(attribute) + "=";
    for (std::size_t at = bytes.find(key); at != std::string_view::npos && values.size() < limit;
         at = bytes.find(key, at + 1)) {
        const std::size_t open = at + key.size();
        if (open >= bytes.size() || (bytes[open] != '"' && bytes[open] != '\'')) {
            continue;
        }
        const std::size_t close = bytes.find(bytes[open], open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        values.emplace_back(bytes.substr(open + 1, close - open - 1));
    }
    return values;
}

// Everything one load answers, to compare two loads of the same bytes.
struct QueryAnswers {
    bool loaded = false;
    std::vector<std::string> names;
    std::vector<std::string> texts; // success texts and addresses, in query order
    std::size_t items = 0;
    std::size_t messages = 0;

    bool operator==(const QueryAnswers& other) const {
        return loaded == other.loaded && names == other.names && texts == other.texts && items == other.items &&
               messages == other.messages;
    }
};

// Empty when one name's queries behave; otherwise what went wrong.
inline std::string QueryOneName(CDirectoryDatabase& db, CountingUserMessages& messages, const std::string& name,
                                bool listed, const std::vector<std::pair<std::string, std::string>>& profiles,
                                QueryAnswers& answers) {
    std::size_t before = messages.Count();
    answers.texts.push_back(db.GetDirectoryOnSubmit(name));
    if (!listed && (messages.Count() != before + 1 || !answers.texts.back().empty())) {
        return "an unknown name must give an empty success text and one message";
    }
    for (const auto& [category, subcategory] : profiles) {
        before = messages.Count();
        answers.texts.push_back(db.GetDirectorySubmitPage(name, category, subcategory));
        if (!listed && (messages.Count() != before + 1 || messages.LastText() != "Error while GetDirectorySubmitPage" ||
                        !answers.texts.back().empty())) {
            return "an unknown name must give an empty address and one message";
        }
        std::vector<DirectoryItem> items(1); // the caller's entries are kept
        before = messages.Count();
        if (!db.GetDirectoryItems(name, category, subcategory, items)) {
            return "GetDirectoryItems failed with a document loaded";
        }
        if (!listed && (items.size() != 1 || messages.Count() != before)) {
            return "an unknown name must add no items and show nothing";
        }
        answers.items += items.size() - 1;
        VariableMap variables{{"\x01keep", "kept"}};
        if (!db.GetDirectoryVariables(name, category, subcategory, variables) || variables.count("\x01keep") != 1 ||
            variables.at("\x01keep") != "kept") {
            return "GetDirectoryVariables must keep the caller's entries";
        }
    }
    return {};
}

// Loads the bytes and runs every query. Empty when everything behaves.
inline std::string RunAllQueries(std::string_view bytes, QueryAnswers& answers) {
    CountingUserMessages messages;
    CDirectoryDatabase db(messages);
    answers = QueryAnswers{};
    answers.loaded = db.LoadFromMemory(bytes);
    if (!db.GetDirectoryNames(answers.names)) {
        return "no document after a load";
    }
    if (!answers.loaded && !answers.names.empty()) {
        return "a failed load lists directories";
    }
    // The empty profile, and pairs made of the document's own conds.
    std::vector<std::pair<std::string, std::string>> profiles{{"", ""}};
    const std::vector<std::string> categories = AttributeValues(bytes, "category", 3);
    const std::vector<std::string> subcategories = AttributeValues(bytes, "subcategory", 3);
    for (std::size_t i = 0; i < categories.size(); ++i) {
        profiles.emplace_back(categories[i], i < subcategories.size() ? subcategories[i] : "");
    }
    for (std::size_t i = categories.size(); i < subcategories.size(); ++i) {
        profiles.emplace_back("", subcategories[i]);
    }
    // A few hundred names are plenty; a long list would only slow the fuzzer.
    const std::size_t checked = std::min<std::size_t>(answers.names.size(), 200);
    for (std::size_t i = 0; i < checked; ++i) {
        std::string problem = QueryOneName(db, messages, answers.names[i], true, profiles, answers);
        if (!problem.empty()) {
            return problem;
        }
    }
    // Names that are not listed: near misses of listed names and a few of our own.
    std::vector<std::string> invented{"", "\x01not listed", "'", "\"]/r/directory[@name=\""};
    if (!answers.names.empty()) {
        invented.push_back(answers.names.front() + '\x01');
        invented.push_back(std::string(1, '\x01') + answers.names.back());
    }
    for (const std::string& name : invented) {
        const bool listed = std::find(answers.names.begin(), answers.names.end(), name) != answers.names.end();
        std::string problem = QueryOneName(db, messages, name, listed, profiles, answers);
        if (!problem.empty()) {
            return problem + " (invented name)";
        }
    }
    answers.messages = messages.Count();
    return {};
}

// The whole property: queries behave, and a second load of the same bytes
// answers exactly as the first.
inline std::string CheckDirectoryDatabase(std::string_view bytes) {
    QueryAnswers first;
    std::string problem = RunAllQueries(bytes, first);
    if (!problem.empty()) {
        return problem;
    }
    QueryAnswers second;
    problem = RunAllQueries(bytes, second);
    if (!problem.empty()) {
        return problem;
    }
    return first == second ? std::string() : "two loads of the same bytes answer differently";
}

} // namespace vantorel::fuzz
