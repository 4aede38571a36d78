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

template <typename Record>
RecordRange<Record> Range(const std::vector<Record>& records, std::size_t first, std::size_t count) {
    const Record* begin = records.data() + first;
    return RecordRange<Record>{begin, begin + count};
}

} // namespace

// Walks the parsed tree under a budget and fills a model. References to
// internal entities are transparent, as they are to a path query: their
// content counts as if it stood in place of the reference.
class ModelBuilder {
public:
    ModelBuilder(const xmlDoc& doc, std::size_t budget, DirectoryModel& model)
        : m_doc(doc), m_remaining(budget), m_model(model) {}

    // False when the budget ran out.
    bool ReadRoot(const xmlNode& root) {
        ForEachChild(root, "directory", [&](const xmlNode& element) {
            // A directory without a name can be neither listed nor looked up.
            DirectoryRecord directory;
            directory.name = Attribute(element, "name");
            if (directory.name.Present()) {
                ReadDirectory(element, directory);
                m_model.m_directories.push_back(directory);
            }
        });
        return !m_exhausted;
    }

private:
    void ReadDirectory(const xmlNode& element, DirectoryRecord& directory) {
        directory.submiturl = Attribute(element, "submiturl");
        directory.onsubmit = Attribute(element, "onsubmit");
        directory.firstVariable = m_model.m_variables.size();
        ForEachChild(element, "variable", [&](const xmlNode& child) {
            VariableRecord variable;
            variable.name = Attribute(child, "name");
            variable.firstCond = m_model.m_conds.size();
            ForEachChild(child, "cond", [&](const xmlNode& cond) {
                m_model.m_conds.push_back(
                    CondRecord{Attribute(cond, "category"), Attribute(cond, "subcategory"), Attribute(cond, "value")});
            });
            variable.condCount = m_model.m_conds.size() - variable.firstCond;
            m_model.m_variables.push_back(variable);
        });
        directory.variableCount = m_model.m_variables.size() - directory.firstVariable;
        directory.firstItem = m_model.m_items.size();
        ForEachChild(element, "item", [&](const xmlNode& item) {
            m_model.m_items.push_back(ItemRecord{Attribute(item, "name"), Attribute(item, "index"),
                                                 Attribute(item, "value"), Attribute(item, "type")});
        });
        directory.itemCount = m_model.m_items.size() - directory.firstItem;
    }

    bool Spend(std::size_t units) {
        if (m_exhausted || units > m_remaining) {
            m_exhausted = true;
            return false;
        }
        m_remaining -= units;
        return true;
    }

    const xmlEntity* InternalEntity(const xmlNode& reference) const {
        const xmlEntity* entity = xmlGetDocEntity(&m_doc, reference.name);
        return entity != nullptr && entity->etype == XML_INTERNAL_GENERAL_ENTITY ? entity : nullptr;
    }

    // Calls visit(element) for each child element of `parent` with that name,
    // in document order.
    template <typename Visit> void ForEachChild(const xmlNode& parent, const char* name, Visit&& visit) {
        ForEachIn(parent.children, name, visit);
    }

    template <typename Visit> void ForEachIn(const xmlNode* first, const char* name, Visit& visit) {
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

    TextRef Attribute(const xmlNode& element, const char* name) {
        for (const xmlAttr* attr = element.properties; attr != nullptr; attr = attr->next) {
            if (attr->ns == nullptr && std::strcmp(Text(attr->name), name) == 0) {
                TextRef text;
                text.offset = m_model.m_text.size();
                AppendText(attr->children);
                text.length = m_model.m_text.size() - text.offset;
                return text;
            }
        }
        return TextRef{};
    }

    void AppendText(const xmlNode* first) {
        for (const xmlNode* node = first; node != nullptr && Spend(1); node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                const std::size_t length = node->content != nullptr ? std::strlen(Text(node->content)) : 0;
                if (Spend(length)) {
                    m_model.m_text.append(Text(node->content), length);
                }
            } else if (node->type == XML_ENTITY_REF_NODE) {
                if (const xmlEntity* entity = InternalEntity(*node)) {
                    AppendText(entity->children);
                }
            }
        }
    }

    const xmlDoc& m_doc;
    std::size_t m_remaining;
    bool m_exhausted = false;
    DirectoryModel& m_model;
};

std::unique_ptr<DirectoryModel> DirectoryModel::Read(const xmlDoc& doc, std::size_t budget) {
    auto model = std::make_unique<DirectoryModel>();
    const xmlNode* root = xmlDocGetRootElement(&doc);
    if (root == nullptr || !IsElement(*root, "r")) {
        return model;
    }
    ModelBuilder builder(doc, budget, *model);
    if (!builder.ReadRoot(*root)) {
        return nullptr;
    }
    model->BuildIndex();
    return model;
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
