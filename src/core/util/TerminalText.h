#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// Text from outside (a page, a list, a database, a file name) as the command
// line prints it, so that it cannot drive the terminal: no escape sequence
// reaches it, nothing sets its title, clears the screen, rings the bell,
// moves the cursor back over a line or turns the order of the letters round.
// Every such character is shown as an escape, as `ls -b` and Git do:
//
//   a control byte (U+0000 to U+001F and DEL)   \xHH   ESC is \x1b, BEL \x07, CR \x0d
//   a byte that is not part of valid UTF-8      \xHH   a lone 0xE9 is \xe9
//   a C1 control (U+0080 to U+009F)             \uHHHH U+009B is \u009b
//   a bidirectional control (U+061C, U+200E,    \uHHHH the right-to-left override is \u202e
//     U+200F, U+202A to U+202E, U+2066 to U+2069)
//
// with lower-case hexadecimal digits. Everything else, a backslash included,
// stays as it is, so the function changes nothing in a text it has made. A
// line feed is shown as \x0a too, unless keepLineFeeds is set: then the text
// may be several lines of a report (its own line feeds and those of what it
// quotes are kept alike; a field that must stay on its line goes through the
// function on its own first).
std::string TerminalText(std::string_view text, bool keepLineFeeds = false);

} // namespace vantorel
