/*
 * Guesses what each field of a web form is for, and which of a page's forms and links lead to
 * submitting a site. FoldForRules reduces any text to lower-case, accent-free words separated by
 * single spaces. Words then finds whole phrases in that text, and FindRule returns the first entry
 * of kRules any of whose phrases a folded text holds. GuessFieldByRules runs this over a field's
 * label, name, id and other texts, keeps the most trusted reading, and lowers its confidence when
 * other texts disagree. CountForm tallies those guesses for a form, Classify turns the tally into
 * login, search, submission or other, and SubmissionLinkScore ranks links by the words of their
 * text and path.
 */
#include "import/FieldRules.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "util/AsciiCase.h"

namespace vantorel {
namespace {

// U+00C0 to U+017F without their accents, in lower case; a space for the
// signs among them (multiplication, division).
constexpr std::string_view kLatinFolds =
    "aaaaaaaceeeeiiiidnooooo ouuuuytsaaaaaaaceeeeiiiidnooooo ouuuuytyaaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii"
    "iijjkkkllllllllllnnnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";

// Tests ASCII letters and digits only, independent of locale, so bytes of other scripts are never
// taken for word characters.
bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A folded text ready to be searched for phrases: padded with spaces, so a
// phrase is found as whole words, and cut into its words.
class Words {
public:
    // m_padded holds the folded text between two spaces, and the views in m_words point into it.
    // Folded text has single spaces and none at either end, so every word is non-empty. An empty
    // text, padded to two spaces, gives no words.
    explicit Words(std::string_view folded) : m_padded(" " + std::string(folded) + " ") {
        for (std::size_t at = 1; at + 1 < m_padded.size();) {
            const std::size_t end = m_padded.find(' ', at);
            m_words.push_back(std::string_view(m_padded).substr(at, end - at));
            at = end + 1;
        }
    }

    bool Empty() const { return m_words.empty(); }
    const std::vector<std::string_view>& All() const { return m_words; }

