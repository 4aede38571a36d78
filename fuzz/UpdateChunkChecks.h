#pragma once

// What the update's look at a download must do however the bytes are cut
// into deliveries: the HTML tags are found exactly when the stream holds
// "<HTML>" or "<html>", found as soon as the delivery that completes one has
// been looked at; the database check gives the same verdict whatever the
// cuts, on its own thread as on the caller's; and a download the check
// accepts is a database the program then loads. Shared by the fuzz target and the regression test that
// replays the corpus.
//
// Input layout: the stream, then 2 * n bytes of delivery lengths (16 bits
// each, little-endian), then one byte whose low bits give n (at most 16) and
// whose top bit asks for the threaded check as well. The stream after the
// given lengths is delivered in pieces of the last length (whole when there
// is none or it is 0).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "directorydb/CDirectoryDatabase.h"
#include "directorydb/XmlParse.h"
#include "platform/MessageCollector.h"
#include "update/BackgroundDatabaseCheck.h"
#include "update/DirectoryDatabaseCheck.h"
#include "update/HtmlMarkerScanner.h"

namespace vantorel::fuzz {

struct ChunkedStream {
    std::string_view stream;
    std::vector<std::string_view> deliveries;
    bool threaded = false;
};

inline ChunkedStream SplitInput(std::string_view input) {
    ChunkedStream result;
    if (input.empty()) {
        return result;
    }
    const auto control = static_cast<unsigned char>(input.back());
    input.remove_suffix(1);
    std::size_t count = std::min<std::size_t>(control & 0x0f, input.size() / 2);
    result.threaded = (control & 0x80) != 0;
    std::vector<std::size_t> lengths;
    const std::string_view table = input.substr(input.size() - 2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        lengths.push_back(static_cast<unsigned char>(table[2 * i]) |
                          static_cast<std::size_t>(static_cast<unsigned char>(table[2 * i + 1])) << 8);
    }
    result.stream = input.substr(0, input.size() - 2 * count);
    std::string_view rest = result.stream;
    for (std::size_t length : lengths) {
        result.deliveries.push_back(rest.substr(0, length));
        rest.remove_prefix(std::min(length, rest.size()));
    }
    const std::size_t step = lengths.empty() || lengths.back() == 0 ? rest.size() : lengths.back();
    while (!rest.empty()) {
        result.deliveries.push_back(rest.substr(0, step));
        rest.remove_prefix(std::min(step, rest.size()));
    }
    return result;
}

// Where the first tag ends in the stream; npos when there is none.
inline std::size_t FirstTagEnd(std::string_view stream) {
    const std::size_t upper = stream.find("<HTML>");
    const std::size_t lower = stream.find("<html>");
    const std::size_t first = std::min(upper, lower);
    return first == std::string_view::npos ? first : first + 6;
}

// The scanner fed as the download sink feeds it: each delivery in pieces of at
// most its chunk size.
inline std::string CheckTagScan(const ChunkedStream& input) {
    const std::size_t tagEnd = FirstTagEnd(input.stream);
    HtmlMarkerScanner scanner;
    std::size_t fed = 0;
    for (std::string_view delivery : input.deliveries) {
        do {
            const std::string_view piece = delivery.substr(0, HtmlMarkerScanner::kChunkSize);
            delivery.remove_prefix(piece.size());
            fed += piece.size();
            const bool expected = tagEnd != std::string_view::npos && tagEnd <= fed;
            if (scanner.Feed(piece) != expected || scanner.Found() != expected) {
                return expected ? "a tag was missed" : "a tag was found where the stream has none";
            }
        } while (!delivery.empty());
    }
    return {};
}

template <typename Check> bool CheckDeliveries(Check& check, const std::vector<std::string_view>& deliveries) {
    for (std::string_view delivery : deliveries) {
        if (!check.Feed(delivery.data(), delivery.size())) {
            break;
        }
    }
    return check.Finish();
}

inline bool LoadsAsDatabase(std::string_view stream) {
    xml::ParseOutcome outcome = xml::ParseMemory(stream);
    if (outcome.status != xml::ParseStatus::Parsed) {
        return false;
    }
    const xmlNode* root = xmlDocGetRootElement(outcome.doc.get());
    if (root == nullptr || root->ns != nullptr || std::string_view(reinterpret_cast<const char*>(root->name)) != "r") {
        return false;
    }
    MessageCollector messages;
    CDirectoryDatabase db(messages);
    return db.LoadFromMemory(stream);
}

// Empty when the stream and its cuts behave; otherwise what went wrong.
inline std::string CheckUpdateChunks(std::string_view input) {
    const ChunkedStream chunked = SplitInput(input);
    std::string problem = CheckTagScan(chunked);
    if (!problem.empty()) {
        return problem;
    }
    DirectoryDatabaseCheck whole;
    const bool wholeVerdict = whole.Feed(chunked.stream.data(), chunked.stream.size()) && whole.Finish();
    DirectoryDatabaseCheck cut;
    if (CheckDeliveries(cut, chunked.deliveries) != wholeVerdict) {
        return "the database check depends on how the stream is cut";
    }
    if (chunked.threaded) {
        BackgroundDatabaseCheck background;
        if (CheckDeliveries(background, chunked.deliveries) != wholeVerdict) {
            return "the threaded database check disagrees with the direct one";
        }
    }
    // Only one way round: the loader is the more lenient of the two (libxml2's
    // reader stops at a zero byte after the document, which the check refuses),
    // and a refused update loses nothing.
    if (wholeVerdict && !LoadsAsDatabase(chunked.stream)) {
        return "the check accepts a download that does not load as a database";
    }
    return {};
}

} // namespace vantorel::fuzz
