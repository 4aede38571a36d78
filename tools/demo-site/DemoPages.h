#pragma once

// The HTML of the demo site's pages. Everything that comes from a request is
// escaped before it goes into a page.

#include <string>
#include <utility>
#include <vector>

namespace vantorel::demo {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The start page: links to every example directory's submission page.
std::string IndexPage();

// The submission pages. `answer` picks the answer page of the plain page's
// form: "ok", "rejected", "cafe", "latin1" or "latin1-meta" (anything else
// gives "ok").
std::string PlainSubmitPage(const std::string& section, const std::string& answer);
std::string TwoFormsSubmitPage();
std::string TextareaSubmitPage();
std::string SelectSubmitPage();
std::string OwnOnsubmitSubmitPage();
std::string ReactiveSubmitPage();
std::string SlowSubmitPage(int delayMs, bool stream);
// A local business listing (a citation site): the business's name, street,
// city, postcode and phone (type=tel) each in a field of its own, beside the
// site's address and a short title of at most 30 characters. The opening
// hours are required. Its form goes to /answer/ok.
std::string CitationSubmitPage();
// A directory that the demo database does not list, for learning a new
// directory: a search form above the submission form, a hidden and a
// password field among the text fields. Its form goes to /unlisted/answer.
std::string UnlistedSubmitPage();
// The same form inside a frame, which cannot be learned.
std::string FramedSubmitPage();
// The answer of that directory: kUnlistedSuccessText and the fields received.
std::string UnlistedAnswerPage(const Fields& fields);

// The pages of the damaged directories, by `kind`: "lost-field" (the
// submission form without its title field), "closed" (submissions closed: no
// form at all), "parked" (the domain is parked and for sale).
std::string DamagedSubmitPage(const std::string& kind);

// The answer to a submission: `kind` "ok", "cafe" (both hold their success
// text) or "rejected" (holds none), followed by a table of the fields received.
std::string AnswerPage(const std::string& kind, const Fields& fields);

// An answer in ISO-8859-1 that holds kLatin1SuccessText in that encoding. With
// `declaredInPage`, a meta element declares the encoding (the server is to send
// a Content-Type without a charset); otherwise nothing in the page does, and
// the server's Content-Type is to declare it. The fields received are not
// shown: they arrive in UTF-8.
std::string Latin1AnswerPage(bool declaredInPage);

// A slow answer sent in two parts: the first at once, the second, with the
// success text, when the delay is over.
std::string SlowAnswerFirstPart();
std::string SlowAnswerSecondPart(const Fields& fields);

} // namespace vantorel::demo