    // Whether the text holds the phrase's words one after the other. With
    // compound, a phrase of one word of three letters or more also matches a
    // word that begins or ends with it ("siteurl", "emailaddr"): field names
    // run words together.
    bool Has(std::string_view phrase, bool compound) const {
        // Each occurrence of the phrase is tried, and it counts only with a space on both sides,
        // so url matches "site url" but not "urls".
        for (std::size_t at = m_padded.find(phrase); at != std::string::npos; at = m_padded.find(phrase, at + 1)) {
            if (m_padded[at - 1] == ' ' && m_padded[at + phrase.size()] == ' ') {
                return true;
            }
        }
        // Compound matching applies only to single words of at least three bytes, so a phrase such
        // as vk or id only ever matches a whole word.
        if (!compound || phrase.size() < 3 || phrase.find(' ') != std::string_view::npos) {
            return false;
        }
        // The word must be longer than the phrase and start or end with it. emailaddr starts with
        // email and siteurl ends with url, but a phrase in the middle of a word does not count.
        for (const std::string_view word : m_words) {
            if (word.size() > phrase.size() &&
                (word.compare(0, phrase.size(), phrase) == 0 ||
                 word.compare(word.size() - phrase.size(), phrase.size(), phrase) == 0)) {
                return true;
            }
        }
        return false;
    }

private:
    std::string m_padded;
    std::vector<std::string_view> m_words;
};

// The text is not folded here; every caller passes text already folded by FoldForRules.
bool HasPhrase(std::string_view folded, std::string_view phrase, bool compound) {
    return Words(folded).Has(phrase, compound);
}

// What a field is for, with the words that say so in the languages the
// import knows (folded as FoldForRules folds them). Tried in this order: the
// first that matches a text decides for that text, so the narrower meanings
// come first ("site title" is a title, "site" alone an address).
struct Rule {
    // An empty placeholder with never false means the field is recognised but left empty; the
    // guess then carries no placeholder.
    const char* placeholder; // empty: a field to leave alone
    // This is multiplied by the source's weight in GuessFieldByRules, and is below 1.0 for loose
    // words such as site or name.
    double strength;
    bool never;  // a field never to fill (a captcha)
    std::initializer_list<const char*> phrases;
};

// FindRule returns the first rule with any matching phrase. So "email address" is an email,
// because the email rule precedes the bare address rule, and "site title" is a title before site
// alone can make it an address.
const Rule kRules[] = {
    {"", 1.0, true,
     {"captcha", "recaptcha", "hcaptcha", "security code", "verification code", "verify code", "antispam", "anti spam",
      "spam check", "human check", "are you human", "code de securite", "code de verification", "code anti spam",
      "sicherheitscode", "spamschutz", "prufcode", "codigo de seguridad", "codigo de verificacion", "codice di sicurezza",
      "codice di verifica", "security number", "security image", "beveiligingscode", "controlecode", "codigo de seguranca", "codigo de verificacao",
      "kod zabezpieczajacy", "kod weryfikacyjny", "kod z obrazka", "what is", "how much is", "combien font",
      "wie viel ist", "cuanto es", "quanto fa", "защитный код", "код безопасности", "проверочный код",
      "код с картинки", "введите код", "антиспам", "капча"}},
    // Where the site links back to the directory: the profile has no such address.
    {"", 1.0, false,
     {"reciprocal", "recip", "recpr", "backlink", "back link", "link back", "linkback", "return link", "lien retour",
      "reciproque", "lien de retour", "ruecklink", "rucklink", "gegenlink", "enlace reciproco", "enlace de retorno",
      "link reciproco", "link di ritorno", "wederkerige link", "tegenlink", "link zwrotny", "link de retorno",
      "обратная ссылка", "обратной ссылки", "обратную ссылку", "ответная ссылка", "ответной ссылки"}},
    // Words that name something other than the site itself: a feed, a
    // picture, a profile on a social network, a second or custom link.
    {"", 1.0, false,
     {"rss", "atom", "feed", "flux", "flux rss", "logo", "logotype", "image", "img", "banner", "banniere", "icon",
      "icone", "favicon", "avatar", "thumbnail", "bild", "imagen", "immagine", "afbeelding", "imagem", "obrazek",
      "grafik", "video", "facebook", "twitter", "youtube", "instagram", "linkedin", "pinterest", "tiktok", "myspace",
      "google plus", "social", "social network", "reseau social", "soziales netzwerk", "red social", "social media",
      "custom url", "custom field", "custom link", "custom title", "custom anchor", "lien personnalise", "url personnalisee",
      "benutzerdefinierte url", "url personalizada", "url personalizzato", "second link", "second url",
      "deep link", "deeplink", "deep links", "additional url", "additional link", "other url", "vk", "vkontakte",
      "вконтакте", "одноклассники", "логотип", "баннер", "картинка", "изображение", "иконка", "видео", "фид",
      "rss лента", "соцсети", "социальные сети"}},
    {"#email#", 1.0, false,
     {"email", "e mail", "mail", "courriel", "adresse electronique", "correo", "correo electronico",
      "posta elettronica", "emailadres", "e mailadres", "endereco de email", "adres email", "adres e mail", "почта",
      "электронная почта", "эл почта", "емейл", "емайл", "мейл"}},
    {"#keywords#", 1.0, false,
     {"keywords", "keyword", "meta keywords", "tags", "mots cles", "mot cle", "motscles", "schlusselworter",
      "schlusselwort", "stichworter", "schlagworter", "suchbegriffe", "palabras clave", "parole chiave", "trefwoorden",
      "zoekwoorden", "palavras chave", "slowa kluczowe", "ключевые слова", "ключевики", "теги", "метки"}},
    {"#desc#", 1.0, false,
     {"description", "desc", "descr", "descriptif", "summary", "beschreibung", "kurzbeschreibung", "descripcion",
      "descrizione", "beschrijving", "omschrijving", "descricao", "opis", "resume", "about your site", "about the site",
      "описание", "описание сайта", "краткое описание", "полное описание"}},
    // What a profile does not hold: left empty (a profile's custom fields
    // fill them once the user names them in the directory's items).
    {"", 1.0, false,
     {"phone", "telephone", "tel", "telefon", "telefono", "telefone", "telefoon", "mobile", "fax", "company",
      "societe", "entreprise", "firma", "empresa", "azienda", "bedrijf", "city", "ville", "stadt", "ciudad", "citta",
      "cidade", "miasto", "zip", "postal code", "code postal", "postleitzahl", "plz", "codigo postal", "postcode",
      "country", "pays", "pais", "paese", "kraj", "username", "user name", "login", "nickname", "pseudo",
      "password", "mot de passe", "passwort", "contrasena", "haslo", "coupon", "promo code", "street", "address line",
      "postal address", "mailing address", "state", "province", "provincia", "provincie", "region", "bundesland",
      "adresse postale", "rue", "anschrift", "postanschrift", "strasse", "calle", "direccion postal",
      "indirizzo postale", "straat", "woonplaats", "rua", "ulica", "wojewodztwo", "телефон", "факс", "город", "улица",
      "индекс", "почтовый индекс", "почтовый адрес", "страна", "область", "регион", "компания", "организация",
      "логин", "пароль", "ник", "alias", "slug", "nome alternativo", "friendly url", "seo url", "url alias",
      "permalink"}},
    {"#subcat#", 1.0, false,
     {"subcategory", "sub category", "subcat", "sous categorie", "unterkategorie", "subcategoria", "sottocategoria",
      "subcategorie", "podkategoria", "подкатегория", "подраздел", "подрубрика"}},
    {"#cat#", 1.0, false,
     {"category", "cat", "categorie", "kategorie", "categoria", "kategoria", "rubrique", "rubrik", "категория",
      "раздел", "рубрика"}},
    {"#title#", 1.0, false,
     {"title", "site title", "site name", "sitename", "website name", "website title", "link title", "link name",
      "name of site", "name of your site", "anchor", "anchor text", "titre", "nom du site", "nom de votre site",
      "titel", "seitentitel", "name der website", "name der seite", "name ihrer website", "titulo",
      "nombre del sitio", "nombre de su sitio", "nombre de la web", "titolo", "nome del sito", "naam van de site",
      "naam van uw site", "sitenaam", "nome do site", "tytul", "nazwa strony", "nazwa witryny", "название",
      "название сайта", "заголовок", "имя сайта", "наименование", "анкор", "текст ссылки", "listing name",
      "listing title", "nome inserzione", "titolo inserzione", "nom de la fiche", "name des eintrags",
      "nombre del anuncio"}},
    {"#fname# #lname#", 1.0, false, {"imie i nazwisko", "nome e cognome", "vor und nachname", "nom et prenom",
                                      "prenom et nom", "first and last name", "full name", "nome completo",
                                      "nombre completo", "nom complet", "volledige naam", "фио", "имя и фамилия",
                                      "ваше имя", "контактное лицо", "submitter name", "submitter", "submitted by"}},
    {"#fname#", 1.0, false,
     {"first name", "firstname", "fname", "given name", "forename", "prenom", "vorname", "nombre de pila",
      "primeiro nome", "voornaam", "imie", "имя"}},
    {"#lname#", 1.0, false,
     {"last name", "lastname", "lname", "surname", "family name", "nom de famille", "nachname", "familienname",
      "apellido", "apellidos", "cognome", "sobrenome", "apelido", "achternaam", "nazwisko", "фамилия"}},
    {"#url#", 1.0, false,
     {"url", "uri", "website", "web site", "homepage", "home page", "site address", "web address", "www",
      "address of your site", "address of the site", "adresse du site", "adresse de votre site", "adresse web",
      "site web", "site internet", "webseite", "webadresse", "internetadresse", "sitio web", "pagina web",
      "direccion web", "direccion del sitio", "sito web", "indirizzo web", "indirizzo del sito", "adres strony",
      "strona www", "adres www", "endereco do site", "endereco web", "адрес сайта", "адрес ссылки", "веб сайт",
      "вебсайт", "link address", "url address", "internet address", "adresse du lien", "adresse internet",
      "internetseite", "direccion de internet", "indirizzo internet", "endereco da internet", "адрес в интернете"}},
    // An address alone, in any language, is where the owner lives.
    {"", 1.0, false, {"address", "adresse", "direccion", "indirizzo", "adres", "endereco", "adresa", "адрес"}},
    {"#url#", 0.75, false,
     {"site", "link", "lien", "sitio", "enlace", "sito", "collegamento", "strona", "pagina", "odnosnik", "сайт",
      "ссылка"}},
    {"#fname# #lname#", 0.8, false,
     {"your name", "name", "contact name", "contact", "author", "owner", "webmaster", "votre nom", "nom", "auteur",
      "ihr name", "ihren namen", "tu nombre", "su nombre", "nombre", "autor", "il tuo nome", "nome", "autore",
      "naam", "uw naam", "je naam", "seu nome", "imie nazwisko", "nazwa", "автор", "владелец", "вебмастер"}},
};

// Words the import never reads as a site's title or address, whatever else
// a text holds: a field for a user name or a login is not the profile's.
struct Match {
    const Rule* rule = nullptr;
    std::string phrase;
};

// Empty text never matches, so a missing label or id adds no reading.
Match FindRule(std::string_view folded, bool compound) {
    if (folded.empty()) {
        return {};
    }
    const Words words(folded);
    // Rules are tried in order, and within a rule the phrases in order; the phrase returned is the
    // first matching one in that rule, not the longest.
    for (const Rule& rule : kRules) {
        for (const char* phrase : rule.phrases) {
            if (words.Has(phrase, compound)) {
                return Match{&rule, phrase};
            }
        }
    }
    return {};
}

// One of the field's texts and how much it is trusted.
struct Source {
    // Names the source in the guess's basis, as in label "Website".
    const char* what;
    // Points at the field's own string, or is null for the text before the field when the field
    // has a label.
    const std::string* text;
    // How much a match in this text is trusted, before the rule's strength is applied.
    double weight;
    bool compound; // names run words together
};

} // namespace

// Example: siteURL_Name becomes "site url name". The capital U after t starts a word, R after U
// does not, and the underscore becomes a space. Spaces are only added after a non-space, and
// trailing ones are cut at the end.
std::string FoldForRules(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    // previous starts as a space, so a leading capital does not start an empty word.
    char previous = ' ';
    const auto put = [&](char c) {
        if (c == ' ') {
            if (!folded.empty() && folded.back() != ' ') {
                folded += ' ';
            }
        } else {
            folded += c;
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            const char ascii = static_cast<char>(c);
            if (IsAsciiAlnum(ascii)) {
                // camelCase: a capital after a small letter starts a word.
                if (ascii >= 'A' && ascii <= 'Z' && previous >= 'a' && previous <= 'z') {
                    put(' ');
                }
                put(static_cast<char>(std::tolower(c)));
            } else {
                put(' ');
            }
            previous = ascii;
            continue;
        }
        if ((c == 0xC3 || c == 0xC4 || c == 0xC5) && i + 1 < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0xBF) {
                // Covers two-byte UTF-8 from C3 80 (U+00C0) to C5 BF (U+017F). The index is the
                // code point minus 0xC0, so C3 80 gives 0 and C4 80 gives 0x40.
                const std::size_t at = (c == 0xC3 ? 0x00 : c == 0xC4 ? 0x40 : 0x80) + (next - 0x80);
                // An index past the table's end falls through, and the bytes are then kept as they
                // are by the last step.
                if (at < kLatinFolds.size()) {
                    put(kLatinFolds[at]);
                    previous = 'a';
                    ++i;
                    continue;
                }
            }
        }
        // The byte after C2 is not checked; the pair becomes one word break.
        if (c == 0xC2 && i + 1 < text.size()) {
            // U+0080 to U+00BF: no-break space, guillemets and other signs.
            put(' ');
            previous = ' ';
            ++i;
            continue;
        }
        // Masking the second byte with 0xFE accepts 80 and 81, so E2 80 xx to E2 81 xx (U+2000 to
        // U+207F) become a break, and all three bytes are consumed.
        if (c == 0xE2 && i + 2 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xFE) == 0x80) {
            // U+2000 to U+207F: dashes, quotation marks, ellipses, spaces.
            put(' ');
            previous = ' ';
            i += 2;
            continue;
        }
        if ((c == 0xD0 || c == 0xD1) && i + 1 < text.size()) {
            // Cyrillic in lower case, with ё as е.
            const unsigned char next = static_cast<unsigned char>(text[i + 1]);
            unsigned char lead = c;
            unsigned char trail = next;
            // Capitals move to the lower-case range: D0 90 becomes D0 B0 and D0 A0 becomes D1 80.
            // D0 81 becomes D1 91, which the next step turns into D0 B5, so Ё and ё both fold to
            // е.
            if (c == 0xD0 && next >= 0x90 && next <= 0x9F) { // А to П
                trail = static_cast<unsigned char>(next + 0x20);
            } else if (c == 0xD0 && next >= 0xA0 && next <= 0xAF) { // Р to Я
                lead = 0xD1;
                trail = static_cast<unsigned char>(next - 0x20);
            } else if (c == 0xD0 && next >= 0x80 && next <= 0x8F) { // Ѐ to Џ
                lead = 0xD1;
                trail = static_cast<unsigned char>(next + 0x10);
            }
            if (lead == 0xD1 && trail == 0x91) { // ё
                lead = 0xD0;
                trail = 0xB5;
            }
            // Every other D0 or D1 pair is written as it came.
            folded += static_cast<char>(lead);
            folded += static_cast<char>(trail);
            previous = 'a';
            ++i;
            continue;
        }
        // Other letters are kept as their bytes: a word in another script
        // stays one word.
        folded += static_cast<char>(c);
        // Setting previous to a lets a following ASCII capital start a new word, as it would after
        // any letter.
        previous = 'a';
    }
    // Only the end needs trimming, because put never writes a space into an empty result.
    while (!folded.empty() && folded.back() == ' ') {
        folded.pop_back();
    }
    return folded;
}

