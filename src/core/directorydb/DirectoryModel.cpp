#include "directorydb/DirectoryModel.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "directorydb/XmlParse.h"

namespace vantorel {
namespace {

template <typename Record>
RecordRange<Record> Range(const std::vector<Record>& records, std::size_t first, std::size_t count) {
    const Record* begin = records.data() + first;
    return RecordRange<Record>{begin, begin + count};
}

bool Named(const xmlChar* name, const char* wanted) {
    return std::strcmp(reinterpret_cast<const char*>(name), wanted) == 0;
}

// Names carry no namespace in the database; a namespaced (or prefixed) `r`
// or `directory` is another element, as a path query would see it.
bool IsElement(const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, const char* wanted) {
    return prefix == nullptr && uri == nullptr && Named(localname, wanted);
}

// How deep internal entities may name each other inside one attribute value;
// libxml2 refuses documents nested deeper than this long before.
constexpr int kMaxEntityDepth = 64;

} // namespace

// Receives the parser's element events and fills a model under a budget.
// Elements below the document element `r` are followed only as far as the
// model reads them (directory, its variables and items, a variable's conds);
// everything else is passed over as the parser goes by. References to
// internal entities are transparent: in content libxml2 replays the entity's
// events in place of the reference, and in attribute values they are
// expanded here, so their content counts as if it stood in place of the
// reference.
class ModelBuilder {
public:
    explicit ModelBuilder(DirectoryModel& model) : m_model(model) {}

    // The input's size, when known, fixes the budget from the start; the
    // bytes consumed so far stand in for it otherwise.
    void Begin(std::size_t expectedBytes, const std::size_t& consumedBytes) {
        m_expectedBytes = expectedBytes;
        m_consumedBytes = &consumedBytes;
        // Room for the tables of a plain database of this size. Only what is
        // written to is ever resident, so this avoids the copies of growing
        // without costing memory; anything larger grows as usual.
        const std::size_t room = std::min<std::size_t>(expectedBytes, std::size_t{1} << 30);
        m_model.m_text.reserve(room / 3);
        m_model.m_directories.reserve(room / 256);
        m_model.m_variables.reserve(room / 128);
        m_model.m_conds.reserve(room / 48);
        m_model.m_items.reserve(room / 48);
    }

    static void Index(DirectoryModel& model) { model.BuildIndex(); }

    bool Exhausted() const { return m_exhausted; }
    bool OutOfMemory() const { return m_outOfMemory; }
    // The final reckoning, once every byte is known.
    bool WithinBudget(std::size_t inputBytes) const {
        return !m_exhausted && m_spent <= DirectoryModel::ReadingBudget(std::max(inputBytes, m_expectedBytes));
    }

    static xmlSAXHandler Handlers() {
        xmlSAXHandler sax{};
        xmlSAXVersion(&sax, 2); // libxml2's own handlers keep the document type and its entities
        sax.startDocument = StartDocument;
        sax.startElementNs = StartElement;
        sax.endElementNs = EndElement;
        sax.characters = Characters;
        sax.cdataBlock = Characters;
        sax.comment = Comment;
        sax.processingInstruction = ProcessingInstruction;
        sax.reference = nullptr; // the entity's own events come instead
        // No tree: nothing to add ignorable white space to.
        sax.ignorableWhitespace = nullptr;
        return sax;
    }

    // The builder of the parse running on this thread.
    static thread_local ModelBuilder* t_current;

private:
    enum class Kind : unsigned char { Root, Directory, Variable };

    // Every handler runs inside libxml2's C frames: nothing may be thrown
    // through them. Running out of memory stops the parse instead.
    template <typename Step> static void Guarded(void* ctx, Step&& step) {
        ModelBuilder* self = t_current;
        if (self == nullptr || self->m_exhausted || self->m_outOfMemory) {
            return;
        }
        try {
            step(*self);
        } catch (const std::bad_alloc&) {
            self->m_outOfMemory = true;
        }
        if (self->m_exhausted || self->m_outOfMemory) {
            // Entity content is parsed by a context of its own: both stop.
            xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
            if (self->m_ctxt != nullptr && self->m_ctxt != ctx) {
                xmlStopParser(self->m_ctxt);
            }
        }
    }

    static void StartDocument(void* ctx) {
        if (t_current != nullptr && t_current->m_ctxt == nullptr) {
            t_current->m_ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        }
        xmlSAX2StartDocument(ctx);
    }

    static void StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                             int /*nbNamespaces*/, const xmlChar** /*namespaces*/, int nbAttributes, int nbDefaulted,
                             const xmlChar** attributes) {
        Guarded(ctx, [&](ModelBuilder& self) {
            // Attributes defaulted from the document type are not part of
            // the element as the tree would have held it.
            self.OnStart(static_cast<xmlParserCtxtPtr>(ctx), localname, prefix, uri,
                         Attributes{attributes, nbAttributes - nbDefaulted});
        });
    }

