#pragma once

// Submission pages that fight the program: they replace the DOM functions a
// fill could use and forge submission reports, send their own form without the
// user, loop forever in script, navigate away while being filled, or answer
// with a page of 50 MB. The robustness tests point the real main window at
// them; none of them is part of the demo's own directory list.

#include <functional>
#include <string>

#include "demo-site/DemoPages.h"

namespace httplib {
class Server;
struct Request;
} // namespace httplib

namespace vantorel::demo {

inline constexpr const char* kHostileDomDirectory = "Hostile DOM Directory";
inline constexpr const char* kSelfSubmittingDirectory = "Hostile Self-Submitting Directory";
inline constexpr const char* kLoopingDirectory = "Hostile Looping Directory";
inline constexpr const char* kNavigatingDirectory = "Hostile Navigating Directory";
inline constexpr const char* kHugeAnswerDirectory = "Hostile Huge Answer Directory";

// The size of the huge answer page; the success text stands at its very end.
inline constexpr std::size_t kHugeAnswerBytes = std::size_t{50} << 20;

// A directory database listing the hostile directories, pages at `baseUrl`,
// then the demo's plain directory as an ordinary one to turn to.
std::string HostileDirdataXml(const std::string& baseUrl);

// Serves the hostile pages under /hostile/. Their forms post to the site's
// /answer/ok, except the huge one's, whose answer is served here and passed to
// `record` like every submission the site receives.
void RouteHostilePages(httplib::Server& server, std::function<void(const httplib::Request&)> record);

} // namespace vantorel::demo