// A field ruled out here gets a neverFilled guess from GuessFieldByRules and is not counted as
// fillable by CountForm.
bool IsNeverFilled(const FormField& field) {
    // A control without a name is not sent with the form; one the user
    // cannot type into or see is not the user's to fill.
    if (field.name.empty() || field.readOnly || field.hiddenSelf) {
        return true;
    }
    // Choices and buttons are never typed into, so a select is never filled by the rules.
    if (field.tag == "select" || field.tag == "button") {
        return true;
    }
    // For input, a type in the list rules the field out, and any other type stays fillable. Every
    // tag besides input and textarea is ruled out.
    if (field.tag == "input") {
        static const char* const kNever[] = {"hidden", "password", "file",  "checkbox", "radio",
                                             "submit", "button",   "image", "reset",    "search"};
        if (std::any_of(std::begin(kNever), std::end(kNever), [&](const char* type) { return field.type == type; })) {
            return true;
        }
    } else if (field.tag != "textarea") {
        return true;
    }
    // All six texts are read with compound matching, so a name such as mycaptcha, ending in
    // captcha, rules the field out. The captcha rule is the only one with never set and it comes
    // first, so no other reading of the same text can hide it.
    for (const std::string* text :
         {&field.name, &field.id, &field.label, &field.placeholder, &field.ariaLabel, &field.title}) {
        const Match match = FindRule(FoldForRules(*text), true);
        if (match.rule != nullptr && match.rule->never) {
            return true;
        }
    }
    return false;
}

