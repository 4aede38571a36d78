/*
 * Makes the evidence pictures of a profile into PNG thumbnails for the client report.
 * EvidenceThumbnails goes through the statuses in order and asks EvidenceFolder for each
 * directory's pictures. It keeps only those that Thumbnail could load, shrink and encode, each
 * tagged with its directory and file name.
 */
#include "report/EvidenceThumbnails.h"

#include "history/Evidence.h"
#include "platform/GLibPointers.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace vantorel {
namespace {

// The widest a thumbnail is, in pixels: a page of the report shows a few a row.
constexpr int kThumbnailWidth = 320;

// The picture's thumbnail as PNG bytes; empty when it cannot be read.
std::string Thumbnail(const std::filesystem::path& picture) {
    GError* rawError = nullptr;
    GObjectPtr<GdkPixbuf> image(gdk_pixbuf_new_from_file(picture.c_str(), &rawError));
    // The error is owned at once, so it is freed on every path; its message is not used.
    GErrorPtr error(rawError);
    if (!image) {
        return {};
    }
    const int width = gdk_pixbuf_get_width(image.get());
    if (width > kThumbnailWidth) {
        // The height keeps the aspect ratio in integer arithmetic, at least 1: 1280×720 becomes
        // 320×180, and 4000×5 gives 1600/4000 = 0, raised to 1.
        const int height = std::max(1, gdk_pixbuf_get_height(image.get()) * kThumbnailWidth / width);
        // A picture 320 pixels wide or narrower keeps its size; if scaling yields no image, the
        // picture is dropped.
        image.reset(gdk_pixbuf_scale_simple(image.get(), kThumbnailWidth, height, GDK_INTERP_BILINEAR));
        if (!image) {
            return {};
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    rawError = nullptr;
    if (!gdk_pixbuf_save_to_buffer(image.get(), &buffer, &size, "png", &rawError, nullptr)) {
        GErrorPtr saveError(rawError);
        return {};
    }
    // GLib's buffer is freed once its bytes have been copied into the returned string.
    GMemoryPtr<gchar> owned(buffer);
    return std::string(buffer, size);
}

} // namespace

std::vector<ClientReportInput::Picture> EvidenceThumbnails(const std::filesystem::path& evidenceFolder,
                                                           const std::string& profile,
                                                           const std::vector<DirectoryStatus>& statuses) {
    const EvidenceFolder folder(evidenceFolder);
    std::vector<ClientReportInput::Picture> pictures;
    for (const DirectoryStatus& status : statuses) {
        for (const std::filesystem::path& picture : folder.PicturesOf(profile, status.directory)) {
            std::string png = Thumbnail(picture);
            if (!png.empty()) {
                pictures.push_back({status.directory, picture.filename().string(), std::move(png)});
            }
        }
    }
    return pictures;
}

} // namespace vantorel