    static void EndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        Guarded(ctx, [](ModelBuilder& self) { self.OnEnd(); });
    }

    static void Characters(void* ctx, const xmlChar*, int) {
        Guarded(ctx, [](ModelBuilder& self) { self.OnLeaf(); });
    }

    static void Comment(void* ctx, const xmlChar*) {
        Guarded(ctx, [](ModelBuilder& self) { self.OnLeaf(); });
    }

    static void ProcessingInstruction(void* ctx, const xmlChar*, const xmlChar*) {
        Guarded(ctx, [](ModelBuilder& self) { self.OnLeaf(); });
    }

    // The attributes of one element as SAX2 hands them over: five pointers
    // each (local name, prefix, namespace, value, end of value).
    struct Attributes {
        const xmlChar** data;
        int count;
    };

    // Counts a node read in the child list of an element the model follows:
    // the tree-based reader walked a directory's children twice (variables,
    // then items).
    void CountChild() {
        if (m_depth == 0 || m_skipping != 0 || m_depth > kTracked) {
            return;
        }
        Spend(m_open[m_depth - 1] == Kind::Directory ? 2 : 1);
    }

    void OnLeaf() { CountChild(); }

    void OnStart(xmlParserCtxtPtr ctxt, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                 Attributes attributes) {
        if (m_skipping != 0) {
            ++m_skipping;
            return;
        }
        if (m_depth == 0) {
            if (IsElement(localname, prefix, uri, "r")) {
                m_open[m_depth++] = Kind::Root;
            } else {
                ++m_skipping; // any other document element: no directories
            }
            return;
        }
        CountChild();
        const Kind parent = m_open[m_depth - 1];
        const xmlDoc* doc = ctxt->myDoc;
        if (parent == Kind::Root && IsElement(localname, prefix, uri, "directory")) {
            // A directory without a name can be neither listed nor looked up.
            DirectoryRecord directory;
            directory.name = Attribute(doc, attributes, "name");
            if (directory.name.Present()) {
                directory.submiturl = Attribute(doc, attributes, "submiturl");
                directory.onsubmit = Attribute(doc, attributes, "onsubmit");
                directory.listingurl = Attribute(doc, attributes, "listingurl");
                directory.imported = Attribute(doc, attributes, "imported");
                directory.firstVariable = m_model.m_variables.size();
                directory.firstItem = m_model.m_items.size();
                m_model.m_directories.push_back(directory);
                m_open[m_depth++] = Kind::Directory;
                return;
            }
        } else if (parent == Kind::Directory && IsElement(localname, prefix, uri, "variable")) {
            VariableRecord variable;
            variable.name = Attribute(doc, attributes, "name");
            variable.firstCond = m_model.m_conds.size();
            m_model.m_variables.push_back(variable);
            m_open[m_depth++] = Kind::Variable;
            return;
        } else if (parent == Kind::Directory && IsElement(localname, prefix, uri, "item")) {
            ItemRecord item;
            item.name = Attribute(doc, attributes, "name");
            item.index = Attribute(doc, attributes, "index");
            item.value = Attribute(doc, attributes, "value");
            item.type = Attribute(doc, attributes, "type");
            m_model.m_items.push_back(item);
        } else if (parent == Kind::Variable && IsElement(localname, prefix, uri, "cond")) {
            CondRecord cond;
            cond.category = Attribute(doc, attributes, "category");
            cond.subcategory = Attribute(doc, attributes, "subcategory");
            cond.value = Attribute(doc, attributes, "value");
            m_model.m_conds.push_back(cond);
        }
        ++m_skipping; // read no further below this element
    }

    void OnEnd() {
        if (m_skipping != 0) {
            --m_skipping;
            return;
        }
        const Kind kind = m_open[--m_depth];
        if (kind == Kind::Directory) {
            DirectoryRecord& directory = m_model.m_directories.back();
            directory.variableCount = m_model.m_variables.size() - directory.firstVariable;
            directory.itemCount = m_model.m_items.size() - directory.firstItem;
        } else if (kind == Kind::Variable) {
            VariableRecord& variable = m_model.m_variables.back();
            variable.condCount = m_model.m_conds.size() - variable.firstCond;
        }
    }

    bool Spend(std::size_t units) {
        if (m_exhausted) {
            return false;
        }
        m_spent += units;
        const std::size_t known = std::max(m_expectedBytes, m_consumedBytes != nullptr ? *m_consumedBytes : 0);
        if (m_spent > DirectoryModel::ReadingBudget(known)) {
            m_exhausted = true;
            return false;
        }
        return true;
    }

    TextRef Attribute(const xmlDoc* doc, Attributes attributes, const char* name) {
        for (int i = 0; i < attributes.count; ++i) {
            const xmlChar* const* attribute = attributes.data + 5 * i;
            if (attribute[1] == nullptr && Named(attribute[0], name)) {
                TextRef text;
                text.offset = m_model.m_text.size();
                const char* value = reinterpret_cast<const char*>(attribute[3]);
                AppendValue(doc, value, reinterpret_cast<const char*>(attribute[4]), 0);
                text.length = m_model.m_text.size() - text.offset;
                return text;
            }
        }
        return TextRef{};
    }

    // Appends an attribute value as the parser hands it over when it leaves
    // entities unexpanded: a literal `&` arrives as "&#38;", an entity
    // reference as "&name;". Each run of text costs one unit and its bytes,
    // each entity reference one unit, as the nodes of the tree did.
    void AppendValue(const xmlDoc* doc, const char* text, const char* end, int depth) {
        bool inRun = false;
        while (text < end && !m_exhausted) {
            const char* amp = static_cast<const char*>(std::memchr(text, '&', static_cast<std::size_t>(end - text)));
            const char* runEnd = amp != nullptr ? amp : end;
            if (runEnd > text) {
                AppendRun(text, runEnd, inRun);
            }
            if (amp == nullptr) {
                return;
            }
            const char* semicolon =
                static_cast<const char*>(std::memchr(amp, ';', static_cast<std::size_t>(end - amp)));
            if (semicolon == nullptr) {
                AppendRun(amp, end, inRun); // cannot happen in a well-formed document
                return;
            }
            text = semicolon + 1;
            if (amp[1] == '#') {
                AppendCharacter(amp + 2, semicolon, inRun);
                continue;
            }
            const std::string name(amp + 1, semicolon);
            const xmlEntity* entity = xmlGetDocEntity(doc, reinterpret_cast<const xmlChar*>(name.c_str()));
            if (entity != nullptr && entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
                const char* content = reinterpret_cast<const char*>(entity->content);
                AppendRun(content, content + std::strlen(content), inRun);
                continue;
            }
            inRun = false;
            if (!Spend(1)) {
                return;
            }
            if (entity != nullptr && entity->etype == XML_INTERNAL_GENERAL_ENTITY && entity->content != nullptr) {
                if (depth >= kMaxEntityDepth) {
                    m_exhausted = true;
                    return;
                }
                const char* content = reinterpret_cast<const char*>(entity->content);
                AppendValue(doc, content, content + entity->length, depth + 1);
            }
        }
    }

    void AppendRun(const char* text, const char* end, bool& inRun) {
        const std::size_t length = static_cast<std::size_t>(end - text);
        if (Spend(length + (inRun ? 0 : 1))) {
            m_model.m_text.append(text, length);
        }
        inRun = true;
    }

    void AppendCharacter(const char* digits, const char* end, bool& inRun) {
        unsigned long value = 0;
        const bool hex = digits < end && *digits == 'x';
        for (const char* digit = hex ? digits + 1 : digits; digit < end && value <= 0x10FFFF; ++digit) {
            const int d = std::isdigit(static_cast<unsigned char>(*digit)) ? *digit - '0'
                          : hex && std::isxdigit(static_cast<unsigned char>(*digit))
                              ? std::tolower(static_cast<unsigned char>(*digit)) - 'a' + 10
                              : -1;
            if (d < 0) {
                return;
            }
            value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        }
        if (value == 0 || value > 0x10FFFF) {
            return;
        }
        xmlChar utf8[8];
        const int length = xmlCopyCharMultiByte(utf8, static_cast<int>(value));
        if (length > 0) {
            const char* bytes = reinterpret_cast<const char*>(utf8);
            AppendRun(bytes, bytes + length, inRun);
        }
    }

    // Elements the model follows, from the document element down; a fourth
    // level (the children of a cond or an item) is never followed.
    static constexpr std::size_t kTracked = 3;

    DirectoryModel& m_model;
    xmlParserCtxtPtr m_ctxt = nullptr;
    std::size_t m_expectedBytes = 0;
    const std::size_t* m_consumedBytes = nullptr;
    std::size_t m_spent = 0;
    bool m_exhausted = false;
    bool m_outOfMemory = false;
    Kind m_open[kTracked] = {};
    std::size_t m_depth = 0;    // followed elements open, m_open[0..m_depth)
    std::size_t m_skipping = 0; // elements open inside one not followed
};