namespace {

// A category field the import leaves alone: one that holds the category's
// number ("CATEGORY_ID", "catid", "id_cat") or asks for a new category.
bool IsCategoryToLeave(const FormField& field) {
    // Name and id are searched for id as a whole word: CATEGORY_ID folds to "category id" and
    // id_cat to "id cat".
    for (const std::string* key : {&field.name, &field.id}) {
        const std::string folded = FoldForRules(*key);
        const Words words(folded);
        if (words.Has("id", false) || words.Has("ids", false)) {
            return true;
        }
        // Otherwise a word that starts with cat and ends with id counts, as catid does; the size
        // check needs more than the two letters id.
        for (const std::string_view word : words.All()) {
            if (word.size() > 2 && word.compare(word.size() - 2, 2, "id") == 0 &&
                (word.rfind("cat", 0) == 0 || word.rfind("categ", 0) == 0)) {
                return true; // "catid", "categoryid"
            }
        }
    }
    static const char* const kNew[] = {
        "new", "suggest", "suggested", "propose", "proposal", "other", "nouvelle", "nouveau", "proposer", "proposition",
        "suggerer", "autre", "neue", "neu", "vorschlagen", "vorschlag", "andere", "nueva", "nuevo", "sugerir",
        "proponer", "otra", "nuova", "nuovo", "suggerisci", "proponi", "altra", "nieuwe", "voorstellen",
        "nova", "novo", "sugira", "outra", "nowa", "nowy", "zaproponuj", "inna", "новая", "новую", "предложить",
        "предложите", "другая"};
    // The words for a new category are looked for in every text, the text before the field
    // included. Compound matching applies only in name and id, where newcat starts with new.
    for (const std::string* text : {&field.name, &field.id, &field.label, &field.placeholder, &field.ariaLabel,
                                    &field.title, &field.nearby}) {
        const std::string folded = FoldForRules(*text);
        const Words words(folded);
        for (const char* word : kNew) {
            if (words.Has(word, text == &field.name || text == &field.id)) {
                return true;
            }
        }
    }
    return false;
}

// Words that alone name a person or a thing: a form without a title field
// may mean its site by them.
bool IsBareName(std::string_view folded) {
    // The whole folded text must be one of these words, so "your name" or "site name" is not a
    // bare name.
    static const char* const kBare[] = {"name", "nom", "nombre", "nome", "naam", "nazwa", "имя", "название"};
    return std::any_of(std::begin(kBare), std::end(kBare), [&](const char* word) { return folded == word; });
}

} // namespace

