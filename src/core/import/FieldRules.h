#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/PageForms.h"

namespace vantorel {

// Below this confidence a field's mapping is unsure and its directory needs review.
inline constexpr double kSureConfidence = 0.6;

// What the rules make of one field.
struct FieldGuess {
    std::string placeholder; // "#url#", "#fname# #lname#", ...; empty: not filled
    double confidence = 0;   // 0 to 1
    std::string basis;       // what decided, in words ("label \"Titre\"")
    bool neverFilled = false; // a kind of field the import never fills (hidden, password, captcha, ...)
    bool fallback = false;    // a text area taken as the description only because it says nothing else
    bool bareName = false;    // a person's name read from a word that alone may name the site ("Name", "Nom")
};

// The text in the form the rules compare: lower case, the accents of the
// Latin scripts taken off, camel case and punctuation turned into single
// spaces ("E-Mail-Adresse" and "eMailAdresse" both give "e mail adresse").
std::string FoldForRules(std::string_view text);

// Whether the import leaves the field alone whatever its texts say: one
// without a name (the form does not send it), read-only, disabled or hidden
// on the element itself, hidden, password, file, check box, radio, select,
// buttons, and captchas. A field inside a hidden container may be real.
bool IsNeverFilled(const FormField& field);

// Maps a field to a profile placeholder from its type (url, email), its
// label, aria-label, name, id, placeholder, title and, when it has no label,
// the nearest text before it, in English, French, German, Spanish, Italian,
// Dutch, Portuguese, Polish and Russian. A label that says something decides;
// the other texts have their weights, and texts that disagree lower the
// confidence. Words that name something else (a feed, a logo or banner, a
// social network, a custom or second link, a reciprocal link, a postal
// address) leave the field empty, as does a category field that holds the
// category's number or asks for a new one. A field asking for a person's
// whole name gets "#fname# #lname#". A text area that says nothing is taken
// as the description, with a low confidence.
FieldGuess GuessFieldByRules(const FormField& field);

// How a form looks to the import.
enum class FormKind {
    Submission, // a URL-like field and a title- or description-like one
    Search,     // a search box
    Login,      // a password field
    Other,
};
FormKind ClassifyForm(const PageForm& form);

// The form to submit a site with: the first Submission form with the most
// fields the rules map; none when the page has no such form.
std::optional<std::size_t> ChooseSubmissionForm(const PageSummary& page);

// How strongly a link's text and address say that it leads to a site's
// submission page ("Submit your site", "Ajouter un site", "Seite eintragen",
// /add-url.php ...); 0 when they do not.
int SubmissionLinkScore(const PageLink& link);

} // namespace vantorel
