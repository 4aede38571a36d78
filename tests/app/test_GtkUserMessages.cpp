#include "widgets/GtkUserMessages.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

namespace vantorel::test {
namespace {

// What the box on the screen showed.
struct ShownBox {
    std::string text;
    std::string secondary;
    std::string title;
    bool markup = true;          // the primary text is read as markup
    bool secondaryMarkup = true; // the secondary text is
    Gtk::MessageType type = Gtk::MESSAGE_OTHER;
    Gtk::Window* parent = nullptr;
};

// A message, with or without a detail, is one modal box over the parent:
// the text as its primary text, the detail as its secondary text, the
// caption as its title and the icon as its type.
TEST(GtkUserMessages, TheTextTheDetailTheCaptionAndTheIconReachTheBox) {
    Gtk::Window parent;
    GtkUserMessages messages;
    messages.SetParent(&parent);
    std::vector<ShownBox> shown;
    DialogResponder responder([&shown](Gtk::Dialog& dialog) {
        auto* box = dynamic_cast<Gtk::MessageDialog*>(&dialog);
        ASSERT_NE(box, nullptr);
        shown.push_back({box->property_text().get_value(), box->property_secondary_text().get_value(),
                         box->get_title(), box->property_use_markup().get_value(),
                         box->property_secondary_use_markup().get_value(), box->property_message_type().get_value(),
                         box->get_transient_for()});
        dialog.response(Gtk::RESPONSE_OK);
    });
    messages.Show("Plain <b>text</b>", "Caption", MessageIcon::Warning);
    messages.ShowDetailed("No directory is due", "Every <i>directory</i> was sent less than 7 days ago.", "Check Listings",
                          MessageIcon::Information);
    messages.ShowDetailed("Without detail", "", "vantorel", MessageIcon::Error);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Plain <b>text</b>"); // never markup
    EXPECT_EQ(shown[0].secondary, "");
    EXPECT_EQ(shown[0].title, "Caption");
    EXPECT_EQ(shown[0].type, Gtk::MESSAGE_WARNING);
    EXPECT_EQ(shown[1].text, "No directory is due");
    EXPECT_EQ(shown[1].secondary, "Every <i>directory</i> was sent less than 7 days ago.");
    EXPECT_EQ(shown[1].title, "Check Listings");
    EXPECT_EQ(shown[1].type, Gtk::MESSAGE_INFO);
    EXPECT_EQ(shown[2].secondary, "");
    EXPECT_EQ(shown[2].type, Gtk::MESSAGE_ERROR);
    // The text property holds the same letters with markup on or off: what
    // tells is the box's own switch, for both texts.
    for (const ShownBox& box : shown) {
        EXPECT_FALSE(box.markup);
        EXPECT_FALSE(box.secondaryMarkup);
        EXPECT_EQ(box.parent, &parent);
    }
}

// Where messages have one text only, the detail follows it after a blank line.
TEST(GtkUserMessages, AMessageWithoutDetailsJoinsTheDetailToTheText) {
    struct OneText : UserMessages {
        std::vector<std::string> texts;
        void Show(const std::string& text, const std::string&, MessageIcon) override { texts.push_back(text); }
    } messages;
    messages.ShowDetailed("Text", "Detail", "Caption", MessageIcon::Error);
    messages.ShowDetailed("Alone", "", "Caption", MessageIcon::Error);
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Text\n\nDetail", "Alone"}));
}

} // namespace
} // namespace vantorel::test
