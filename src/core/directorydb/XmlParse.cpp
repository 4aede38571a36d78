#include "directorydb/XmlParse.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include <libxml/parser.h>
#include <libxml/globals.h>
#include <libxml/xmlerror.h>

namespace vantorel::xml {
namespace {

// XML_PARSE_NOENT is left out on purpose: with it libxml2 2.9 loads external
// entities and copies internal ones into every attribute that names them,
// without a bound on the total (one 1 MB entity named by 10,000 attributes
// takes minutes and gigabytes). The tree keeps the references instead, and
// the reader of the tree expands them under a budget of its own.
// NOBLANKS and COMPACT only save time and memory: the program reads no text
// content and never changes the tree.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;

struct ParserCtxtFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, ParserCtxtFree>;

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

// What the parser pulls its bytes from, counting them on the way.
struct Source {
    std::FILE* file = nullptr;
    std::string_view memory;
    std::size_t consumed = 0;
};

int ReadSource(void* context, char* buffer, int length) {
    auto* source = static_cast<Source*>(context);
    if (length <= 0) {
        return 0;
    }
    std::size_t wanted = static_cast<std::size_t>(length);
    std::size_t got = 0;
    if (source->file != nullptr) {
        got = std::fread(buffer, 1, wanted, source->file);
        if (got == 0 && std::ferror(source->file)) {
            return -1;
        }
    } else {
        got = std::min(wanted, source->memory.size() - source->consumed);
        // An empty view may have no data at all, which memcpy must not be given.
        if (got > 0) {
            std::memcpy(buffer, source->memory.data() + source->consumed, got);
        }
    }
    source->consumed += got;
    return static_cast<int>(got);
}

// Takes this thread's libxml2 error reports for the length of one parse, and
// gives the previous handler back afterwards. Nothing reaches stderr, and an
// allocation that fails anywhere in the library is noticed, also where
// libxml2 goes on to report it as a syntax error or not at all to the parser
// context.
class ErrorCollector {
public:
    ErrorCollector() : m_previous(xmlStructuredError), m_previousContext(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(this, Collect);
    }
    ~ErrorCollector() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    ErrorCollector(const ErrorCollector&) = delete;
    ErrorCollector& operator=(const ErrorCollector&) = delete;