thread_local ModelBuilder* ModelBuilder::t_current = nullptr;

namespace {

// Makes a builder the one this thread's handlers feed, for one parse.
class CurrentBuilder {
public:
    explicit CurrentBuilder(ModelBuilder& builder) : m_previous(ModelBuilder::t_current) {
        ModelBuilder::t_current = &builder;
    }
    ~CurrentBuilder() { ModelBuilder::t_current = m_previous; }
    CurrentBuilder(const CurrentBuilder&) = delete;
    CurrentBuilder& operator=(const CurrentBuilder&) = delete;

private:
    ModelBuilder* m_previous;
};

template <typename Parse> DirectoryModel::ReadOutcome ReadWith(Parse&& parse) {
    using Status = DirectoryModel::ReadStatus;
    DirectoryModel::ReadOutcome outcome;
    auto model = std::make_unique<DirectoryModel>();
    ModelBuilder builder(*model);
    static const xmlSAXHandler kHandlers = ModelBuilder::Handlers();
    xml::StreamInput input;
    input.sax = &kHandlers;
    input.begin = [&builder](std::size_t expected, const std::size_t& consumed) { builder.Begin(expected, consumed); };
    xml::ParseOutcome parsed;
    {
        CurrentBuilder current(builder);
        parsed = parse(input);
    }
    parsed.doc.reset(); // only the document type: its entities were needed while reading
    if (parsed.status == xml::ParseStatus::NoParser) {
        outcome.status = Status::NoParser;
        outcome.reason = "the XML parser could not be created";
    } else if (parsed.status == xml::ParseStatus::OutOfMemory || builder.OutOfMemory()) {
        outcome.status = Status::OutOfMemory;
        outcome.reason = "memory ran out while it was read";
    } else if (parsed.status != xml::ParseStatus::Parsed) {
        outcome.status = Status::Unreadable;
        outcome.reason = parsed.errorLine > 0 ? "not well formed (line " + std::to_string(parsed.errorLine) +
                                                    "): " + parsed.error
                         : parsed.error.empty() ? std::string("not well formed")
                                                : parsed.error;
    } else if (!builder.WithinBudget(parsed.inputBytes)) {
        outcome.status = Status::OverBudget;
        outcome.reason = "its entities expand beyond reason";
    } else {
        ModelBuilder::Index(*model);
        outcome.status = Status::Read;
        outcome.model = std::move(model);
    }
    return outcome;
}

} // namespace