// When no rule matches, the guess has no placeholder, except for a textarea.
FieldGuess GuessFieldByRules(const FormField& field) {
    FieldGuess guess;
    if (IsNeverFilled(field)) {
        guess.neverFilled = true;
        guess.basis = "never filled";
        return guess;
    }
    // A declared url or email type outranks every text at 0.95, above the highest label reading of
    // 0.9.
    if (field.tag == "input" && field.type == "url") {
        return FieldGuess{"#url#", 0.95, "type url", false};
    }
    if (field.tag == "input" && field.type == "email") {
        return FieldGuess{"#email#", 0.95, "type email", false};
    }
    // The field's own label decides; the text before it stands in for a
    // label only when it has none (table layouts), and then says more than
    // a bare name attribute.
    const bool labelled = !field.label.empty() || !field.ariaLabel.empty();
    const Source sources[] = {
        {"label", &field.label, 0.9, false},
        {"aria-label", &field.ariaLabel, 0.88, false},
        {"name", &field.name, 0.85, true},
        {"id", &field.id, 0.8, true},
        {"placeholder", &field.placeholder, 0.75, false},
        {"title", &field.title, 0.7, false},
        {"text before it", labelled ? nullptr : &field.nearby, 0.8, false},
    };
    // best, bestMatch and bestScore describe the reading kept; bestIsLabel locks it once a label
    // source has matched.
    const Source* best = nullptr;
    Match bestMatch;
    double bestScore = 0;
    bool bestIsLabel = false;
    struct Reading {
        const Rule* rule;
        double score;
    };
    // Every matching reading, kept or not, is remembered so that disagreement can lower the
    // confidence below.
    std::vector<Reading> readings;
    for (const Source& source : sources) {
        if (source.text == nullptr) {
            continue;
        }
        const Match match = FindRule(FoldForRules(*source.text), source.compound);
        if (match.rule == nullptr) {
            continue;
        }
        const double score = source.weight * match.rule->strength;
        readings.push_back(Reading{match.rule, score});
        // The two label sources are the first two entries of sources, told apart by address.
        const bool isLabel = &source == &sources[0] || &source == &sources[1];
        // After a label source has matched, later texts are only recorded. If label did not match
        // but aria-label does, aria-label is kept, since only label comes before it.
        if (bestIsLabel) {
            continue; // a label that says something outweighs every other text
        }
        // Among the other sources the higher score wins; on a tie the earlier source stays, since
        // the score must be strictly greater.
        if (isLabel || score > bestScore) {
            best = &source;
            bestMatch = match;
            bestScore = score;
            bestIsLabel = isLabel;
        }
    }
    // No text matched any rule. A textarea is still taken as a description at low confidence, and
    // anything else gets the empty guess.
    if (best == nullptr) {
        if (field.tag == "textarea") {
            return FieldGuess{"#desc#", 0.45, "a text area that says nothing else", false, true};
        }
        return guess;
    }
    // doubt is 0.4 times the strongest reading that names another placeholder, and a
    // blank-placeholder rule counts as another. Example: label "Your site" gives #url# at 0.9 ×
    // 0.75 = 0.675 and name title gives #title# at 0.85, so doubt is 0.34 and confidence 0.335.
    double doubt = 0;
    for (const Reading& reading : readings) {
        if (std::string(reading.rule->placeholder) != bestMatch.rule->placeholder) {
            doubt = std::max(doubt, reading.score * 0.4);
        }
    }
    guess.placeholder = bestMatch.rule->placeholder;
    // Clamped so that the confidence is never negative.
    guess.confidence = std::max(0.0, bestScore - doubt);
    guess.basis = std::string(best->what) + " \"" + *best->text + "\"";
    // bareName marks a person-name guess read from a text that is only name or one of its
    // translations. For example, name="name" gives 0.85 × 0.8 = 0.68 with bareName set.
    guess.bareName = guess.placeholder == "#fname# #lname#" && IsBareName(FoldForRules(*best->text));
    // A category number or a request for a new category cancels the guess entirely, with
    // confidence 0.
    if ((guess.placeholder == "#cat#" || guess.placeholder == "#subcat#") && IsCategoryToLeave(field)) {
        return FieldGuess{"", 0, "a category's number or a new category", false};
    }
    // A long text in a one-line box is unlikely: a description wants a text area.
    if (guess.placeholder == "#desc#" && field.tag == "input") {
        guess.confidence *= 0.9;
    }
    return guess;
}

