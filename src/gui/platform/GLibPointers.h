#pragma once

// Owners for GLib's C handles, so that no code frees or unreferences one by
// hand. The deleters are defined out of line, so that a header can hold an
// owner of a forward-declared GLib or WebKit type without including GLib.

#include <memory>

typedef struct _GError GError;
typedef struct _GBytes GBytes;

namespace vantorel {

// g_object_unref for any GObject: WebKit's views, streams, script values.
struct GObjectUnref {
    void operator()(void* object) const;
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const;
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const;
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// g_free for memory GLib hands over: strings, byte buffers.
struct GFree {
    void operator()(void* memory) const;
};
template <typename T> using GMemoryPtr = std::unique_ptr<T, GFree>;

} // namespace vantorel
