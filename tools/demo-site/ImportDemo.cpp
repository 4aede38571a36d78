/*
 * Serves small directory websites on loopback addresses for an import demo and writes a list of
 * their addresses to a text file. Layouts describes each site's pages, form target and thank-you
 * text. Start turns each layout into an httplib server on its own host and port, listening on its
 * own thread, and records one entry per site. It then adds an address that refuses connections and
 * the address given to the constructor. ListText and WriteList render those entries, so they
 * follow Start; Stop, also run by the destructor, halts the servers and releases the refusing
 * socket.
 */
#include "demo-site/ImportDemo.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "demo-site/DemoDirectories.h"

namespace vantorel::demo {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";

// Only the title is escaped; style and body go in as raw markup built by the callers. The style is
// appended inside the body rule, after the shared font and margin.
std::string Page(const std::string& title, const std::string& style, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + MarkupEscape(title) +
           "</title><style>body{font-family:sans-serif;margin:2em;" + style +
           "} label{display:block;margin-top:.6em} input,textarea,select{min-width:20em}</style></head><body>" + body +
           "</body></html>";
}

// Category names become links to "#", so they show on the page but lead nowhere.
std::string Categories(std::initializer_list<const char*> names) {
    std::string list = "<ul class=\"categories\">";
    for (const char* name : names) {
        list += std::string("<li><a href=\"#\">") + name + "</a></li>";
    }
    return list + "</ul>";
}

// Option values count from 1 in list order: {"Arts", "Business"} gives value 1 to Arts and 2 to
// Business.
std::string Options(std::initializer_list<const char*> names) {
    std::string options;
    int value = 1;
    for (const char* name : names) {
        options += "<option value=\"" + std::to_string(value++) + "\">" + name + "</option>";
    }
    return options;
}

// One site: its loopback address, its pages and its server.
struct SiteLayout {
    // Each site has a loopback IPv4 address of its own, so sites differ by host as well as by
    // port.
    const char* host;
    const char* title;
    // Chooses the comment ListText writes above the site's address.
    ImportDemoKind kind;
    // Copied as-is into the entry; empty for the sites not built on a named form script.
    const char* family;
    const char* listPath; // the address the list gives, on the site
    // Each pair becomes a GET route that serves the HTML verbatim.
    std::vector<std::pair<std::string, std::string>> pages; // path to HTML
    const char* formPath; // where its form posts ("" when it has none)
    // Heading of the page a POST to formPath returns; unused when formPath is empty.
    const char* thanks;
};

// Builds the layouts afresh on each call, and Start moves each one into its Site. The order here
// is the order of the list's entries.
std::vector<SiteLayout> Layouts() {
    std::vector<SiteLayout> layouts;
    // Two sites of the upper-case script, each with its own look and paths.
    const std::string upperForm = [] {
        return std::string("<form action=\"SUBMIT\" method=\"post\"><table>"
                           "<tr><td>Title:</td><td><input name=\"TITLE\" size=\"40\"></td></tr>"
                           "<tr><td>URL:</td><td><input name=\"URL\" value=\"http://\"></td></tr>"
                           "<tr><td>Description:</td><td><textarea name=\"DESCRIPTION\" rows=\"4\"></textarea></td></tr>"
                           "<tr><td>Keywords:</td><td><input name=\"META_KEYWORDS\"></td></tr>"
                           "<tr><td>Your Name:</td><td><input name=\"OWNER_NAME\"></td></tr>"
                           "<tr><td>Your Email:</td><td><input name=\"OWNER_EMAIL\"></td></tr>"
                           "<tr><td>Reciprocal Link URL:</td><td><input name=\"RECPR_URL\"></td></tr>"
                           "<tr><td>Category:</td><td><select name=\"CATEGORY_ID\">CATEGORIES</select></td></tr>"
                           "<tr><td>Enter the code shown:</td><td><input name=\"CAPTCHA\"></td></tr>"
                           "<tr><td></td><td><input type=\"hidden\" name=\"LINK_TYPE\" value=\"normal\">"
                           "<label><input type=\"checkbox\" name=\"AGREERULES\"> I agree to the rules</label>"
                           "<input type=\"submit\" value=\"Continue\"></td></tr></table></form>");
    }();
    // Fills the shared upper-case form: the first "SUBMIT" (6 characters) becomes the post path
    // and "CATEGORIES" (10 characters) the options. Both markers must stay in upperForm, since a
    // failed find yields npos and replace then throws std::out_of_range.
    const auto upper = [&](const char* submitPath, std::initializer_list<const char*> categories) {
        std::string form = upperForm;
        form.replace(form.find("SUBMIT"), 6, submitPath);
        form.replace(form.find("CATEGORIES"), 10, Options(categories));
        return form;
    };
    // The listed address is the home page, while the form lives at /submit.php, one link away.
    layouts.push_back(SiteLayout{
        "127.0.0.2", "Northwind Web Guide", ImportDemoKind::Family, "Upper-case link form", "/",
        {{"/", Page("Northwind Web Guide", "background:#eef3f8;color:#123",
                    "<h1>Northwind Web Guide</h1><p><a href=\"/submit.php\">Submit Link</a> | <a href=\"/top.php\">Top "
                    "Links</a></p>" +
                        Categories({"Arts", "Business", "Computers", "Travel"}))},
         {"/submit.php", Page("Submit a link - Northwind Web Guide", "background:#eef3f8;color:#123",
                              "<h1>Submit Link</h1>" + upper("/submit.php", {"Arts", "Business", "Computers", "Travel"}))}},
        "/submit.php", "Link submitted and awaiting approval. Thank you!"});
    // Same form as the site above, but under /dir/, with other colours and a serif font.
    layouts.push_back(SiteLayout{
        "127.0.0.5", "Harbour Business Directory", ImportDemoKind::Family, "Upper-case link form", "/",
        {{"/", Page("Harbour Business Directory", "background:#fff8ee;color:#432;font-family:serif",
                    "<div id=\"menu\"><a href=\"/dir/\">Home</a> &middot; <a href=\"/dir/submit.php\">Add URL</a></div>"
                    "<h2>Harbour Business Directory</h2>" +
                        Categories({"Shipping", "Insurance", "Logistics"}))},
         {"/dir/submit.php",
          Page("Add URL | Harbour Business Directory", "background:#fff8ee;color:#432;font-family:serif",
               "<h2>Add your business</h2>" + upper("/dir/submit.php", {"Shipping", "Insurance", "Logistics"}))}},
        "/dir/submit.php", "Link submitted and awaiting approval. Thank you!"});
    // Both pages also carry a GET search form with a field named q, beside the POST form to /add.
    layouts.push_back(SiteLayout{
        "127.0.0.3", "Lakeside Links", ImportDemoKind::Family, "site_ and contact_ form", "/",
        {{"/", Page("Lakeside Links", "background:#f2fbf4;color:#143",
                    "<form action=\"/search\" role=\"search\"><input name=\"q\" placeholder=\"Search\"> "
                    "<button>Search</button></form><h1>Lakeside Links</h1><p><a href=\"/add\">Add your site</a></p>" +
                        Categories({"Fishing", "Boating", "Camping", "Hiking"}))},
         {"/add", Page("Add your site - Lakeside Links", "background:#f2fbf4;color:#143",
                       "<form action=\"/search\" role=\"search\"><input name=\"q\" placeholder=\"Search\"></form>"
                       "<h1>Add your site</h1><form action=\"/add\" method=\"post\">"
                       "<p>Site address <input name=\"site_url\"></p><p>Site title <input name=\"site_title\"></p>"
                       "<p>Description <textarea name=\"site_description\"></textarea></p>"
                       "<p>Keywords <input name=\"site_keywords\"></p>"
                       "<p>First name <input name=\"contact_firstname\"> Last name <input name=\"contact_lastname\"></p>"
                       "<p>E-mail <input name=\"contact_email\"></p><p>Category <select name=\"site_category\">" +
                           Options({"Fishing", "Boating", "Camping", "Hiking"}) +
                           "</select></p><p><button type=\"submit\">Send</button></p></form>")}},
        "/add", "Thanks, your site was received and will be reviewed."});
    // Both pages carry a login form with a password field posting to /login, next to the
    // suggestion form.
    layouts.push_back(SiteLayout{
        "127.0.0.4", "Maple Sites", ImportDemoKind::Family, "link_ and your_ form", "/",
        {{"/", Page("Maple Sites", "background:#fdf0ec;color:#511",
                    "<aside><form action=\"/login\" method=\"post\"><input name=\"username\" placeholder=\"User name\">"
                    "<input type=\"password\" name=\"password\"><button>Log in</button></form></aside>"
                    "<h1>Maple Sites</h1><nav><a href=\"/links/suggest\">Suggest a site</a></nav>" +
                        Categories({"Recipes", "Gardening", "Crafts"}))},
         {"/links/suggest",
          Page("Suggest a site to Maple Sites", "background:#fdf0ec;color:#511",
               "<aside><form action=\"/login\" method=\"post\"><input name=\"username\" placeholder=\"User name\">"
               "<input type=\"password\" name=\"password\"><button>Log in</button></form></aside>"
               "<h1>Suggest a site</h1><form action=\"/links/suggest\" method=\"post\">"
               "<label>Web address <input name=\"link_url\"></label><label>Title <input name=\"link_title\"></label>"
               "<label>Short description <textarea name=\"link_desc\"></textarea></label>"
               "<label>Tags <input name=\"link_tags\"></label><label>Your name <input name=\"your_name\"></label>"
               "<label>Your e-mail <input name=\"your_email\"></label><input type=\"submit\" value=\"Suggest\">"
               "</form>")}},
        "/links/suggest", "Thank you for your suggestion!"});
    // French, and the field names say nothing: the labels and types do. A
    // search box and a login form stand beside it.
    layouts.push_back(SiteLayout{
        "127.0.0.6", "Annuaire Bleu", ImportDemoKind::Rules, "", "/",
        {{"/", Page("Annuaire Bleu", "background:#eef0ff;color:#113",
                    "<h1>Annuaire Bleu</h1><p><a href=\"/proposer\">Proposer un site</a></p>" +
                        Categories({"Cuisine", "Voyages", "Sports"}))},
         {"/proposer",
          Page("Proposer un site - Annuaire Bleu", "background:#eef0ff;color:#113",
               "<form action=\"/recherche\"><input name=\"mots\" placeholder=\"Rechercher\"><button>OK</button></form>"
               "<form action=\"/connexion\" method=\"post\"><label>Identifiant <input name=\"c8\"></label>"
               "<label>Mot de passe <input type=\"password\" name=\"c9\"></label><button>Connexion</button></form>"
               "<h1>Proposer un site</h1><form action=\"/proposer\" method=\"post\">"
               "<label for=\"c1\">Adresse de votre site</label><input id=\"c1\" name=\"champ1\" type=\"url\">"
               "<label for=\"c2\">Titre du site</label><input id=\"c2\" name=\"champ2\">"
               "<label for=\"c3\">Description</label><textarea id=\"c3\" name=\"champ3\"></textarea>"
               "<label for=\"c4\">Mots-cl\xC3\xA9s</label><input id=\"c4\" name=\"champ4\">"
               "<label>Votre nom <input name=\"champ5\"></label>"
               "<label for=\"c6\">Votre courriel</label><input id=\"c6\" name=\"champ6\" type=\"email\">"
               "<label for=\"c7\">Rubrique</label><select id=\"c7\" name=\"champ7\">" +
                   Options({"Cuisine", "Voyages", "Sports"}) +
                   "</select><p><input type=\"submit\" value=\"Envoyer\"></p></form>")}},
        "/proposer", "Merci, votre site a \xC3\xA9t\xC3\xA9 re\xC3\xA7u."});
    // Two sites of a script no shipped family knows. The rules map its fields
    // from their labels; its "Slogan" means nothing to them, so it stays
    // empty until the user teaches the script by learning one of the sites.
    const auto unfamiliar = [](const char* submitPath, std::initializer_list<const char*> categories) {
        // Each field is labelled through a for attribute matching its id, while the names run from
        // sb_f1 to sb_f6. The sixth is a select of the given categories, valued from 1.
        return std::string("<form action=\"") + submitPath + "\" method=\"post\" class=\"sb-form\">"
               "<label for=\"sb1\">Site URL</label><input id=\"sb1\" name=\"sb_f1\" type=\"url\">"
               "<label for=\"sb2\">Site title</label><input id=\"sb2\" name=\"sb_f2\">"
               "<label for=\"sb3\">Description</label><textarea id=\"sb3\" name=\"sb_f3\"></textarea>"
               "<label for=\"sb4\">E-mail</label><input id=\"sb4\" name=\"sb_f4\" type=\"email\">"
               "<label for=\"sb5\">Slogan</label><input id=\"sb5\" name=\"sb_f5\">"
               "<label for=\"sb6\">Section</label><select id=\"sb6\" name=\"sb_f6\">" +
               Options(categories) + "</select><p><input type=\"submit\" value=\"Add\"></p></form>";
    };
    // Cedar Row and Birch Lane share this form and thank-you text but differ in paths, categories
    // and look.
    layouts.push_back(SiteLayout{
        "127.0.0.10", "Cedar Row Directory", ImportDemoKind::Unfamiliar, "", "/",
        {{"/", Page("Cedar Row Directory", "background:#f4efe6;color:#321",
                    "<h1>Cedar Row Directory</h1><p><a href=\"/new-listing\">Submit your site</a></p>" +
                        Categories({"Woodwork", "Furniture", "Tools"}))},
         {"/new-listing", Page("New listing - Cedar Row Directory", "background:#f4efe6;color:#321",
                               "<h1>New listing</h1>" + unfamiliar("/new-listing", {"Woodwork", "Furniture", "Tools"}))}},
        "/new-listing", "Your listing is in the queue. Thank you!"});
    layouts.push_back(SiteLayout{
        "127.0.0.11", "Birch Lane Links", ImportDemoKind::Unfamiliar, "", "/",
        {{"/", Page("Birch Lane Links", "background:#eef6f6;color:#033;font-family:serif",
                    "<div class=\"top\"><a href=\"/links/add.html\">Submit URL</a></div><h2>Birch Lane Links</h2>" +
                        Categories({"Music", "Theatre", "Dance", "Film"}))},
         {"/links/add.html",
          Page("Submit URL | Birch Lane Links", "background:#eef6f6;color:#033;font-family:serif",
               "<h1>Submit URL</h1>" + unfamiliar("/links/add.html", {"Music", "Theatre", "Dance", "Film"}))}},
        "/links/add.html", "Your listing is in the queue. Thank you!"});
    // It asks for a telephone number, which no profile holds, and will not
    // take the form without one: added as "needs review".
    layouts.push_back(SiteLayout{
        "127.0.0.12", "Pine Hollow Index", ImportDemoKind::NeedsReview, "", "/",
        {{"/", Page("Pine Hollow Index", "background:#eef5ea;color:#231",
                    "<h1>Pine Hollow Index</h1><p><a href=\"/addsite\">Add your site</a></p>" +
                        Categories({"Forestry", "Wildlife", "Walks"}))},
         {"/addsite", Page("Add your site - Pine Hollow Index", "background:#eef5ea;color:#231",
                           "<h1>Add your site</h1><form action=\"/addsite\" method=\"post\">"
                           "<label>Link <input id=\"ph1\" name=\"a1\"></label>"
                           "<label>Site title <input id=\"ph2\" name=\"a2\"></label>"
                           "<label>Description <textarea id=\"ph3\" name=\"a3\"></textarea></label>"
                           "<label>Mail <input id=\"ph4\" name=\"a4\" type=\"email\"></label>"
                           "<label>Phone <input id=\"ph5\" name=\"a5\" required></label>"
                           "<p><input type=\"submit\" value=\"Add\"></p></form>")}},
        "/addsite", "Thank you: your site is added to the queue."});
    // The only form is a newsletter form posting to /newsletter. Because formPath is empty, Start
    // adds no POST route for this site.
    layouts.push_back(SiteLayout{
        "127.0.0.7", "Quiet Pages", ImportDemoKind::NoForm, "", "/",
        {{"/", Page("Quiet Pages", "background:#fafafa;color:#333",
                    "<h1>Quiet Pages</h1><p>A small blog. <a href=\"/about\">About</a> <a href=\"/archive\">Archive</a>"
                    "</p><form action=\"/newsletter\" method=\"post\"><label>Newsletter: your e-mail <input "
                    "type=\"email\" name=\"email\"></label><button>Subscribe</button></form>")}},
        "", ""});
    return layouts;
}

} // namespace

