/*
 * Writes the HTML of each page of the demo site as a string: the index, the submission pages of
 * the example directories, the damaged and unlisted pages, and the answer pages that show what a
 * form sent. Pages are built from PageStart, FormStart, the field helpers and kFormEnd, and closed
 * with kPageEnd. Titles, actions and received values go through MarkupEscape, while labels and
 * field names are inserted as written. The functions keep no state. The slow answer comes in two
 * parts, and only the second one closes the page, so the parts must be sent in order.
 */
#include "demo-site/DemoPages.h"

#include "demo-site/DemoDirectories.h"

namespace vantorel::demo {

namespace {

// `charsetMeta` declares the page's encoding, or is empty when the page does not.
std::string PageStart(const std::string& title, const std::string& charsetMeta = "<meta charset=\"utf-8\">\n") {
    // The title is escaped for both the title element and the h1 heading. charsetMeta is inserted
    // raw, so an empty value leaves the page's encoding undeclared.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n" + charsetMeta + "<title>" + MarkupEscape(title) +
           "</title>\n"
           "<style>body{font-family:sans-serif;margin:2em;max-width:50em}label{display:block;margin:.4em 0}"
           "input[type=text],textarea{width:30em}.note{color:#555}table{border-collapse:collapse}"
           "td,th{border:1px solid #999;padding:.2em .5em;text-align:left}</style>\n"
           "</head>\n<body>\n<p class=\"note\">Vantorel demo site: an example web directory, not a real one.</p>\n"
           "<h1>" +
           MarkupEscape(title) + "</h1>\n";
}

const char kPageEnd[] = "</body>\n</html>\n";

// label and name go in unescaped, and name is also used as the element's id.
std::string TextInput(const std::string& label, const std::string& name) {
    return "<label>" + label + " <input type=\"text\" name=\"" + name + "\" id=\"" + name + "\"></label>\n";
}

// The fields every submission form asks for; `email` adds the owner's address.
std::string SiteFields(bool email) {
    std::string html =
        TextInput("Site address", "url") + TextInput("Link title", "title") + TextInput("Description", "description");
    if (email) {
        html += TextInput("Your e-mail", "email");
    }
    return html;
}

std::string FormStart(const std::string& action, const std::string& extra = "") {
    // Every submission form gets the id submission, which ReactiveSubmitPage's script looks up.
    // `extra` is appended raw inside the form tag, as the onsubmit attribute is.
    return "<form id=\"submission\" method=\"post\" action=\"" + MarkupEscape(action) + "\" accept-charset=\"utf-8\"" +
           extra + ">\n";
}

// Closes the form that FormStart opened, with a submit button whose id is send.
const char kFormEnd[] = "<button type=\"submit\" id=\"send\">Submit your site</button>\n</form>\n";

// Lists every received field in the iteration order of Fields, with names and values escaped.
std::string ReceivedTable(const Fields& fields) {
    std::string html = "<h2>What the directory received</h2>\n<table id=\"received\">\n"
                       "<tr><th>Field</th><th>Value</th></tr>\n";
    for (const auto& [name, value] : fields) {
        html += "<tr><td class=\"field\">" + MarkupEscape(name) + "</td><td class=\"value\">" + MarkupEscape(value) +
                "</td></tr>\n";
    }
    return html + "</table>\n";
}

} // namespace

// Links each example directory's submit page, with the section variable shown as general, the
// value of its unconditional cond.
std::string IndexPage() {
    std::string html = PageStart("Vantorel demo directories");
    html += "<p>The submission pages of the example directories (variables shown with their default):</p>\n<ul>\n";
    for (const DemoDirectory& directory : DemoDirectories()) {
        std::string path = directory.submitPath;
        if (const auto at = path.find("%section%"); at != std::string::npos) {
            // 9 is the length of "%section%". Only the first one is replaced, and a path without
            // it stays as it is.
            path.replace(at, 9, "general");
        }
        html += "<li><a href=\"" + MarkupEscape(path) + "\">" + MarkupEscape(directory.name) + "</a></li>\n";
    }
    // The unlisted page is linked by hand because no directory list holds it.
    html += "<li><a href=\"/unlisted/submit.html\">A directory that is not in the database</a> (to try Add "
            "Directory)</li>\n";
    return html + "</ul>\n<p><a href=\"/dirdata.xml\">The directory database of this site</a></p>\n" + kPageEnd;
}

// Any kind other than lost-field or closed gets the parked page, whose only form is an offer box
// that sends to /answer/rejected.
std::string DamagedSubmitPage(const std::string& kind) {
    if (kind == "lost-field") {
        // The title field went missing in a redesign of the page.
        std::string html = PageStart("Add your site");
        html += FormStart("/answer/ok");
        // url, description and email only, without the title input that the damaged directories'
        // items ask for.
        html += TextInput("Site address", "url") + TextInput("Description", "description") +
                TextInput("Your e-mail", "email");
        return html + kFormEnd + kPageEnd;
    }
    // A page with no form at all.
    if (kind == "closed") {
        return PageStart("Add your site") +
               "<p>This directory takes no new sites. Thank you for your interest.</p>\n" + kPageEnd;
    }
    // A parking service's page: the directory's domain has lapsed.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<title>demo-directory.example</title>\n</head>\n<body>\n"
           "<p class=\"note\">Vantorel demo site: an example of a parked domain, not a real one.</p>\n"
           "<h1>This domain is for sale!</h1>\n"
           "<form action=\"/answer/rejected\" method=\"get\"><input type=\"text\" name=\"offer\">"
           "<button type=\"submit\">Make an offer</button></form>\n" +
           std::string(kPageEnd);
}

// An answer outside the four known kinds, empty included, falls back to ok, so the form posts to
// /answer/ok, rejected, cafe, latin1 or latin1-meta.
std::string PlainSubmitPage(const std::string& section, const std::string& answer) {
    const bool known = answer == "rejected" || answer == "cafe" || answer == "latin1" || answer == "latin1-meta";
    const std::string kind = known ? answer : "ok";
    std::string html = PageStart("Add your site");
    html += "<p>Section: <b id=\"section-name\">" + MarkupEscape(section) + "</b></p>\n";
    html += FormStart("/answer/" + kind);
    // The section goes into a hidden field, so the received table on the answer shows which
    // section page was filled.
    html += "<input type=\"hidden\" name=\"section\" value=\"" + MarkupEscape(section) + "\">\n";
    // catid starts empty; the plain directory's catid item names this field with the value
    // %catid%.
    html += "<input type=\"hidden\" name=\"catid\" id=\"catid\" value=\"\">\n";
    html += SiteFields(false) + TextInput("Keywords", "keywords") + TextInput("Your e-mail", "email") +
            TextInput("Your name", "owner");
    // The page gives the checkbox the value no, while the plain directory's agree item holds yes.
    html += "<label><input type=\"checkbox\" name=\"agree\" id=\"agree\" value=\"no\"> I agree to the rules</label>\n";
    return html + kFormEnd + kPageEnd;
}

std::string TwoFormsSubmitPage() {
    std::string html = PageStart("Add your site (two forms)");
    // A first form with its own email field comes before the submission form, so a page-wide
    // search by name finds two email fields, and the submission form's is the second.
    html += "<form id=\"newsletter\" method=\"post\" action=\"/newsletter\">\n" +
            TextInput("Newsletter e-mail", "email") +
            "<button type=\"submit\" id=\"subscribe\">Subscribe</button>\n</form>\n<hr>\n";
    html += FormStart("/answer/ok") + SiteFields(true);
    return html + kFormEnd + kPageEnd;
}

std::string TextareaSubmitPage() {
    std::string html = PageStart("Add your site (text areas)");
    html += FormStart("/answer/ok") + TextInput("Site address", "url") + TextInput("Link title", "title");
    html += "<label>Description <textarea name=\"description\" id=\"description\" rows=\"6\"></textarea></label>\n";
    html += "<label>Keywords <textarea name=\"keywords\" id=\"keywords\" rows=\"2\"></textarea></label>\n";
    return html + kFormEnd + kPageEnd;
}

std::string SelectSubmitPage() {
    std::string html = PageStart("Add your site (category list)");
    html += FormStart("/answer/ok") + TextInput("Site address", "url") + TextInput("Link title", "title");
    html += "<label>Category <select name=\"category\" id=\"category\">\n<option value=\"\" selected>Choose one"
            "</option>\n<option>Arts</option>\n<option>Computers</option>\n<option>Science</option>\n"
            "</select></label>\n";
    return html + kFormEnd + kPageEnd;
}

std::string CitationSubmitPage() {
    std::string html = PageStart("List your business");
    html += FormStart("/answer/ok") + TextInput("Business name", "company") + TextInput("Street", "street") +
            TextInput("City", "city") + TextInput("Postcode", "postcode");
    // Phone is a tel input, title is limited to 30 characters and hours is required, so these
    // fields differ from the plain text inputs around them.
    html += "<label>Phone <input type=\"tel\" name=\"phone\" id=\"phone\"></label>\n";
    html += TextInput("Web site", "url");
    html += "<label>Short title <input type=\"text\" name=\"title\" id=\"title\" maxlength=\"30\"></label>\n";
    html += "<label>Opening hours <input type=\"text\" name=\"hours\" id=\"hours\" required></label>\n";
    return html + kFormEnd + kPageEnd;
}

std::string OwnOnsubmitSubmitPage() {
    std::string html = PageStart("Add your site (the page checks first)");
    html += "<p id=\"blocked\" hidden>The page's own check refused to send the form.</p>\n";
    // The page's own handler refuses every submission; only a form whose
    // handler was taken away can be sent.
    html += FormStart("/answer/ok", " onsubmit=\"return demoCheck()\"") + SiteFields(true) + kFormEnd;
    // demoCheck shows the blocked note and returns false, which stops the browser from sending the
    // form.
    html += "<script>\nfunction demoCheck() {\n  document.getElementById('blocked').hidden = false;\n"
            "  return false;\n}\n</script>\n";
    return html + kPageEnd;
}

// The copy that is sent adds a hidden origin field set to page-state. Any of url, title,
// description or email that was never typed into is sent empty.
std::string ReactiveSubmitPage() {
    std::string html = PageStart("Add your site (script-driven form)");
    html += FormStart("/answer/ok") + SiteFields(true) + kFormEnd;
    // The span shows the page's copy of the fields as JSON, starting as an empty object.
    html += "<p>The page believes the form holds: <span id=\"state\">{}</span></p>\n";
    // Like a script framework: the page keeps its own copy of the fields,
    // updated only by input events, and sends that copy instead of the form.
    // A value put into a field without an input event is therefore lost.
    html += R"(<script>
(function () {
  var state = {};
  var form = document.getElementById('submission');
  form.addEventListener('input', function (event) {
    if (event.target.name) {
      state[event.target.name] = event.target.value;
      document.getElementById('state').textContent = JSON.stringify(state);
    }
  });
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    var copy = document.createElement('form');
    copy.method = 'post';
    copy.action = form.action;
    copy.acceptCharset = 'utf-8';
    var values = {origin: 'page-state'};
    ['url', 'title', 'description', 'email'].forEach(function (name) { values[name] = state[name] || ''; });
    Object.keys(values).forEach(function (name) {
      var input = document.createElement('input');
      input.type = 'hidden';
      input.name = name;
      input.value = values[name];
      copy.appendChild(input);
    });
    document.body.appendChild(copy);
    copy.submit();
  });
})();
</script>
)";
    return html + kPageEnd;
}

