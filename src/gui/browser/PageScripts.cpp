#include "browser/PageScripts.h"

#include <gio/gio.h>

#include "platform/GLibPointers.h"

namespace vantorel {

const char* const kPageScriptWorld = "vantorel";

namespace {

constexpr const char* kPageCommonResource = "/org/vantorel/Vantorel/scripts/page-common.js";
constexpr const char* kPageFillResource = "/org/vantorel/Vantorel/scripts/page-fill.js";
constexpr const char* kPageLearnResource = "/org/vantorel/Vantorel/scripts/page-learn.js";

std::string ScriptResource(const char* path) {
    const GBytesPtr bytes(g_resources_lookup_data(path, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    if (!bytes) {
        // A program linked without vantorel_resources: every call of the
        // script then ends with "the ... script gave no result".
        g_critical("the page script %s is missing from the program's resources", path);
        return std::string();
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return std::string(data, size);
}

// A page script: the shared helpers, then the script's own part.
std::string PageScript(const char* path) {
    const std::string common = ScriptResource(kPageCommonResource);
    const std::string own = ScriptResource(path);
    return common.empty() || own.empty() ? std::string() : common + "\n" + own;
}

} // namespace

// Written for a hostile page. This world has globals and prototypes of its own,
// which the page cannot touch, but it shares the elements, and some elements
// answer names: a form answers the names of its controls (<input
// name="addEventListener"> hides form.addEventListener) and the document answers
// the names of forms and images. So every DOM function that is applied to an
// element or the document is taken from its prototype and applied with call().
// The scripts are resources/scripts/page-common.js followed by page-fill.js
// or page-learn.js, compiled into the program.
const std::string& PageFillScript() {
    static const std::string script = PageScript(kPageFillResource);
    return script;
}

const std::string& PageLearnScript() {
    static const std::string script = PageScript(kPageLearnResource);
    return script;
}

} // namespace vantorel
