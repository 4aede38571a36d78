#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The largest list file read, in bytes; a longer one is refused whole.
inline constexpr std::size_t kMaxDirectoryListBytes = 16 * 1024 * 1024;
// The most addresses one list may hold; the rest are left out and reported.
inline constexpr std::size_t kMaxListedAddresses = 100000;

// One address of a list, as written there.
struct ListedAddress {
    std::string text;      // the line or the cell, without surrounding spaces
    std::size_t line = 0;  // where it starts in the file, from 1
};

struct DirectoryList {
    bool csv = false;                  // read as CSV, from its url column
    std::vector<ListedAddress> addresses;
    std::vector<std::string> problems; // what was left out and why, for the user
};

// Reads a list of directory addresses from its bytes. Either text, one address
// a line (blank lines and lines starting with '#' ignored), or CSV (RFC 4180:
// quoted fields, doubled quotes, line breaks inside quotes) whose first record
// names a column "url" (any letter case); its cells are then the addresses and
// its empty cells are skipped. A comma separates fields; a header without a
// comma-separated url column may use a semicolon or a tab instead, as
// spreadsheets export them. A UTF-8 byte order mark is skipped, and CR LF, LF
// and CR all end lines. Nothing here judges an address: see NormaliseListedAddress.
DirectoryList ParseDirectoryList(std::string_view bytes);

// Reads the file whole and parses it; false with the reason in error when it
// cannot be read or is larger than kMaxDirectoryListBytes.
bool ReadDirectoryListFile(const std::filesystem::path& file, DirectoryList& list, std::string& error);

// The address an entry of a list stands for: one without a scheme
// ("directory.example/add") is taken as http; http and https addresses are
// kept as they are. Empty when the text is no web address (another scheme,
// spaces or control characters inside, no host).
std::string NormaliseListedAddress(std::string_view text);

} // namespace vantorel
