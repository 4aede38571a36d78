#include "automation/PageScripts.h"

#include <gio/gio.h>

#include "platform/GLibPointers.h"

namespace vantorel {

const char* const kPageScriptWorld = "vantorel";

namespace {

constexpr const char* kPageFillResource = "/org/vantorel/Vantorel/scripts/page-fill.js";

} // namespace

// Written for a hostile page. This world has globals and prototypes of its own,
// which the page cannot touch, but it shares the elements, and some elements
// answer names: a form answers the names of its controls (<input
// name="addEventListener"> hides form.addEventListener) and the document answers
// the names of forms and images. So every DOM function that is applied to an
// element or the document is taken from its prototype and applied with call().
// The script is resources/scripts/page-fill.js, compiled into the program.
const std::string& PageFillScript() {
    static const std::string script = [] {
        const GBytesPtr bytes(g_resources_lookup_data(kPageFillResource, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
        if (!bytes) {
            // A program linked without vantorel_resources: every fill then
            // ends with "the fill script gave no result".
            g_critical("the page fill script %s is missing from the program's resources", kPageFillResource);
            return std::string();
        }
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
        return std::string(data, size);
    }();
    return script;
}

} // namespace vantorel