namespace {

// Words are matched whole, so q and s count only as the entire word, as in name="q", and search
// inside searchbox does not count.
bool SaysSearch(std::string_view text) {
    const std::string folded = FoldForRules(text);
    for (const char* word : {"search", "recherche", "rechercher", "suche", "suchen", "buscar", "busqueda", "cerca",
                             "ricerca", "zoeken", "zoek", "pesquisa", "pesquisar", "buscar", "szukaj", "wyszukaj", "поиск", "найти", "искать",
                             "q", "query", "s"}) {
        if (HasPhrase(folded, word, false)) {
            return true;
        }
    }
    return false;
}

struct FormCount {
    std::size_t text = 0;    // fields the import could fill
    std::size_t url = 0;     // mapped to the address
    std::size_t titleOrDesc = 0;
    // Fillable fields that got any placeholder, the url, title and description ones included.
    std::size_t mapped = 0;
    // Set by any input of type password in the form.
    bool password = false;
    // Set by any input of type search in the form.
    bool search = false;
};

// Each field is guessed by GuessFieldByRules; the counts feed Classify and ChooseSubmissionForm.
FormCount CountForm(const PageForm& form) {
    FormCount count;
    for (const FormField& field : form.fields) {
        // password and search are noted before the never-filled check, which rules both types out
        // of the counts.
        if (field.tag == "input" && field.type == "password") {
            count.password = true;
        }
        if (field.tag == "input" && field.type == "search") {
            count.search = true;
        }
        const FieldGuess guess = GuessFieldByRules(field);
        if (guess.neverFilled) {
            continue;
        }
        // A field whose reading has a blank placeholder, such as a phone field, counts as fillable
        // but not as mapped.
        ++count.text;
        if (guess.placeholder.empty()) {
            continue;
        }
        ++count.mapped;
        if (guess.placeholder == "#url#") {
            ++count.url;
        } else if (guess.placeholder == "#title#" || guess.placeholder == "#desc#") {
            ++count.titleOrDesc;
        }
    }
    return count;
}

FormKind Classify(const PageForm& form, const FormCount& count) {
    // A password field makes the form a login form whatever else it holds, before the search and
    // submission tests.
    if (count.password) {
        return FormKind::Login;
    }
    // A search box: the role, a search field, or one text field with an
    // action or name that says search.
    if (form.role == "search" || count.search ||
        (count.text <= 1 && (SaysSearch(form.action) || SaysSearch(form.id) || SaysSearch(form.name) ||
                             SaysSearch(form.cssClass) ||
                             std::any_of(form.fields.begin(), form.fields.end(),
                                         [](const FormField& f) { return SaysSearch(f.name); })))) {
        // Words in the action, id, name, class or a field's name make a search form only when at
        // most one field is fillable; the role or a search field decides regardless.
        return FormKind::Search;
    }
    // A submission form needs a field mapped to the address and one mapped to a title or
    // description, so a form with only a url field is Other.
    if (count.url > 0 && count.titleOrDesc > 0) {
        return FormKind::Submission;
    }
    return FormKind::Other;
}

} // namespace

