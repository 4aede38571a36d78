/*
 * Each deleter forwards its pointer to the matching GLib free or unreference function.
 */
#include "platform/GLibPointers.h"

#include <glib-object.h>

namespace vantorel {

void GObjectUnref::operator()(void* object) const {
    g_object_unref(object);
}

void GErrorFree::operator()(GError* error) const {
    g_error_free(error);
}

void GBytesUnref::operator()(GBytes* bytes) const {
    g_bytes_unref(bytes);
}

void GFree::operator()(void* memory) const {
    g_free(memory);
}

} // namespace vantorel
