#pragma once

#include <cstddef>
#include <memory>

namespace vantorel {

// Decides, while a downloaded document streams in, whether it is a directory
// database: well-formed XML whose document element is `r` (no namespace). It
// keeps only the parser's state, never the document, so a large database costs
// no more memory than a small one. Nothing is fetched from the network and no
// external entity or DTD is loaded.
class DirectoryDatabaseCheck {
public:
    DirectoryDatabaseCheck();
    ~DirectoryDatabaseCheck();
    DirectoryDatabaseCheck(const DirectoryDatabaseCheck&) = delete;
    DirectoryDatabaseCheck& operator=(const DirectoryDatabaseCheck&) = delete;

    // Parses the next bytes. False as soon as what came so far cannot be the
    // start of a directory database; the check stays failed.
    bool Feed(const char* data, std::size_t size);

    // Ends the document: true when everything fed was a directory database.
    bool Finish();

private:
    struct Parser;
    std::unique_ptr<Parser> m_parser;
    bool m_failed = false;
};

} // namespace vantorel
