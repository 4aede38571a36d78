#include "update/HtmlMarkerScanner.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel {
namespace {

using namespace std::string_literals;

struct ScanCase {
    const char* name;
    std::string stream;
    bool found;
};

// Feeds the stream in pieces of the given size (the last may be shorter).
bool ScanInPieces(const std::string& stream, std::size_t pieceSize) {
    HtmlMarkerScanner scanner;
    for (std::size_t offset = 0; offset < stream.size(); offset += pieceSize) {
        scanner.Feed(std::string_view(stream).substr(offset, pieceSize));
    }
    return scanner.Found();
}

// Whatever the pieces, the answer is the one for the whole stream: a tag
// split at any place between two pieces, or spread over several short ones,
// is found.
TEST(HtmlMarkerScanner, FindsTheTagsWhereverThePiecesAreCut) {
    const ScanCase cases[] = {
        {"capital tag", "<?xml version='1.0'?><HTML><body>gone</body></HTML>", true},
        {"small tag", "<r>\n<html>error</html>", true},
        {"tag inside a comment of a database", "<r><!-- <html> --></r>", true},
        {"tag behind a zero byte", "<r>\0\0<html></r>"s, true},
        {"mixed case is not a marker", "<Html><body>x</body></Html>", false},
        {"tag with attributes is not a marker", "<html lang='en'><body/></html>", false},
        {"partial tag at the end", "<r></r><htm", false},
        {"no tag", "<r><directory name='html'/></r>", false},
        {"empty stream", "", false},
        {"tag alone", "<HTML>", true},
    };
    for (const ScanCase& c : cases) {
        for (std::size_t piece = 1; piece <= c.stream.size() + 1; ++piece) {
            EXPECT_EQ(ScanInPieces(c.stream, piece), c.found) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(HtmlMarkerScanner, FindsATagStraddlingTheChunkBorder) {
    // The tag starts at every offset around the 4095-byte border of two full chunks.
    for (std::size_t start = HtmlMarkerScanner::kChunkSize - 6; start <= HtmlMarkerScanner::kChunkSize; ++start) {
        const std::string stream = std::string(start, 'x') + "<html>" + std::string(5000, 'y');
        EXPECT_TRUE(ScanInPieces(stream, HtmlMarkerScanner::kChunkSize)) << "tag at " << start;
    }
}

// Within one piece the tag is found at every place, the last one included,
// and a near miss at any place is not taken for it.
TEST(HtmlMarkerScanner, FindsATagAtEveryPlaceInAPiece) {
    for (const std::string tag : {"<html>", "<HTML>"}) {
        for (std::size_t start = 0; start + tag.size() <= 70; ++start) {
            std::string piece(70, 'h');
            piece.replace(start, tag.size(), tag);
            EXPECT_TRUE(HtmlMarkerScanner().Feed(piece)) << tag << " at " << start;
            piece[start + 5] = ']';
            EXPECT_FALSE(HtmlMarkerScanner().Feed(piece)) << "near miss at " << start;
        }
    }
}

TEST(HtmlMarkerScanner, EmptyPiecesKeepTheCarriedTail) {
    HtmlMarkerScanner scanner;
    EXPECT_FALSE(scanner.Feed("abc<ht"));
    EXPECT_FALSE(scanner.Feed(""));
    EXPECT_FALSE(scanner.Feed("m"));
    EXPECT_TRUE(scanner.Feed("l>"));
    EXPECT_TRUE(scanner.Feed("anything later")); // stays found
}

} // namespace
} // namespace vantorel