std::string UnlistedSubmitPage() {
    std::string html = PageStart("Suggest a site");
    html += "<p>This directory is not in the demo site's database: add it with Directories, Add Directory.</p>\n";
    // A search form with its own text field comes before the submission form.
    html += "<form id=\"search\" method=\"get\" action=\"/unlisted/search\">" + TextInput("Search", "q") +
            "</form>\n<hr>\n";
    html += FormStart("/unlisted/answer");
    // Unlike the listed pages, this form also carries a fixed hidden token and a password field,
    // and its fields are named site_url, site_name and so on rather than url and title.
    html += "<input type=\"hidden\" name=\"token\" value=\"a1b2c3\">\n";
    html += TextInput("Home page", "site_url") + TextInput("Name of the site", "site_name");
    html += "<label>About the site <textarea name=\"about\" id=\"about\" rows=\"4\"></textarea></label>\n";
    html += TextInput("Contact person", "contact") + TextInput("Contact e-mail", "contact_email");
    html += "<label>Password <input type=\"password\" name=\"password\" id=\"password\"></label>\n";
    html += TextInput("How did you find us?", "referrer");
    return html + kFormEnd + kPageEnd;
}

// Wraps the unlisted page in an iframe, so its form can only be reached inside the frame.
std::string FramedSubmitPage() {
    return PageStart("Suggest a site (framed)") +
           "<iframe id=\"frame\" title=\"Submission form\" width=\"600\" height=\"300\" src=\"/unlisted/submit.html\">"
           "</iframe>\n" +
           kPageEnd;
}

