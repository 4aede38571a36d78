// The evidence of each submission through the real window and the demo site:
// a picture of the page as sent and one of its answer, private in the data
// folder's evidence/ folder, opened from the History window.

#include "E2eFixture.h"

#include "history/EvidenceWindow.h"
#include "history/HistoryWindow.h"
#include "report/ReportWindow.h"
#include "report/StatusWindow.h"
#include "support/GuiTestSupport.h"
#include "support/ProgramRun.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace vantorel::test {
namespace {

using demo::kPlainDirectory;
using demo::kRejectingDirectory;

std::vector<std::filesystem::path> Pictures(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> pictures;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".png") {
            pictures.push_back(it->path());
        }
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

unsigned Mode(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

bool HasName(const std::vector<std::filesystem::path>& pictures, const std::string& part) {
    return std::any_of(pictures.begin(), pictures.end(),
                       [&](const auto& p) { return p.filename().string().find(part) != std::string::npos; });
}

class EvidenceTest : public E2eTest {
protected:
    void TearDown() override {
        ::unsetenv("VANTOREL_EVIDENCE");
        E2eTest::TearDown();
    }

    // Submits the directory's form and waits for its answer to be checked.
    void Submit(const std::string& directory, const std::string& answer) {
        ChooseDirectory(directory);
        const int checks = FinishedCheckCount();
        SubmitAndWaitForAnswer(answer);
        m_clock.Advance(3001);
        ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == checks + 1; }));
    }

    std::filesystem::path Folder() const { return m_data / "evidence"; }
};

// A picture of the whole page in the view: the engine's own snapshot.
struct Snapshot {
    cairo_surface_t* surface = nullptr;
    ~Snapshot() {
        if (surface != nullptr) {
            cairo_surface_destroy(surface);
        }
    }
};

bool TakeSnapshot(WebKitWebView* view, Snapshot& snapshot) {
    bool done = false;
    struct Call {
        Snapshot* snapshot;
        bool* done;
    } call{&snapshot, &done};
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* call = static_cast<Call*>(data);
            call->snapshot->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            *call->done = true;
        },
        &call);
    return PumpUntil([&] { return done; }) && snapshot.surface != nullptr;
}

// How many pixels of the rectangle ("left top width height", a border of two
// pixels left out) differ clearly between a PNG file and a snapshot.
int DifferingPixels(GdkPixbuf* picture, cairo_surface_t* snapshot, const std::string& rectangle) {
    std::istringstream numbers(rectangle);
    int left = 0, top = 0, width = 0, height = 0;
    numbers >> left >> top >> width >> height;
    cairo_surface_flush(snapshot);
    const unsigned char* shot = cairo_image_surface_get_data(snapshot);
    const int shotStride = cairo_image_surface_get_stride(snapshot);
    const guchar* pixels = gdk_pixbuf_get_pixels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const int channels = gdk_pixbuf_get_n_channels(picture);
    int differing = 0;
    for (int y = top + 2; y < top + height - 2; ++y) {
        for (int x = left + 2; x < left + width - 2; ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            // Cairo's ARGB32 is one native-endian word: blue, green, red, alpha in memory here.
            const unsigned char* q = shot + y * shotStride + x * 4;
            if (std::abs(p[0] - q[2]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[0]) > 48) {
                ++differing;
            }
        }
    }
    return differing;
}

