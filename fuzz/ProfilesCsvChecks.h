#pragma once

// The properties the spreadsheet import must have for any input whatever:
// every row is either a profile or a problem with its line, never both; and
// what a clean file holds is written back by the export and read again as the
// same profiles. Shared by the fuzz target and the regression test.

#include <string>

#include "spreadsheet/ProfilesCsv.h"

namespace vantorel::fuzz {

// Empty when the input behaves, otherwise what went wrong.
inline std::string CheckProfilesCsv(const std::string& bytes) {
    const ProfilesCsv csv = ParseProfilesCsv(bytes);
    if (csv.profiles.size() != csv.lines.size()) {
        return "profiles and their lines disagree";
    }
    for (const CsvProblem& problem : csv.problems) {
        if (problem.line == 0 || problem.reason.empty()) {
            return "a problem without its line or reason";
        }
    }
    if (!csv.problems.empty()) {
        return {};
    }
    CProfileList list;
    for (const CProfile& profile : csv.profiles) {
        if (profile.m_strName.empty()) {
            return "a profile without a name";
        }
        list.AddProfile(profile);
    }
    std::vector<std::string> ambiguous;
    const ProfilesCsv back = ParseProfilesCsv(FormatProfilesCsv(list, &ambiguous));
    if (!ambiguous.empty()) {
        return "the import made a variant the export cannot write";
    }
    if (!back.problems.empty()) {
        return "the export is not read back: line " + std::to_string(back.problems[0].line) + ": " +
               back.problems[0].reason;
    }
    if (back.profiles.size() != csv.profiles.size()) {
        return "the export read back holds another number of profiles";
    }
    for (std::size_t i = 0; i < back.profiles.size(); ++i) {
        if (!(back.profiles[i] == csv.profiles[i])) {
            return "profile " + std::to_string(i) + " changed through the export";
        }
    }
    return {};
}

} // namespace vantorel::fuzz
