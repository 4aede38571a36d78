/*
 * Copies the top of a page snapshot into its own pixbuf, then encodes it as a PNG that fits a byte
 * limit. While the PNG is too big, the whole pixbuf is scaled down and encoded again. A text note
 * records how the picture differs from the page, and EvidencePictureNoteOf reads that note back
 * from a loaded file. EncodeEvidencePicture only reads the pixels it is given.
 */
#include "history/EvidencePicture.h"

#include "history/Evidence.h"

#include <cairo.h>
#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// Attempts at a smaller picture before giving up; each aims below the limit,
// so one or two are enough for any page.
constexpr int kAttempts = 6;

// The note goes into the PNG as a text chunk only when it is not empty. On success the encoder's
// buffer is copied into png and freed when owned goes out of scope.
bool EncodePng(GdkPixbuf* pixels, const std::string& note, std::string& png, std::string& error) {
    const std::string key = std::string("tEXt::") + kEvidenceNoteKeyword;
    char* keys[] = {const_cast<char*>(key.c_str()), nullptr};
    char* values[] = {const_cast<char*>(note.c_str()), nullptr};
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* rawError = nullptr;
    const gboolean saved = gdk_pixbuf_save_to_bufferv(pixels, &buffer, &size, "png", note.empty() ? nullptr : keys,
                                                      note.empty() ? nullptr : values, &rawError);
    const GErrorPtr failure(rawError);
    const GMemoryPtr<gchar> owned(buffer);
    if (!saved) {
        error = std::string("The page's picture could not be made: ") +
                (failure ? failure->message : "the PNG encoder failed") + ".";
        return false;
    }
    png.assign(buffer, size);
    return true;
}

} // namespace

// Returns null pixels when the snapshot is missing, is not an image surface, or has no width or
// height. Otherwise it copies only the rows the picture keeps.
EvidencePixels TakeEvidencePixels(cairo_surface_t* snapshot) {
    EvidencePixels page;
    if (snapshot == nullptr || cairo_surface_get_type(snapshot) != CAIRO_SURFACE_TYPE_IMAGE) {
        return page;
    }
    const int width = cairo_image_surface_get_width(snapshot);
    page.pageHeight = cairo_image_surface_get_height(snapshot);
    // A page taller than kEvidenceTallestPicture keeps only that many rows from the top, while
    // pageHeight still holds the whole page's height for the note.
    const int shown = std::min(page.pageHeight, kEvidenceTallestPicture);
    if (width <= 0 || shown <= 0) {
        return page;
    }
    page.pixels.reset(gdk_pixbuf_get_from_surface(snapshot, 0, 0, width, shown));
    return page;
}

bool EncodeEvidencePicture(const EvidencePixels& page, std::uint64_t limit, std::string& png, std::string& error) {
    if (!page.pixels) {
        error = "The page had no picture to keep.";
        return false;
    }
    GdkPixbuf* const whole = page.pixels.get();
    const int width = gdk_pixbuf_get_width(whole);
    const int height = gdk_pixbuf_get_height(whole);
    GObjectPtr<GdkPixbuf> scaled;
    GdkPixbuf* current = whole;
    // Each attempt rescales from whole rather than from the last result, so blur never builds up.
    // Example: with a limit of 1,000,000 and a first PNG of 4,000,000 bytes, sqrt(0.25) × 0.9 =
    // 0.45, so a 1000-pixel width becomes 450.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string note = EvidencePictureNote(width, page.pageHeight, height, gdk_pixbuf_get_width(current),
                                                     gdk_pixbuf_get_height(current));
        if (!EncodePng(current, note, png, error)) {
            return false;
        }
        if (png.size() <= limit) {
            return true;
        }
        // The bytes go with the pixels: scale both sides by the square root
        // of what is over, and a little more.
        const double factor =
            std::sqrt(static_cast<double>(limit) / static_cast<double>(png.size())) * (attempt == 0 ? 0.9 : 0.7);
        // Neither side drops below one pixel, however small the factor gets.
        const int newWidth = std::max(1, static_cast<int>(gdk_pixbuf_get_width(current) * factor));
        const int newHeight = std::max(1, static_cast<int>(gdk_pixbuf_get_height(current) * factor));
        scaled.reset(gdk_pixbuf_scale_simple(whole, newWidth, newHeight, GDK_INTERP_BILINEAR));
        if (!scaled) {
            break;
        }
        current = scaled.get();
    }
    // Reached after kAttempts tries or a failed scale. png is emptied so no oversized bytes go
    // back to the caller.
    png.clear();
    error = "The page's picture does not fit the limit of " + std::to_string(limit) + " bytes for one picture.";
    return false;
}

// Returns empty for a null picture or when the file has no such text chunk.
std::string EvidencePictureNoteOf(GdkPixbuf* picture) {
    const std::string key = std::string("tEXt::") + kEvidenceNoteKeyword;
    const gchar* note = picture != nullptr ? gdk_pixbuf_get_option(picture, key.c_str()) : nullptr;
    return note != nullptr ? note : "";
}

} // namespace vantorel