TEST_F(EvidenceTest, EachSubmissionLeavesBothPicturesWhichOpenFromTheHistoryWindow) {
    StartWindow();
    // Where the page draws a filled field and its heading, in the document's
    // pixels, while the user sees the form filled; then it is sent.
    ChooseDirectory(kPlainDirectory);
    ASSERT_FALSE(PageValue("url").empty());
    const auto rectangleOf = [&](const std::string& selector) {
        return RunPageScript("(() => { const r = document.querySelector('" + selector +
                             "').getBoundingClientRect(); return [r.left + scrollX, r.top + scrollY, r.width, "
                             "r.height].map(Math.round).join(' '); })()");
    };
    const std::string field = rectangleOf("#url");
    const std::string heading = rectangleOf("h1");
    const std::string formAddress = RunPageScript("location.href");
    {
        const int checks = FinishedCheckCount();
        SubmitAndWaitForAnswer("/answer/ok");
        m_clock.Advance(3001);
        ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == checks + 1; }));
    }
    ASSERT_TRUE(PumpUntil([&] { return Pictures(Folder()).size() == 2; })) << Pictures(Folder()).size();
    if (const char* keep = std::getenv("VANTOREL_TEST_KEEP_EVIDENCE")) {
        for (const auto& picture : Pictures(Folder())) {
            std::filesystem::copy_file(picture, std::filesystem::path(keep) / picture.filename());
        }
    }
    // The answer is not the success text: its pictures are kept all the same.
    Submit(kRejectingDirectory, "/answer/rejected");
    ASSERT_TRUE(PumpUntil([&] { return Pictures(Folder()).size() == 4; })) << Pictures(Folder()).size();

    const std::vector<std::filesystem::path> pictures = Pictures(Folder());
    EXPECT_EQ(Mode(Folder()), 0700u);
    for (const std::filesystem::path& picture : pictures) {
        EXPECT_EQ(ReadFileBytes(picture).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << picture;
        EXPECT_EQ(Mode(picture), 0600u) << picture;
        EXPECT_EQ(picture.filename().string().rfind("acme__", 0), 0u) << picture;
    }
    // The sent page's picture shows the filled form, not the answer that followed it.
    ASSERT_TRUE(HasName(pictures, "-submitted.png"));
    for (std::size_t i = 0; i + 1 < pictures.size(); i += 2) {
        EXPECT_NE(ReadFileBytes(pictures[i]), ReadFileBytes(pictures[i + 1])) << pictures[i];
    }
    EXPECT_TRUE(HasName(pictures, "-answer.png"));
    {
        // As a person compares them: the empty form, opened again, has the
        // picture's size; where the field is drawn they differ, the heading
        // is the same.
        const auto sent = std::find_if(pictures.begin(), pictures.end(), [](const std::filesystem::path& p) {
            const std::string name = p.filename().string();
            return name.find("Plain") != std::string::npos && name.find("-submitted.png") != std::string::npos;
        });
        ASSERT_NE(sent, pictures.end());
        GdkPixbuf* picture = gdk_pixbuf_new_from_file(sent->c_str(), nullptr);
        ASSERT_NE(picture, nullptr);
        WebKitWebView* view = m_dialog->Parts().page.Browser().GetWebView();
        webkit_web_view_load_uri(view, formAddress.c_str());
        ASSERT_TRUE(WaitForAddress(formAddress));
        EXPECT_EQ(PageValue("url"), "") << "the form opened again is empty";
        Snapshot empty;
        ASSERT_TRUE(TakeSnapshot(view, empty));
        EXPECT_EQ(gdk_pixbuf_get_width(picture), cairo_image_surface_get_width(empty.surface));
        EXPECT_EQ(gdk_pixbuf_get_height(picture), cairo_image_surface_get_height(empty.surface));
        if (gdk_pixbuf_get_width(picture) == cairo_image_surface_get_width(empty.surface) &&
            gdk_pixbuf_get_height(picture) == cairo_image_surface_get_height(empty.surface)) {
            EXPECT_GT(DifferingPixels(picture, empty.surface, field), 20) << field;
            EXPECT_EQ(DifferingPixels(picture, empty.surface, heading), 0) << heading;
        }
        g_object_unref(picture);
    }
    // Nothing else is left in the folder: no file half written.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 4);
    EXPECT_TRUE(m_messages.Messages().empty());

    // The History window: a row's evidence from the keyboard.
    SendKey(*m_dialog, GDK_KEY_H, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_TRUE(PumpUntil([&] {
        return m_dialog->Parts().historyWindow.Window() && m_dialog->Parts().historyWindow.Window()->get_visible();
    }));
    HistoryWindow& window = *m_dialog->Parts().historyWindow.Window();
    ASSERT_TRUE(Activate(window));
    EXPECT_FALSE(window.EvidenceButton().get_sensitive());
    const std::vector<HistoryRow> rows = window.ShownRows();
    const auto plain = std::find_if(rows.begin(), rows.end(), [](const HistoryRow& row) {
        return row.directory == kPlainDirectory;
    });
    ASSERT_NE(plain, rows.end());
    window.View().get_selection()->select(Gtk::TreePath(std::to_string(plain - rows.begin())));
    EXPECT_TRUE(window.EvidenceButton().get_sensitive());
    SendKey(window, GDK_KEY_v, GDK_MOD1_MASK);
    ASSERT_TRUE(PumpUntil([&] {
        return m_dialog->Parts().historyWindow.Evidence() && m_dialog->Parts().historyWindow.Evidence()->get_visible();
    }));
    EvidenceWindow& evidence = *m_dialog->Parts().historyWindow.Evidence();
    ASSERT_TRUE(Activate(evidence));
    const std::vector<std::filesystem::path> shown = evidence.Pictures();
    ASSERT_EQ(shown.size(), 2u);
    for (const std::filesystem::path& picture : shown) {
        EXPECT_NE(picture.filename().string().find("Plain"), std::string::npos) << picture;
        EXPECT_EQ(picture.parent_path(), Folder());
    }
    SendKey(evidence, GDK_KEY_Escape);
    EXPECT_FALSE(evidence.get_visible());

    // The Status window: the selected directory's pictures for the current profile.
    SendKey(*m_dialog, GDK_KEY_S, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().report.Window() && m_dialog->Parts().report.Window()->get_visible(); }));
    StatusWindow& status = *m_dialog->Parts().report.Window();
    ASSERT_TRUE(Activate(status));
    EXPECT_FALSE(status.EvidenceButton().get_sensitive());
    const std::vector<std::vector<std::string>> cells = status.ShownCells();
    const auto rejecting = std::find_if(cells.begin(), cells.end(), [](const std::vector<std::string>& row) {
        return std::find(row.begin(), row.end(), kRejectingDirectory) != row.end();
    });
    ASSERT_NE(rejecting, cells.end());
    status.View().get_selection()->select(Gtk::TreePath(std::to_string(rejecting - cells.begin())));
    SendKey(status, GDK_KEY_v, GDK_MOD1_MASK);
    ASSERT_TRUE(PumpUntil([&] {
        return m_dialog->Parts().report.Evidence() && m_dialog->Parts().report.Evidence()->get_visible();
    }));
    ASSERT_EQ(m_dialog->Parts().report.Evidence()->Pictures().size(), 2u);
    for (const std::filesystem::path& picture : m_dialog->Parts().report.Evidence()->Pictures()) {
        EXPECT_NE(picture.filename().string().find("Rejecting"), std::string::npos) << picture;
    }

    // The report window: its check box puts the pictures in, inline.
    SendKey(*m_dialog, GDK_KEY_R, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().report.Report() && m_dialog->Parts().report.Report()->get_visible(); }));
    ReportWindow& report = *m_dialog->Parts().report.Report();
    ASSERT_TRUE(Activate(report));
    EXPECT_EQ(report.Html().find("data:image/png"), std::string::npos);
    SendKey(report, GDK_KEY_w, GDK_MOD1_MASK);
    // A button pressed from the keyboard is released a moment later.
    ASSERT_TRUE(PumpUntil([&] { return report.WithEvidence(); }));
    const std::string html = report.Html();
    std::size_t inline_pictures = 0;
    for (std::size_t at = html.find("<img src=\"data:image/png;base64,iVBORw0KGgo"); at != std::string::npos;
         at = html.find("<img src=\"data:image/png;base64,iVBORw0KGgo", at + 1)) {
        ++inline_pictures;
    }
    EXPECT_EQ(inline_pictures, 4u);
    EXPECT_EQ(html.find("src=\"http"), std::string::npos);
    EXPECT_EQ(html.find("<img src=\"http"), std::string::npos);
    EXPECT_EQ(html.find("url(http"), std::string::npos);

    // The command line writes the same file, apart from its date.
    std::string error;
    const TempDir work;
    const std::filesystem::path fromWindow = work / "window.html";
    ASSERT_TRUE(report.Save(fromWindow, error)) << error;
    const std::filesystem::path fromCommand = work / "command.html";
    const char* zone = std::getenv("TZ");
    const ProgramRun run = RunVantorel(
        m_data.Path(), {"--report", "--with-evidence", "--profile", "acme", "--output", fromCommand.string()},
        {{"TZ=" + std::string(zone != nullptr ? zone : ""), "ASAN_OPTIONS=detect_leaks=0"}, {}, 022});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::regex date("As of [0-9]{4}-[0-9]{2}-[0-9]{2}");
    EXPECT_EQ(std::regex_replace(ReadFileBytes(fromWindow), date, ""),
              std::regex_replace(ReadFileBytes(fromCommand), date, ""));
}

TEST_F(EvidenceTest, TurnedOffKeepsNoPictures) {
    ::setenv("VANTOREL_EVIDENCE", "off", 1);
    StartWindow();
    Submit(kPlainDirectory, "/answer/ok");
    EXPECT_FALSE(std::filesystem::exists(Folder()));
    // Turned on again, the next submission's two pictures are the only ones:
    // none of the first came late.
    ::setenv("VANTOREL_EVIDENCE", "on", 1);
    Submit(kRejectingDirectory, "/answer/rejected");
    ASSERT_TRUE(PumpUntil([&] { return Pictures(Folder()).size() == 2; }));
    for (const std::filesystem::path& picture : Pictures(Folder())) {
        EXPECT_NE(picture.filename().string().find("Rejecting"), std::string::npos) << picture;
    }
}

} // namespace
} // namespace vantorel::test
