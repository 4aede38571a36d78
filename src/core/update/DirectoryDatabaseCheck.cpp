#include "update/DirectoryDatabaseCheck.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <limits>
#include <mutex>

namespace vantorel {

namespace {

void InitialiseLibxml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// The parse goes through libxml2's SAX2 handlers with everything that would
// build the tree replaced by these: the document's content is looked at and
// dropped. The handlers that keep the internal subset (entity declarations)
// stay, so a database that declares its own entities passes as it loads.
void IgnoreElementEnd(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void IgnoreText(void*, const xmlChar*, int) {}
void IgnoreComment(void*, const xmlChar*) {}
void IgnoreProcessingInstruction(void*, const xmlChar*, const xmlChar*) {}
void IgnoreReference(void*, const xmlChar*) {}
void IgnoreError(void*, xmlErrorPtr) {}

} // namespace

struct DirectoryDatabaseCheck::Parser {
    xmlParserCtxtPtr context = nullptr;
    bool rootSeen = false;
    bool rootIsDatabase = false;

    ~Parser() {
        if (context != nullptr) {
            // The SAX2 start handler made a document to hold the DTD; the
            // parser context does not free it.
            if (context->myDoc != nullptr) {
                xmlFreeDoc(context->myDoc);
                context->myDoc = nullptr;
            }
            xmlFreeParserCtxt(context);
        }
    }

    static void OnElementStart(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int,
                               const xmlChar**, int, int, const xmlChar**) {
        auto* self = static_cast<Parser*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
        if (!self->rootSeen) {
            self->rootSeen = true;
            self->rootIsDatabase =
                prefix == nullptr && uri == nullptr && xmlStrEqual(localName, reinterpret_cast<const xmlChar*>("r"));
        }
    }

    // A parser that has stopped reading never passes: when the bytes break
    // their encoding, libxml2 halts the push parser without marking the
    // document ill-formed, and the rest would go unchecked.
    bool Good() const {
        return context->wellFormed != 0 && context->disableSAX == 0 && (!rootSeen || rootIsDatabase);
    }
};

DirectoryDatabaseCheck::DirectoryDatabaseCheck() {
    InitialiseLibxml();
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    xmlSAXVersion(&handler, 2);
    handler.startElementNs = &Parser::OnElementStart;
    handler.endElementNs = IgnoreElementEnd;
    handler.characters = IgnoreText;
    handler.ignorableWhitespace = IgnoreText;
    handler.cdataBlock = IgnoreText;
    handler.comment = IgnoreComment;
    handler.processingInstruction = IgnoreProcessingInstruction;
    handler.reference = IgnoreReference;
    handler.serror = IgnoreError;
    handler.error = nullptr;
    handler.warning = nullptr;

    m_parser = std::make_unique<Parser>();
    // No user data: libxml2's own SAX2 handlers then get the parser context,
    // which is what they expect; ours find the Parser through _private.
    m_parser->context = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
    if (m_parser->context == nullptr) {
        m_failed = true;
        return;
    }
    m_parser->context->_private = m_parser.get();
    xmlCtxtUseOptions(m_parser->context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

DirectoryDatabaseCheck::~DirectoryDatabaseCheck() = default;

bool DirectoryDatabaseCheck::Feed(const char* data, std::size_t size) {
    while (!m_failed && size > 0) {
        const std::size_t piece = std::min<std::size_t>(size, std::numeric_limits<int>::max());
        xmlParseChunk(m_parser->context, data, static_cast<int>(piece), 0);
        m_failed = !m_parser->Good();
        data += piece;
        size -= piece;
    }
    return !m_failed;
}

bool DirectoryDatabaseCheck::Finish() {
    if (m_failed) {
        return false;
    }
    xmlParseChunk(m_parser->context, nullptr, 0, 1);
    m_failed = !m_parser->Good() || !m_parser->rootSeen;
    return !m_failed;
}

} // namespace vantorel