std::string UnlistedAnswerPage(const Fields& fields) {
    return PageStart("Suggest a site") + "<p id=\"outcome\">" + MarkupEscape(kUnlistedSuccessText) + "</p>\n" +
           ReceivedTable(fields) + kPageEnd;
}

// The delay and the stream flag are copied into the form's action, so the answer request carries
// the same values this page was asked with.
std::string SlowSubmitPage(int delayMs, bool stream) {
    std::string html = PageStart("Add your site (slow answer)");
    html += "<p>This directory takes " + std::to_string(delayMs) + " ms to answer.</p>\n";
    std::string action = "/slow/answer?delay=" + std::to_string(delayMs);
    if (stream) {
        action += "&stream=1";
    }
    return html + FormStart(action) + SiteFields(true) + kFormEnd + kPageEnd;
}

// Any kind other than rejected or cafe gets the ordinary page holding kSuccessText.
std::string AnswerPage(const std::string& kind, const Fields& fields) {
    std::string html;
    if (kind == "rejected") {
        html = PageStart("Submission refused") + "<p id=\"outcome\">Sorry, we could not accept your site.</p>\n";
    } else if (kind == "cafe") {
        html = PageStart("Soumission") + "<p id=\"outcome\">" + MarkupEscape(kCafeSuccessText) + ".</p>\n";
    } else {
        html =
            PageStart("Submission received") + "<p id=\"outcome\">Thank you, " + MarkupEscape(kSuccessText) + ".</p>\n";
    }
    return html + ReceivedTable(fields) + kPageEnd;
}

// PageStart gets the meta given here and never its UTF-8 default, so without declaredInPage the
// page declares no encoding at all while its text is in ISO-8859-1 bytes.
std::string Latin1AnswerPage(bool declaredInPage) {
    const std::string meta =
        declaredInPage ? "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n" : "";
    // kLatin1SuccessText, in ISO-8859-1.
    return PageStart("Soumission", meta) + "<p id=\"outcome\">Merci, votre site a \xE9t\xE9 ajout\xE9.</p>\n" +
           kPageEnd;
}

// The first part ends inside the body with no outcome and no page end; SlowAnswerSecondPart
// supplies both and must follow it.
std::string SlowAnswerFirstPart() {
    return PageStart("Submission received") + "<p id=\"wait\">Checking your site, please wait...</p>\n";
}

// Starts with the outcome paragraph and ends with kPageEnd, closing the page that the first part
// opened.
std::string SlowAnswerSecondPart(const Fields& fields) {
    return "<p id=\"outcome\">Thank you, " + MarkupEscape(kSuccessText) + ".</p>\n" + ReceivedTable(fields) + kPageEnd;
}

} // namespace vantorel::demo
