#pragma once

#include "platform/GLibPointers.h"

#include <cstdint>
#include <string>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkPixbuf GdkPixbuf;

namespace vantorel {

// The pixels of a page's snapshot that its picture shows: the top of the
// page, at most kEvidenceTallestPicture pixels of it, copied so that another
// thread may encode them. pageHeight is the whole page's. Null when the
// snapshot holds no pixels.
struct EvidencePixels {
    GObjectPtr<GdkPixbuf> pixels;
    int pageHeight = 0;
};
EvidencePixels TakeEvidencePixels(cairo_surface_t* snapshot);

// Encodes the pixels as a PNG file of at most limit bytes, made smaller until
// it fits, and carrying EvidencePictureNote as its text chunk
// kEvidenceNoteKeyword when it is not the whole page at its size. Runs on any
// thread (it is slow for a large page): the pixels are only read. False, with
// the reason in error, when no picture fits.
bool EncodeEvidencePicture(const EvidencePixels& page, std::uint64_t limit, std::string& png, std::string& error);

// The note a picture file carries, or empty.
std::string EvidencePictureNoteOf(GdkPixbuf* picture);

} // namespace vantorel
