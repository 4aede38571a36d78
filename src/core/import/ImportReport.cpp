/*
 * Renders a batch of import results as aligned text, as JSON or as CSV, and derives the process
 * exit status from them. Each format counts results per outcome through Count, walking
 * kImportOutcomes in its own order. Only the JSON form carries each mapping's fields; the text
 * form shows the listed address, directory and detail, and the CSV form adds the line, submission
 * page and mapping source.
 */
#include <cstdio>

#include "automation/JsonString.h"
#include "history/HistoryExport.h"
#include "history/HistoryReport.h"
#include "import/DirectoryImport.h"

namespace vantorel {
namespace {

std::size_t Count(const std::vector<ImportResult>& results, ImportOutcome outcome) {
    std::size_t count = 0;
    for (const ImportResult& result : results) {
        count += result.outcome == outcome ? 1 : 0;
    }
    return count;
}

// Always two decimals, so a confidence of 1 is written as "1.00".
std::string Confidence(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

// Zero only when every result was Added; an empty list also gives 0.
int ImportExitStatus(const std::vector<ImportResult>& results) {
    return Count(results, ImportOutcome::Added) == results.size() ? 0 : 1;
}

std::string FormatImportText(const std::vector<ImportResult>& results) {
    std::string text;
    for (const ImportResult& result : results) {
        std::string outcome = ImportOutcomeName(result.outcome);
        // Pads the outcome name to 14 columns so the addresses line up; longer names are kept
        // whole, not cut.
        outcome.resize(std::max<std::size_t>(outcome.size(), 14), ' ');
        text += outcome + "  " + result.listed;
        if (!result.directory.empty()) {
            text += "  \"" + result.directory + "\"";
        }
        if (!result.detail.empty()) {
            text += "  (" + result.detail + ")";
        }
        text += '\n';
    }
    // The summary line names only the outcomes other than Added that occurred, in kImportOutcomes
    // order, after a semicolon; when every address was added it ends at the total.
    text += std::to_string(Count(results, ImportOutcome::Added)) + " of " + std::to_string(results.size()) +
            " addresses added";
    std::string rest;
    for (const ImportOutcome outcome : kImportOutcomes) {
        const std::size_t count = Count(results, outcome);
        if (outcome != ImportOutcome::Added && count != 0) {
            rest += (rest.empty() ? "" : ", ") + std::to_string(count) + " " + ImportOutcomeName(outcome);
        }
    }
    text += rest.empty() ? "\n" : "; " + rest + "\n";
    return text;
}

// Built by hand: strings go through ToJsonString, while line, index, confidence and counts are
// written as bare numbers.
std::string FormatImportJson(const std::vector<ImportResult>& results) {
    std::string json = "{\"addresses\":[";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ImportResult& r = results[i];
        json += i == 0 ? "{" : ",{";
        json += "\"listed\":" + ToJsonString(r.listed) + ",\"line\":" + std::to_string(r.line) +
                ",\"outcome\":" + ToJsonString(ImportOutcomeName(r.outcome)) + ",\"detail\":" + ToJsonString(r.detail) +
                ",\"directory\":" + ToJsonString(r.directory) + ",\"submissionPage\":" + ToJsonString(r.submissionPage) +
                ",\"mappedBy\":" + ToJsonString(r.mapping.mappedBy) + ",\"fields\":[";
        for (std::size_t j = 0; j < r.mapping.fields.size(); ++j) {
            const MappedField& field = r.mapping.fields[j];
            json += (j == 0 ? "{\"name\":" : ",{\"name\":") + ToJsonString(field.name) +
                    ",\"index\":" + std::to_string(field.index) + ",\"value\":" + ToJsonString(field.value) +
                    ",\"confidence\":" + Confidence(field.confidence) + ",\"basis\":" + ToJsonString(field.basis) + "}";
        }
        json += "]}";
    }
    // The counts object lists every outcome, including those with a count of zero.
    json += "],\"counts\":{";
    for (std::size_t i = 0; i < std::size(kImportOutcomes); ++i) {
        json += (i == 0 ? "" : ",") + ToJsonString(ImportOutcomeName(kImportOutcomes[i])) + ":" +
                std::to_string(Count(results, kImportOutcomes[i]));
    }
    json += "}}\n";
    return json;
}

std::string FormatImportCsv(const std::vector<ImportResult>& results) {
    // The header and each row end in CRLF, and every text cell goes through CsvField.
    std::string csv = "Address,Line,Outcome,Directory,Submission page,Mapped by,Details\r\n";
    for (const ImportResult& r : results) {
        csv += CsvField(r.listed) + "," + std::to_string(r.line) + "," + CsvField(ImportOutcomeName(r.outcome)) + "," +
               CsvField(r.directory) + "," + CsvField(r.submissionPage) + "," + CsvField(r.mapping.mappedBy) + "," +
               CsvField(r.detail) + "\r\n";
    }
    return csv;
}

bool WriteImportCsv(const std::string& path, const std::vector<ImportResult>& results,
                    const std::filesystem::path& dataFolder, std::string& error) {
    // The write itself, and any error text, come from WriteExportFile.
    return WriteExportFile(path, FormatImportCsv(results), dataFolder, error);
}

} // namespace vantorel
