#pragma once

#include <string>

namespace vantorel {

// The name of the script world in which the page driver runs its scripts. The
// page's own scripts run in another world and cannot reach this one's globals.
extern const char* const kPageScriptWorld;

// The body of the async function that fills a page, from the program's
// resources (read once). It runs in kPageScriptWorld with two arguments,
// `plan` (the fill plan as JSON text) and `channel` (the name of the message
// handler that a hooked form posts to), and returns {filled, refused,
// skipped, hooked}. The plan is only ever an argument, never script text.
const std::string& PageFillScript();

// The body of the async function that reads the form the user filled by hand,
// from the program's resources (read once). It runs in kPageScriptWorld with
// the arguments `channel` (as for the fill: the form read is hooked) and
// `limit` (the most characters a value keeps), and returns {error, fields:
// [{name, index, value, cut}], hooked}.
const std::string& PageLearnScript();

} // namespace vantorel