// Owns one running site: its layout, its server and its listening thread. It is held through a
// unique_ptr, so its address stays fixed while the thread uses it.
struct ImportDemoSites::Site {
    SiteLayout layout;
    httplib::Server server;
    std::thread thread;
    // The port that bind_to_any_port chose; zero until Start binds.
    int port = 0;

    std::string Url(const std::string& path) const {
        return std::string("http://") + layout.host + ":" + std::to_string(port) + path;
    }
};

// Only stores the address for the Listed entry; nothing is served until Start.
ImportDemoSites::ImportDemoSites(std::string listedAddress) : m_listedAddress(std::move(listedAddress)) {}

// Stop also runs when Start never ran or threw partway, and joins whatever threads were started.
ImportDemoSites::~ImportDemoSites() {
    Stop();
}

void ImportDemoSites::Start() {
    // Start may run once per object; a second call throws instead of adding the servers and
    // entries again.
    if (!m_sites.empty()) {
        throw std::runtime_error("the import's demo sites were started before");
    }
    for (SiteLayout& layout : Layouts()) {
        auto site = std::make_unique<Site>();
        site->layout = std::move(layout);
        httplib::Server& server = site->server;
        // Each connection serves one request and is then closed, with a one-second keep-alive
        // limit.
        server.set_keep_alive_max_count(1);
        server.set_keep_alive_timeout(1);
        for (const auto& [path, html] : site->layout.pages) {
            // The HTML is copied into the handler, which serves it unchanged on every GET.
            server.Get(path, [html = html](const httplib::Request&, httplib::Response& response) {
                response.set_content(html, kHtml);
            });
        }
        // An empty formPath means the site has no form to accept, so no POST route is added.
        if (*site->layout.formPath != '\0') {
            // The thank-you page is built once, with no extra style, and is served for every POST
            // whatever fields it carries.
            const std::string thanks =
                Page(site->layout.title, "", std::string("<h1>") + site->layout.thanks + "</h1><p><a href=\"/\">Back</a></p>");
            server.Post(site->layout.formPath, [thanks](const httplib::Request&, httplib::Response& response) {
                response.set_content(thanks, kHtml);
            });
        }
        // bind_to_any_port picks a free port on this host and returns it, or a non-positive value
        // when binding fails.
        site->port = server.bind_to_any_port(site->layout.host);
        if (site->port <= 0) {
            throw std::runtime_error(std::string("cannot bind a port on ") + site->layout.host);
        }
        // The thread gets the raw pointer. The Site stays where it is on the heap when its
        // unique_ptr moves into m_sites, so the pointer stays valid until Stop joins.
        Site* raw = site.get();
        site->thread = std::thread([raw] { raw->server.listen_after_bind(); });
        // Waits up to ten seconds for the server to report that it is running; after the deadline
        // it carries on without throwing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        // Entries follow layout order and come before the dead and listed entries added below.
        m_entries.push_back(ImportDemoEntry{site->layout.title, site->Url(site->layout.listPath), site->layout.kind,
                                            site->layout.family});
        m_sites.push_back(std::move(site));
    }
    // The dead address: a port bound and never listened on refuses every connection.
    m_deadSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel choose a free port; getsockname then reads which port was given.
    address.sin_port = 0;
    ::inet_pton(AF_INET, "127.0.0.9", &address.sin_addr);
    socklen_t size = sizeof address;
    // The socket is bound but listen is never called. A failure in socket, bind or getsockname
    // throws, and a socket already opened is closed later by Stop.
    if (m_deadSocket < 0 || ::bind(m_deadSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_deadSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot reserve a port on 127.0.0.9");
    }
    // sin_port is in network byte order, so ntohs turns it into the number written in the address.
    m_entries.push_back(ImportDemoEntry{"Gone Away Directory",
                                        "http://127.0.0.9:" + std::to_string(ntohs(address.sin_port)) + "/",
                                        ImportDemoKind::Dead, ""});
    // The last entry points at the caller's address, under the name of the two-forms directory
    // that the demo database already lists.
    m_entries.push_back(ImportDemoEntry{kTwoFormsDirectory, m_listedAddress, ImportDemoKind::Listed, ""});
}

void ImportDemoSites::Stop() {
    // Only joinable threads are stopped and joined, so a second Stop, such as the destructor's
    // after an explicit call, leaves them alone.
    for (auto& site : m_sites) {
        if (site->thread.joinable()) {
            // stop makes listen_after_bind return, which lets the join finish.
            site->server.stop();
            site->thread.join();
        }
    }
    if (m_deadSocket >= 0) {
        ::close(m_deadSocket);
        // Resetting to -1 keeps a later Stop from closing the descriptor again.
        m_deadSocket = -1;
    }
}

// Writes the header comment, then, for each entry in order, a blank line, a # line with its name
// and kind, and its address. Before Start, only the header is written.
std::string ImportDemoSites::ListText() const {
    std::string text = "# Web directories to import into Vantorel: Directories > Import Directories..., or\n"
                       "#   vantorel --import-directories demo-directories.txt\n"
                       "# One address a line; blank lines and lines starting with # are ignored.\n";
    for (const ImportDemoEntry& entry : m_entries) {
        const char* what = "";
        switch (entry.kind) {
        case ImportDemoKind::Family:
            what = "a script whose form a shipped family knows";
            break;
        case ImportDemoKind::Rules:
            what = "French, field names that say nothing: the labels and types tell";
            break;
        case ImportDemoKind::Unfamiliar:
            what = "a script no shipped family knows: learn one, and the other fills the same way";
            break;
        case ImportDemoKind::NeedsReview:
            what = "a required field no profile fills: opened, a bar shows the proposed mapping";
            break;
        case ImportDemoKind::NoForm:
            what = "no submission form";
            break;
        case ImportDemoKind::Dead:
            what = "nothing answers";
            break;
        case ImportDemoKind::Listed:
            what = "the demo database lists it already";
            break;
        }
        text += "\n# " + entry.name + ": " + what + "\n" + entry.address + "\n";
    }
    return text;
}

void ImportDemoSites::WriteList(const std::filesystem::path& path) const {
    // Writing goes first to a sibling file named path plus ".tmp", so path itself changes only
    // through the rename at the end.
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        // Binary mode keeps the \n line ends as written; trunc discards any leftover temporary
        // file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ListText();
        // A failed flush throws before the rename, so a partial file never replaces path.
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    // The inner scope has already closed the stream. std::filesystem::rename replaces an existing
    // file at path and throws filesystem_error when it cannot.
    std::filesystem::rename(temporary, path);
}

} // namespace vantorel::demo
