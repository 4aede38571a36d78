#pragma once

#include <cstddef>
#include <initializer_list>
#include <istream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The names of the directories a profile was submitted to, each once, in
// ascending byte-wise (unsigned) order, a name that begins another coming
// first. The names lie one after the other in one buffer, with the offset
// where each ends beside them: a profile costs two allocations however many
// marks it has, and a lookup is a binary search comparing bytes.
class SentDirectories {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        std::string_view operator*() const { return m_set->At(m_index); }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        const_iterator& operator--() {
            --m_index;
            return *this;
        }
        const_iterator& operator+=(difference_type n) {
            m_index = static_cast<std::size_t>(static_cast<difference_type>(m_index) + n);
            return *this;
        }
        const_iterator operator+(difference_type n) const { return const_iterator(*this) += n; }
        difference_type operator-(const const_iterator& other) const {
            return static_cast<difference_type>(m_index) - static_cast<difference_type>(other.m_index);
        }
        std::string_view operator[](difference_type n) const { return *(*this + n); }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }
        bool operator<(const const_iterator& other) const { return m_index < other.m_index; }

    private:
        friend class SentDirectories;
        const_iterator(const SentDirectories* set, std::size_t index) : m_set(set), m_index(index) {}
        const SentDirectories* m_set = nullptr;
        std::size_t m_index = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    SentDirectories() = default;
    SentDirectories(std::initializer_list<std::string_view> names);

    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    void clear();
    // 1 when the name is one of them, else 0.
    std::size_t count(std::string_view name) const;
    // Adds the name in its place; false when it was there already.
    bool insert(std::string_view name);
    // Removes the name; 0 when it was not there, else 1.
    std::size_t erase(std::string_view name);

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_ends.size()); }
    // The bytes of all names one after the other, in order.
    std::string_view Bytes() const { return m_bytes; }

    bool operator==(const SentDirectories& other) const {
        return m_ends == other.m_ends && m_bytes == other.m_bytes;
    }
    bool operator!=(const SentDirectories& other) const { return !(*this == other); }
    friend bool operator==(const SentDirectories& sent, const std::set<std::string>& names);

    // Fills the set from names in any order, duplicates included, without an
    // allocation per name: each is appended, and the names are sorted once
    // at the end only when they did not come in order (files we write list
    // them in order). Nothing else may be called between Append and Finish.
    class Filler {
    public:
        explicit Filler(SentDirectories& sent);
        void Reserve(std::size_t names, std::size_t bytes);
        void Append(std::string_view name);
        // Appends names that lie one after the other in bytes, each ending
        // at its offset in ends, as Append would one by one; the buffers are
        // taken over when they can be.
        void AppendPacked(std::string bytes, std::vector<std::size_t> ends);
        void Finish();

    private:
        SentDirectories& m_sent;
        bool m_sorted = true;
    };

private:
    std::string_view At(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_bytes).substr(begin, m_ends[index] - begin);
    }
    // The position of the first name not less than `name`.
    std::size_t LowerBound(std::string_view name) const;

    std::string m_bytes;
    std::vector<std::size_t> m_ends; // where each name ends in m_bytes
};

// One profile: the site to be listed, its owner, and the directories it was
// submitted to successfully. A plain value; copies are independent.
class CProfile {
public:
    std::string m_strName;
    std::string m_strUrl;
    std::string m_strLinkTitle;
    std::string m_strDescription;
    std::string m_strCategory;
    std::string m_strSubcategory;
    std::string m_strKeywords;
    std::string m_strEmail;
    std::string m_strFirstName;
    std::string m_strLastName;
    // Ascending byte-wise (unsigned), a name that begins another coming first.
    SentDirectories m_sentDirectories;

    bool operator==(const CProfile& other) const;
};

// The profiles in the order they were added. Names need not be unique: a
// lookup by name takes the first profile that bears it.
class CProfileList {
public:
    // Replaces the list by the profiles read from the stream (from line 2 of the
    // state file on). False, and the list unchanged, when the stream has already
    // failed (not open) or reports a read error. Reading stops at the end of the
    // data even when a count promises more.
    bool Load(std::istream& in);
    // The same from the bytes themselves, which cannot fail.
    void LoadBytes(std::string_view bytes);
    // Writes line 2 and all profile blocks. False when the stream failed.
    bool Save(std::ostream& out) const;

    bool FindProfile(const std::string& name, CProfile& profile) const;
    void GetProfileNames(std::vector<std::string>& names) const;
    bool IsSent(const std::string& profileName, const std::string& directoryName) const;
    // False when no profile bears the name, and also when the directory name
    // holds a line feed, which the state file cannot store (nothing changes).
    bool MarkSent(const std::string& profileName, const std::string& directoryName);
    // Takes the mark away again, from every profile bearing the name (any of
    // them makes IsSent true); false when none of them had it.
    bool UnmarkSent(const std::string& profileName, const std::string& directoryName);
    void AddProfile(const CProfile& profile);
    void UpdateProfile(const std::string& name, const CProfile& values);
    void RemoveProfile(const std::string& name);

    const std::vector<CProfile>& Profiles() const { return m_profiles; }

private:
    std::vector<CProfile> m_profiles;
};

} // namespace vantorel