DirectoryModel::ReadOutcome DirectoryModel::ReadFile(const std::string& path) {
    return ReadWith([&](const xml::StreamInput& input) { return xml::StreamFile(path, input); });
}

DirectoryModel::ReadOutcome DirectoryModel::ReadMemory(std::string_view xml) {
    return ReadWith([&](const xml::StreamInput& input) { return xml::StreamMemory(xml, input); });
}

void DirectoryModel::BuildIndex() {
    m_byName.reserve(m_directories.size());
    // Back to front, so each name ends up at its first directory with the
    // later ones chained behind it in document order.
    for (std::size_t position = m_directories.size(); position-- > 0;) {
        DirectoryRecord& directory = m_directories[position];
        auto [it, inserted] = m_byName.try_emplace(*Text(directory.name), position);
        if (!inserted) {
            directory.nextSameName = it->second;
            it->second = position;
        }
    }
}

std::vector<const DirectoryRecord*> DirectoryModel::Find(std::string_view name) const {
    std::vector<const DirectoryRecord*> found;
    for (const DirectoryRecord* directory = FindFirst(name); directory != nullptr;
         directory = directory->nextSameName != DirectoryRecord::kNone ? &m_directories[directory->nextSameName]
                                                                       : nullptr) {
        found.push_back(directory);
    }
    return found;
}

const DirectoryRecord* DirectoryModel::FindFirst(std::string_view name) const {
    auto it = m_byName.find(name);
    return it != m_byName.end() ? &m_directories[it->second] : nullptr;
}

std::optional<std::string_view> DirectoryModel::Text(TextRef text) const {
    if (!text.Present()) {
        return std::nullopt;
    }
    return std::string_view(m_text).substr(text.offset, text.length);
}

RecordRange<VariableRecord> DirectoryModel::Variables(const DirectoryRecord& directory) const {
    return Range(m_variables, directory.firstVariable, directory.variableCount);
}

RecordRange<CondRecord> DirectoryModel::Conds(const VariableRecord& variable) const {
    return Range(m_conds, variable.firstCond, variable.condCount);
}

RecordRange<ItemRecord> DirectoryModel::Items(const DirectoryRecord& directory) const {
    return Range(m_items, directory.firstItem, directory.itemCount);
}

} // namespace vantorel
