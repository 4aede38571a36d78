/*
 * Turns a parsed libxml2 document into DirectoryModel records. TreeReader walks element children
 * and attribute text, stepping into internal general entity references as if their content stood
 * in place. It charges every node and text byte against one budget. The Read functions build cond,
 * variable, item and directory records through it, and DirectoryModel::Read indexes the named
 * directories. Once the budget is spent every walk stops and Read returns nothing, so a partly
 * read model is never returned.
 */
#include "directorydb/DirectoryModel.h"

#include <cstring>

#include <libxml/entities.h>

namespace vantorel {
namespace {

const char* Text(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

bool IsElement(const xmlNode& node, const char* name) {
    // Names carry no namespace in the database; a namespaced `r` or
    // `directory` is another element, as a path query would see it.
    return node.type == XML_ELEMENT_NODE && node.ns == nullptr && std::strcmp(Text(node.name), name) == 0;
}

// Walks the parsed tree under a budget. References to internal entities are
// transparent, as they are to a path query: their content counts as if it
// stood in place of the reference.
class TreeReader {
public:
    TreeReader(const xmlDoc& doc, std::size_t budget) : m_doc(doc), m_remaining(budget) {}

    bool Exhausted() const { return m_exhausted; }

    // Calls visit(element) for each child element of `parent` with that name,
    // in document order.
    template <typename Visit> void ForEachChild(const xmlNode& parent, const char* name, Visit&& visit) {
        ForEachIn(parent.children, name, visit);
    }

    // The value is gathered from the attribute's child nodes and charged to the budget. An absent
    // attribute gives nullopt, a present empty one an empty string, and a namespaced attribute of
    // that name is ignored.
    AttributeText Attribute(const xmlNode& element, const char* name) {
        for (const xmlAttr* attr = element.properties; attr != nullptr; attr = attr->next) {
            if (attr->ns == nullptr && std::strcmp(Text(attr->name), name) == 0) {
                std::string text;
                AppendText(attr->children, text);
                return text;
            }
        }
        return std::nullopt;
    }

private:
    // Exhaustion is sticky: after one refused charge every later call fails, which halts all loops
    // and lets Read detect it.
    bool Spend(std::size_t units) {
        if (m_exhausted || units > m_remaining) {
            m_exhausted = true;
            return false;
        }
        m_remaining -= units;
        return true;
    }

    const xmlEntity* InternalEntity(const xmlNode& reference) const {
        // Only internal general entities are expanded; a reference to any other kind of entity, or
        // an undeclared one, contributes nothing.
        const xmlEntity* entity = xmlGetDocEntity(&m_doc, reference.name);
        return entity != nullptr && entity->etype == XML_INTERNAL_GENERAL_ENTITY ? entity : nullptr;
    }

    template <typename Visit> void ForEachIn(const xmlNode* first, const char* name, Visit& visit) {
        // Each sibling costs one unit before it is examined, and an entity's content is walked
        // afresh at every reference, so repeated references pay for each expansion.
        for (const xmlNode* node = first; node != nullptr && Spend(1); node = node->next) {
            if (IsElement(*node, name)) {
                visit(*node);
            } else if (node->type == XML_ENTITY_REF_NODE) {
                if (const xmlEntity* entity = InternalEntity(*node)) {
                    ForEachIn(entity->children, name, visit);
                }
            }
        }
    }

    void AppendText(const xmlNode* first, std::string& text) {
        for (const xmlNode* node = first; node != nullptr && Spend(1); node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                // Text is charged by its byte length before it is appended, so one huge text node
                // can exhaust the budget and is then left out.
                const std::size_t length = node->content != nullptr ? std::strlen(Text(node->content)) : 0;
                if (Spend(length)) {
                    text.append(Text(node->content), length);
                }
            } else if (node->type == XML_ENTITY_REF_NODE) {
                if (const xmlEntity* entity = InternalEntity(*node)) {
                    AppendText(entity->children, text);
                }
            }
        }
    }

    const xmlDoc& m_doc;
    std::size_t m_remaining;
    bool m_exhausted = false;
};

CondRecord ReadCond(TreeReader& reader, const xmlNode& element) {
    CondRecord cond;
    cond.category = reader.Attribute(element, "category");
    cond.subcategory = reader.Attribute(element, "subcategory");
    cond.value = reader.Attribute(element, "value");
    return cond;
}

VariableRecord ReadVariable(TreeReader& reader, const xmlNode& element) {
    VariableRecord variable;
    variable.name = reader.Attribute(element, "name");
    reader.ForEachChild(element, "cond",
                        [&](const xmlNode& cond) { variable.conds.push_back(ReadCond(reader, cond)); });
    return variable;
}

ItemRecord ReadItem(TreeReader& reader, const xmlNode& element) {
    ItemRecord item;
    item.name = reader.Attribute(element, "name");
    item.index = reader.Attribute(element, "index");
    item.value = reader.Attribute(element, "value");
    item.type = reader.Attribute(element, "type");
    return item;
}

DirectoryRecord ReadDirectory(TreeReader& reader, const xmlNode& element) {
    DirectoryRecord directory;
    directory.submiturl = reader.Attribute(element, "submiturl");
    directory.onsubmit = reader.Attribute(element, "onsubmit");
    // Variables and items are gathered in two separate passes, so each list keeps its own document
    // order and every child node is charged twice.
    reader.ForEachChild(element, "variable", [&](const xmlNode& variable) {
        directory.variables.push_back(ReadVariable(reader, variable));
    });
    reader.ForEachChild(element, "item",
                        [&](const xmlNode& item) { directory.items.push_back(ReadItem(reader, item)); });
    return directory;
}

} // namespace

std::optional<DirectoryModel> DirectoryModel::Read(const xmlDoc& doc, std::size_t budget) {
    DirectoryModel model;
    TreeReader reader(doc, budget);
    const xmlNode* root = xmlDocGetRootElement(&doc);
    // A missing or differently named root yields an empty model, not a failure.
    if (root == nullptr || !IsElement(*root, "r")) {
        return model;
    }
    reader.ForEachChild(*root, "directory", [&](const xmlNode& element) {
        // A directory without a name can be neither listed nor looked up.
        AttributeText name = reader.Attribute(element, "name");
        if (!name) {
            return;
        }
        // The index is taken before the push, so it is the position the new record will occupy.
        // Duplicate names collect several indices in document order.
        model.m_byName[*name].push_back(model.m_directories.size());
        model.m_directories.push_back(ReadDirectory(reader, element));
        // The name is moved only after ReadDirectory, so that m_names grows in step with
        // m_directories.
        model.m_names.push_back(std::move(*name));
    });
    // This is checked after the whole walk, because the walk itself stops quietly when the budget
    // runs out.
    if (reader.Exhausted()) {
        return std::nullopt;
    }
    return model;
}

std::vector<const DirectoryRecord*> DirectoryModel::Find(const std::string& name) const {
    std::vector<const DirectoryRecord*> found;
    auto it = m_byName.find(name);
    if (it != m_byName.end()) {
        found.reserve(it->second.size());
        for (std::size_t index : it->second) {
            // Indices were stored in document order, so the first pointer is the first directory
            // with that name.
            found.push_back(&m_directories[index]);
        }
    }
    return found;
}

} // namespace vantorel