    bool OutOfMemory() const { return m_outOfMemory; }
    // The first error, for the outcome of a document that did not parse.
    void CopyFirstError(ParseOutcome& outcome) const {
        outcome.error = m_firstError;
        outcome.errorLine = m_firstErrorLine;
        outcome.errorColumn = m_firstErrorColumn;
    }

private:
    // A template so that it fits libxml2 versions that pass the error const
    // and those that do not.
    template <typename Error> static void Collect(void* self, Error error) {
        auto* collector = static_cast<ErrorCollector*>(self);
        if (error != nullptr && error->code == XML_ERR_NO_MEMORY) {
            collector->m_outOfMemory = true;
        }
        if (error != nullptr && error->level >= XML_ERR_ERROR && !collector->m_haveError) {
            collector->m_haveError = true;
            collector->m_firstError = error->message != nullptr ? error->message : "";
            while (!collector->m_firstError.empty() && collector->m_firstError.back() == '\n') {
                collector->m_firstError.pop_back();
            }
            collector->m_firstErrorLine = error->line;
            collector->m_firstErrorColumn = error->int2; // libxml2 keeps the column there
        }
    }

    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
    bool m_outOfMemory = false;
    bool m_haveError = false;
    std::string m_firstError;
    int m_firstErrorLine = 0;
    int m_firstErrorColumn = 0;
};

// A document that is not well formed always leaves an error code behind; no
// document and no error code means the load call failed inside.
bool RanOutOfMemory(const xmlParserCtxt& ctxt, bool parsed, const ErrorCollector& errors) {
    return errors.OutOfMemory() || ctxt.errNo == XML_ERR_NO_MEMORY || (!parsed && ctxt.errNo == XML_ERR_OK);
}

// The parser context comes first, then the input: a missing file is an
// ordinary "not loaded", while a parser that cannot even be created is not.
ParseOutcome Parse(xmlParserCtxt& ctxt, Source& source, const char* url, const ErrorCollector& errors,
                   const StreamInput* stream = nullptr) {
    ParseOutcome outcome;
    if (stream != nullptr) {
        // Only the handlers change: xmlCtxtReadIO resets the context and
        // applies the options to these handlers as it would to the defaults.
        *ctxt.sax = *stream->sax;
        if (stream->begin) {
            std::size_t expected = source.memory.size();
            struct stat status {};
            if (source.file != nullptr && ::fstat(::fileno(source.file), &status) == 0 && S_ISREG(status.st_mode)) {
                expected = static_cast<std::size_t>(status.st_size);
            }
            stream->begin(expected, source.consumed);
        }
    }
    // The source stays ours (no close callback): it outlives the call, and
    // libxml2 reads from it only inside xmlCtxtReadIO.
    outcome.doc.reset(xmlCtxtReadIO(&ctxt, ReadSource, nullptr, &source, url, nullptr, kParseOptions));
    outcome.inputBytes = source.consumed;
    if (RanOutOfMemory(ctxt, outcome.doc != nullptr, errors)) {
        // A document is dropped too: libxml2 may hand back a truncated one
        // after an allocation failed.
        outcome.doc.reset();
        outcome.status = ParseStatus::OutOfMemory;
    } else {
        outcome.status = outcome.doc ? ParseStatus::Parsed : ParseStatus::Unreadable;
        if (!outcome.doc) {
            errors.CopyFirstError(outcome);
        }
    }
    return outcome;
}

ParseOutcome NoParser() {
    ParseOutcome outcome;
    outcome.status = ParseStatus::NoParser;
    return outcome;
}

ParseOutcome ParseFileWith(const std::string& path, const StreamInput* stream);
ParseOutcome ParseMemoryWith(std::string_view xml, const StreamInput* stream);

} // namespace

ParseOutcome ParseFile(const std::string& path) {
    return ParseFileWith(path, nullptr);
}

ParseOutcome ParseMemory(std::string_view xml) {
    return ParseMemoryWith(xml, nullptr);
}

ParseOutcome StreamFile(const std::string& path, const StreamInput& input) {
    return ParseFileWith(path, &input);
}

ParseOutcome StreamMemory(std::string_view xml, const StreamInput& input) {
    return ParseMemoryWith(xml, &input);
}

namespace {

ParseOutcome ParseFileWith(const std::string& path, const StreamInput* stream) {
    ErrorCollector errors;
    ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        return NoParser();
    }
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        ParseOutcome unopened;
        unopened.error = std::strerror(errno);
        return unopened;
    }
    Source source;
    source.file = file.get();
    return Parse(*ctxt, source, path.c_str(), errors, stream);
}

ParseOutcome ParseMemoryWith(std::string_view xml, const StreamInput* stream) {
    ErrorCollector errors;
    ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        return NoParser();
    }
    Source source;
    source.memory = xml;
    return Parse(*ctxt, source, nullptr, errors, stream);
}

} // namespace

bool IsPlainElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::optional<std::string> AttributeText(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

DocPtr ParseRootedText(std::string_view text, std::string_view emptyText, const std::string& fileName,
                       const std::string& kind, xmlNode*& root, std::string& error) {
    ParseOutcome outcome = ParseMemory(text.empty() ? emptyText : text);
    if (outcome.status != ParseStatus::Parsed) {
        error = outcome.error.empty() ? fileName + " is not well formed."
                                      : fileName + " is not well formed (line " + std::to_string(outcome.errorLine) +
                                            "): " + outcome.error;
        return nullptr;
    }
    root = xmlDocGetRootElement(outcome.doc.get());
    if (root == nullptr || !IsPlainElement(root, "r")) {
        error = fileName + " is not " + kind + ": its document element is not r.";
        return nullptr;
    }
    return std::move(outcome.doc);
}

std::string Serialize(xmlDoc* doc) {
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &bytes, &size, "UTF-8", 1);
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size > 0 ? size : 0));
    xmlFree(bytes);
    return text;
}

} // namespace vantorel::xml