FormKind ClassifyForm(const PageForm& form) {
    return Classify(form, CountForm(form));
}

// Example: submission forms with 3 and 5 mapped fields give the index of the second, and ties keep
// the earlier form. The result is empty when no form classifies as a submission form.
std::optional<std::size_t> ChooseSubmissionForm(const PageSummary& page) {
    std::optional<std::size_t> chosen;
    std::size_t chosenMapped = 0;
    for (std::size_t i = 0; i < page.forms.size(); ++i) {
        const FormCount count = CountForm(page.forms[i]);
        if (Classify(page.forms[i], count) != FormKind::Submission) {
            continue;
        }
        const std::size_t mapped = count.mapped;
        if (!chosen || mapped > chosenMapped) {
            chosen = i;
            chosenMapped = mapped;
        }
    }
    return chosen;
}

// Scores run from 0 to 11. At most one phrase (6), one text word (3) and one address word (2, or 1
// for add alone) are counted, and each list stops at its first hit.
int SubmissionLinkScore(const PageLink& link) {
    // Phrases of a link's text, strongest first, and words of its address.
    static const char* const kTextPhrases[] = {
        "submit your site", "submit a site", "submit site", "submit your link", "submit link", "submit url",
        "add your site", "add a site", "add site", "add url", "add your link", "add link", "add a link",
        "suggest a site", "suggest site", "suggest a link", "suggest link", "list your site",
        "ajouter un site", "ajouter votre site", "ajouter un lien", "proposer un site", "proposer votre site",
        "soumettre un site", "soumettre votre site", "inscrire votre site", "inscrire un site", "referencer votre site",
        "seite eintragen", "webseite eintragen", "website eintragen", "link eintragen", "eintrag hinzufugen",
        "seite anmelden", "webseite anmelden", "link hinzufugen", "seite vorschlagen", "website vorschlagen",
        "anadir sitio", "anadir un sitio", "anadir web", "agregar sitio", "agregar un sitio", "enviar sitio",
        "sugerir sitio", "sugerir un sitio", "proponer sitio", "aggiungi sito", "aggiungi il tuo sito",
        "aggiungi un sito", "segnala sito", "segnala un sito", "suggerisci un sito", "inserisci sito",
        "site aanmelden", "website aanmelden", "link aanmelden", "site toevoegen", "link toevoegen",
        "adicionar site", "adicionar seu site", "sugerir site", "enviar site", "cadastrar site", "cadastre seu site",
        "dodaj strone", "dodaj witryne", "dodaj link", "zglos strone", "zaproponuj strone", "dodaj wpis",
        "добавить сайт", "добавить ссылку", "добавить в каталог", "разместить сайт", "добавление сайта",
    };
    static const char* const kTextWords[] = {
        "submit", "suggest", "ajouter", "soumettre", "proposer", "inscrire", "eintragen", "anmelden", "vorschlagen",
        "anadir", "agregar", "sugerir", "proponer", "aggiungi", "segnala", "suggerisci", "aanmelden", "toevoegen",
        "adicionar", "cadastrar", "dodaj", "zglos", "zaproponuj", "добавить", "разместить",
    };
    static const char* const kAddressWords[] = {
        "submit", "addurl", "add url", "add site", "addsite", "add link", "addlink", "suggest", "ajouter", "soumettre",
        "proposer", "eintragen", "anmelden", "anadir", "agregar", "aggiungi", "segnala", "aanmelden", "toevoegen",
        "adicionar", "cadastrar", "dodaj", "add",
    };
    const std::string text = FoldForRules(link.text);
    const std::string lowerHref = AsciiLower(link.href);
    // Script and mail links never lead to a page to fetch, so they score 0 whatever they say.
    if (lowerHref.rfind("javascript:", 0) == 0 || lowerHref.rfind("mailto:", 0) == 0) {
        return 0;
    }
    // The address's path and query only: the host says nothing.
    std::string_view where = lowerHref;
    // With a scheme, the host is cut off and the rest from the first slash is kept, so an address
    // with no path leaves nothing to read. A relative href is read whole.
    const std::size_t scheme = where.find("://");
    if (scheme != std::string_view::npos) {
        const std::size_t path = where.find('/', scheme + 3);
        where = path == std::string_view::npos ? std::string_view() : where.substr(path);
    }
    // Folded like text, so /add-url.php becomes "add url php" and the address words match it as
    // words.
    const std::string address = FoldForRules(where);
    int score = 0;
    for (const char* phrase : kTextPhrases) {
        if (HasPhrase(text, phrase, false)) {
            // Example: text "Submit your site" on /submit.php scores 6 for the phrase, 3 for
            // submit and 2 for the address, 11 in all.
            score += 6;
            break;
        }
    }
    for (const char* word : kTextWords) {
        if (HasPhrase(text, word, false)) {
            score += 3;
            break;
        }
    }
    for (const char* word : kAddressWords) {
        // Matched with compound matching, so a path word like suggestsite counts for suggest.
        if (HasPhrase(address, word, true)) {
            // add alone is the weakest sign, worth 1; it is last in the list, so it is reached
            // only after every other word missed.
            score += std::string_view(word) == "add" ? 1 : 2;
            break;
        }
    }
    return score;
}

} // namespace vantorel
