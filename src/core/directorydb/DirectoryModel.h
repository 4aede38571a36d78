#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantorel {

// An attribute's text as the parser resolved it (UTF-8, character and
// internal entity references expanded), kept in the model's text pool.
// Absent when the element lacks the attribute, which differs from empty.
struct TextRef {
    static constexpr std::size_t kAbsent = std::numeric_limits<std::size_t>::max();
    std::size_t offset = 0;
    std::size_t length = kAbsent;

    bool Present() const { return length != kAbsent; }
};

// A run of records of one kind that belong to one parent, in document order.
template <typename Record> struct RecordRange {
    const Record* first = nullptr;
    const Record* last = nullptr;

    const Record* begin() const { return first; }
    const Record* end() const { return last; }
};

struct CondRecord {
    TextRef category;
    TextRef subcategory;
    TextRef value;
};

struct VariableRecord {
    TextRef name;
    std::size_t firstCond = 0; // its conds, in the order they are tried
    std::size_t condCount = 0;
};

struct ItemRecord {
    TextRef name;
    TextRef index;
    TextRef value;
    TextRef type;
};

// One named directory element. Variables and items keep their own document
// order; how they were interleaved has no effect.
struct DirectoryRecord {
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    TextRef name;
    TextRef submiturl;
    TextRef onsubmit;
    TextRef listingurl; // optional: where the directory would show a submitted site
    TextRef imported;   // optional: how the import mapped its form ("rules", "family:NAME")
    std::size_t firstVariable = 0;
    std::size_t variableCount = 0;
    std::size_t firstItem = 0;
    std::size_t itemCount = 0;
    std::size_t nextSameName = kNone; // the next directory of this name, by position
};

// The directories of one loaded database, read once as the document streams
// through the parser into flat tables and one text pool (a few allocations in all, however large
// the database), and indexed by name. A lookup compares names as bytes and
// never turns a name into query text, so any name is found.
class DirectoryModel {
public:
    DirectoryModel() = default;
    // The index views into the text pool, so the model stays where it was built.
    DirectoryModel(const DirectoryModel&) = delete;
    DirectoryModel& operator=(const DirectoryModel&) = delete;

    // How a read went. The model is there only when the document was well
    // formed and stayed within its reading budget.
    enum class ReadStatus {
        Read,        // model holds the directories
        NoParser,    // the parser itself could not be created (out of memory)
        Unreadable,  // missing, unreadable or not well formed
        OutOfMemory, // memory ran out while reading
        OverBudget,  // the document expands beyond reason
        Failed,      // the read stopped on an unexpected error (an exception on the reading thread)
    };
    struct ReadOutcome {
        ReadStatus status = ReadStatus::Unreadable;
        std::unique_ptr<DirectoryModel> model;
        std::string reason; // why it was not read, in words; empty when it was
    };

    // Streams the file (or the text) through the parser straight into a
    // model; no document tree is built. Reads the `directory` children of
    // the document element `r`; any other document element gives a model
    // without directories. Reading may cost at most ReadingBudget(size of
    // the input) units (one per node visited, one per byte of attribute
    // text): internal entity references are expanded here, transparently,
    // and a document built to amplify must not take unbounded time or memory.
    static ReadOutcome ReadFile(const std::string& path);
    static ReadOutcome ReadMemory(std::string_view xml);
    // How far a document of this many bytes may expand while it is read. A
    // plain database spends about twice its size; the slack lets ordinary
    // entity use through and stops amplification.
    static std::size_t ReadingBudget(std::size_t inputBytes) { return 10 * inputBytes + (std::size_t{1} << 20); }

    // Every named directory in document order, duplicates and empty names
    // included.
    const std::vector<DirectoryRecord>& Directories() const { return m_directories; }

    // The directories with exactly this name, document order; empty when
    // there are none. The first is the one single-valued lookups use.
    std::vector<const DirectoryRecord*> Find(std::string_view name) const;
    // The first directory with exactly this name, or null.
    const DirectoryRecord* FindFirst(std::string_view name) const;

    std::optional<std::string_view> Text(TextRef text) const;
    // Bytes of attribute text in the whole model.
    std::size_t TextSize() const { return m_text.size(); }
    RecordRange<VariableRecord> Variables(const DirectoryRecord& directory) const;
    RecordRange<CondRecord> Conds(const VariableRecord& variable) const;
    RecordRange<ItemRecord> Items(const DirectoryRecord& directory) const;

private:
    friend class ModelBuilder;
    void BuildIndex();

    std::string m_text; // every attribute text, one after the other
    std::vector<DirectoryRecord> m_directories;
    std::vector<VariableRecord> m_variables;
    std::vector<CondRecord> m_conds;
    std::vector<ItemRecord> m_items;
    // Name to the position of the first directory bearing it; the others
    // follow through nextSameName. The keys view into m_text, which no
    // longer changes once the model is read.
    std::unordered_map<std::string_view, std::size_t> m_byName;
};

} // namespace vantorel
