/*
 * Builds the Help menu's command table: two entries navigate the browser to addresses from the
 * current settings, one shows the About dialog.
 */
#include "mainwindow/HelpCommands.h"

#include "mainwindow/CAboutDialog.h"
#include "platform/Settings.h"

namespace vantorel {

CommandTable HelpCommands::Commands() {
    return {
        {"_Help", "User Guide", "", false, [this] { m_browser.Navigate(Settings::Current().userGuideUrl); }},
        {"_Help", "Support", "", false, [this] { m_browser.Navigate(Settings::Current().supportUrl); }},
        {"_Help", "_About Vantorel", "", false,
         [this] {
             // run() blocks until the dialog closes, and the dialog is destroyed when the lambda
             // returns.
             CAboutDialog about(m_parent);
             about.run();
         }},
    };
}

} // namespace vantorel
