#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <libxml/tree.h>

namespace vantorel {

// The attributes the program reads, each as the parser resolved it (UTF-8,
// character and internal entity references expanded); nullopt when the
// element lacks the attribute, which differs from an empty one.
using AttributeText = std::optional<std::string>;

struct CondRecord {
    AttributeText category;
    AttributeText subcategory;
    AttributeText value;
};

struct VariableRecord {
    AttributeText name;
    std::vector<CondRecord> conds; // document order: the order they are tried in
};

struct ItemRecord {
    AttributeText name;
    AttributeText index;
    AttributeText value;
    AttributeText type;
};

// One named directory element. Variables and items keep their own document
// order; how they were interleaved has no effect.
struct DirectoryRecord {
    AttributeText submiturl;
    AttributeText onsubmit;
    std::vector<VariableRecord> variables;
    std::vector<ItemRecord> items;
};

// The directories of one loaded database, read once from the parsed document
// and indexed by name. A lookup compares names as bytes and never turns a name
// into query text, so any name (apostrophes, quotes, any length) is found.
class DirectoryModel {
public:
    // Reads the `directory` children of the document element `r`; any other
    // document element gives a model without directories. Returns nothing
    // when reading would cost more than `budget` units (one per node visited,
    // one per byte of attribute text): entity references are expanded here,
    // and a document built to amplify must not take unbounded time or memory.
    static std::optional<DirectoryModel> Read(const xmlDoc& doc, std::size_t budget);

    // The names of all directories that have a `name` attribute, document
    // order, duplicates and empty names included.
    const std::vector<std::string>& Names() const { return m_names; }

    // The directories with exactly this name, document order; empty when
    // there are none. The first is the one single-valued lookups use.
    std::vector<const DirectoryRecord*> Find(const std::string& name) const;

private:
    std::vector<std::string> m_names;
    std::vector<DirectoryRecord> m_directories; // parallel to m_names
    std::unordered_map<std::string, std::vector<std::size_t>> m_byName;
};

} // namespace vantorel
