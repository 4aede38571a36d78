#include "profiles/CProfile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "profiles/StateFormat.h"

namespace vantorel {

using stateformat::kProfileMembers;

SentDirectories::SentDirectories(std::initializer_list<std::string_view> names) {
    Filler filler(*this);
    for (std::string_view name : names) {
        filler.Append(name);
    }
    filler.Finish();
}

void SentDirectories::clear() {
    m_bytes.clear();
    m_ends.clear();
}

std::size_t SentDirectories::LowerBound(std::string_view name) const {
    std::size_t low = 0;
    std::size_t high = m_ends.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (At(middle) < name) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

std::size_t SentDirectories::count(std::string_view name) const {
    const std::size_t position = LowerBound(name);
    return position < m_ends.size() && At(position) == name ? 1 : 0;
}

bool SentDirectories::insert(std::string_view name) {
    const std::size_t position = LowerBound(name);
    if (position < m_ends.size() && At(position) == name) {
        return false;
    }
    const std::size_t offset = position == 0 ? 0 : m_ends[position - 1];
    m_bytes.insert(offset, name.data(), name.size());
    m_ends.insert(m_ends.begin() + static_cast<std::ptrdiff_t>(position), offset);
    for (std::size_t i = position; i < m_ends.size(); ++i) {
        m_ends[i] += name.size();
    }
    return true;
}

std::size_t SentDirectories::erase(std::string_view name) {
    const std::size_t position = LowerBound(name);
    if (position >= m_ends.size() || At(position) != name) {
        return 0;
    }
    const std::size_t offset = position == 0 ? 0 : m_ends[position - 1];
    m_bytes.erase(offset, name.size());
    m_ends.erase(m_ends.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < m_ends.size(); ++i) {
        m_ends[i] -= name.size();
    }
    return 1;
}

bool operator==(const SentDirectories& sent, const std::set<std::string>& names) {
    return sent.size() == names.size() && std::equal(sent.begin(), sent.end(), names.begin());
}

SentDirectories::Filler::Filler(SentDirectories& sent) : m_sent(sent) {
    m_sent.clear();
}

void SentDirectories::Filler::Reserve(std::size_t names, std::size_t bytes) {
    m_sent.m_ends.reserve(names);
    m_sent.m_bytes.reserve(bytes);
}

void SentDirectories::Filler::Append(std::string_view name) {
    if (m_sorted && !m_sent.m_ends.empty()) {
        const std::string_view last = m_sent.At(m_sent.m_ends.size() - 1);
        const int order = last.compare(name);
        if (order == 0) {
            return; // a duplicate right behind its twin
        }
        m_sorted = order < 0;
    }
    m_sent.m_bytes.append(name.data(), name.size());
    m_sent.m_ends.push_back(m_sent.m_bytes.size());
}

namespace {

// The byte-wise (unsigned) order of two texts, as std::string_view::compare
// gives it, eight bytes at a time: marks of one profile share long beginnings.
int CompareBytes(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 8 <= common; i += 8) {
        std::uint64_t wordA = 0;
        std::uint64_t wordB = 0;
        std::memcpy(&wordA, a.data() + i, 8);
        std::memcpy(&wordB, b.data() + i, 8);
        if (wordA != wordB) {
            // The first byte in memory becomes the most significant one.
            if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
                wordA = __builtin_bswap64(wordA);
                wordB = __builtin_bswap64(wordB);
            }
            return wordA < wordB ? -1 : 1;
        }
    }
    for (; i < common; ++i) {
        const auto byteA = static_cast<unsigned char>(a[i]);
        const auto byteB = static_cast<unsigned char>(b[i]);
        if (byteA != byteB) {
            return byteA < byteB ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

void SentDirectories::Filler::AppendPacked(std::string_view bytes, const std::vector<std::size_t>& ends) {
    // Names in strictly ascending order into an empty set, as files we write
    // hold them, are taken over whole: two copies of the right size.
    if (m_sorted && m_sent.m_ends.empty()) {
        bool ascending = true;
        std::string_view previous;
        std::size_t begin = 0;
        for (std::size_t i = 0; i < ends.size() && ascending; ++i) {
            const std::string_view name = bytes.substr(begin, ends[i] - begin);
            ascending = i == 0 || CompareBytes(previous, name) < 0;
            previous = name;
            begin = ends[i];
        }
        if (ascending) {
            m_sent.m_bytes.assign(bytes.data(), ends.empty() ? 0 : ends.back());
            m_sent.m_ends.assign(ends.begin(), ends.end());
            return;
        }
    }
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        Append(bytes.substr(begin, end - begin));
        begin = end;
    }
}

void SentDirectories::Filler::Finish() {
    if (m_sorted) {
        return;
    }
    m_sorted = true;
    std::vector<std::string_view> names(m_sent.begin(), m_sent.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    SentDirectories sorted;
    sorted.m_bytes.reserve(m_sent.m_bytes.size());
    sorted.m_ends.reserve(names.size());
    for (std::string_view name : names) {
        sorted.m_bytes.append(name.data(), name.size());
        sorted.m_ends.push_back(sorted.m_bytes.size());
    }
    m_sent = std::move(sorted);
}

bool CProfile::operator==(const CProfile& other) const {
    for (const auto member : kProfileMembers) {
        if (this->*member != other.*member) {
            return false;
        }
    }
    return m_sentDirectories == other.m_sentDirectories;
}

namespace {

// The marks of one profile block as the file lists them, packed one after
// the other; kept from block to block, so its buffer grows only for the
// largest block.
class PackedNames {
public:
    void Clear() {
        m_used = 0;
        m_ends.clear();
    }

    // Reads up to count lines from lines into the block. Each line is found
    // and copied in one pass, eight bytes at a time: the block holds a
    // million short lines in a large file, and a search and a copy per line
    // would cost more than reading the file.
    void ReadLines(stateformat::LineCursor& lines, long long count) {
        const std::string_view rest = lines.Rest();
        const char* const begin = rest.data();
        const char* const end = begin + rest.size();
        const char* p = begin;
        for (long long i = 0; i < count && p != end; ++i) {
            const std::size_t start = m_used;
            p = CopyLine(p, end);
            std::size_t length = m_used - start;
            if (p != end) {
                ++p; // the line feed
                if (length > 0 && m_bytes[m_used - 1] == '\r') {
                    --m_used; // a CR LF line end
                }
            }
            m_ends.push_back(m_used);
        }
        lines.Skip(static_cast<std::size_t>(p - begin));
    }

    std::string_view Bytes() const { return std::string_view(m_bytes.data(), m_used); }
    const std::vector<std::size_t>& Ends() const { return m_ends; }

private:
    static constexpr std::size_t kWord = sizeof(std::uint64_t);

    // Room for a word more behind what is used.
    void MakeRoom() {
        if (m_bytes.size() - m_used < kWord) {
            m_bytes.resize(std::max<std::size_t>(m_bytes.size() * 2, 4096));
        }
    }

    // Copies the bytes from p up to the next line feed or end; returns where
    // it stopped (the line feed, or end).
    const char* CopyLine(const char* p, const char* end) {
        if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
            constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
            constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
            constexpr std::uint64_t kFeeds = kOnes * '\n';
            while (end - p >= static_cast<std::ptrdiff_t>(kWord)) {
                MakeRoom();
                std::uint64_t word = 0;
                std::memcpy(&word, p, kWord);
                std::memcpy(&m_bytes[m_used], &word, kWord);
                const std::uint64_t x = word ^ kFeeds;
                // The lowest byte that was a line feed has its high bit set;
                // bits above it may be wrong but are not looked at.
                const std::uint64_t feeds = (x - kOnes) & ~x & kHighs;
                if (feeds != 0) {
                    const auto offset = static_cast<std::size_t>(__builtin_ctzll(feeds) / 8);
                    m_used += offset;
                    return p + offset;
                }
                m_used += kWord;
                p += kWord;
            }
        }
        for (; p != end && *p != '\n'; ++p) {
            MakeRoom();
            m_bytes[m_used++] = *p;
        }
        return p;
    }

    std::string m_bytes;
    std::size_t m_used = 0;
    std::vector<std::size_t> m_ends;
};

// Reads one profile block. A count larger than what the file still holds is a
// damaged file: reading stops at the end of the data instead of inventing the
// missing names.
CProfile ReadProfileBlock(stateformat::LineCursor& lines, PackedNames& names) {
    CProfile profile;
    std::string_view line;
    for (const auto member : kProfileMembers) {
        lines.ReadLine(line);
        profile.*member = line;
    }
    lines.ReadLine(line);
    const long long sentCount = stateformat::ParseCount(line);
    names.Clear();
    names.ReadLines(lines, sentCount);
    // Files we write list the names in ascending order: they are taken over
    // in two copies of the right size. Other orders are sorted once.
    SentDirectories::Filler sent(profile.m_sentDirectories);
    sent.AppendPacked(names.Bytes(), names.Ends());
    sent.Finish();
    return profile;
}

} // namespace

// The end of the data ends the list: a profile block that has begun is kept,
// with the members the file lacks left empty, but no profile is started once
// nothing is left to read, whatever the count says. A damaged count of two
// thousand million therefore yields only the profiles the file holds.
void CProfileList::LoadBytes(std::string_view bytes) {
    stateformat::LineCursor lines(bytes);
    std::string_view line;
    lines.ReadLine(line);
    const long long profileCount = stateformat::ParseCount(line);
    std::vector<CProfile> loaded;
    PackedNames names;
    for (long long i = 0; i < profileCount && !lines.AtEnd(); ++i) {
        loaded.push_back(ReadProfileBlock(lines, names));
    }
    m_profiles = std::move(loaded);
}

bool CProfileList::Load(std::istream& in) {
    std::string bytes;
    if (!stateformat::ReadWholeStream(in, bytes)) {
        return false;
    }
    LoadBytes(bytes);
    return true;
}

bool CProfileList::Save(std::ostream& out) const {
    stateformat::LineWriter writer(out);
    writer.WriteCount(m_profiles.size());
    for (const CProfile& profile : m_profiles) {
        for (const auto member : kProfileMembers) {
            writer.WriteLine(profile.*member);
        }
        writer.WriteCount(profile.m_sentDirectories.size());
        for (std::string_view directory : profile.m_sentDirectories) {
            writer.WriteLine(directory);
        }
    }
    return writer.Finish();
}

namespace {

template <typename Profiles> auto FirstBearing(Profiles& profiles, const std::string& name) {
    return std::find_if(profiles.begin(), profiles.end(),
                        [&name](const CProfile& profile) { return profile.m_strName == name; });
}

} // namespace

bool CProfileList::FindProfile(const std::string& name, CProfile& profile) const {
    const auto found = FirstBearing(m_profiles, name);
    if (found == m_profiles.end()) {
        return false;
    }
    profile = *found;
    return true;
}

void CProfileList::GetProfileNames(std::vector<std::string>& names) const {
    names.clear();
    names.reserve(m_profiles.size());
    for (const CProfile& profile : m_profiles) {
        names.push_back(profile.m_strName);
    }
}

bool CProfileList::IsSent(const std::string& profileName, const std::string& directoryName) const {
    return std::any_of(m_profiles.begin(), m_profiles.end(), [&](const CProfile& profile) {
        return profile.m_strName == profileName && profile.m_sentDirectories.count(directoryName) != 0;
    });
}

// The state file holds one directory name per line, so a name with a line feed
// would come back as two lines and shift everything behind it. Such a mark is
// refused rather than stored under an altered name that no directory bears.
bool CProfileList::MarkSent(const std::string& profileName, const std::string& directoryName) {
    if (directoryName.find('\n') != std::string::npos) {
        return false;
    }
    const auto found = FirstBearing(m_profiles, profileName);
    if (found == m_profiles.end()) {
        return false;
    }
    found->m_sentDirectories.insert(directoryName);
    return true;
}

bool CProfileList::UnmarkSent(const std::string& profileName, const std::string& directoryName) {
    const auto found = FirstBearing(m_profiles, profileName);
    return found != m_profiles.end() && found->m_sentDirectories.erase(directoryName) != 0;
}

void CProfileList::AddProfile(const CProfile& profile) {
    m_profiles.push_back(profile);
}

void CProfileList::UpdateProfile(const std::string& name, const CProfile& values) {
    const auto found = FirstBearing(m_profiles, name);
    if (found == m_profiles.end()) {
        return;
    }
    for (const auto member : kProfileMembers) {
        (*found).*member = values.*member;
    }
}

void CProfileList::RemoveProfile(const std::string& name) {
    const auto found = FirstBearing(m_profiles, name);
    if (found != m_profiles.end()) {
        m_profiles.erase(found);
    }
}

} // namespace vantorel
