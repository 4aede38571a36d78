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

void SentDirectories::Filler::AppendPacked(std::string bytes, std::vector<std::size_t> ends) {
    // Names in strictly ascending order into an empty set, as files we write
    // hold them, are taken over whole.
    if (m_sorted && m_sent.m_ends.empty()) {
        bool ascending = true;
        const std::string_view all(bytes);
        std::string_view previous;
        std::size_t begin = 0;
        for (std::size_t i = 0; i < ends.size() && ascending; ++i) {
            const std::string_view name(all.data() + begin, ends[i] - begin);
            ascending = i == 0 || CompareBytes(previous, name) < 0;
            previous = name;
            begin = ends[i];
        }
        if (ascending) {
            m_sent.m_bytes = std::move(bytes);
            m_sent.m_ends = std::move(ends);
            return;
        }
    }
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        Append(std::string_view(bytes.data() + begin, end - begin));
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

// Reads the marks of profile blocks: each block's names go, one after the
// other, into buffers of their exact size. A large file holds a million short
// lines, so the line feeds are found first, eight bytes at a time, and each
// name is then copied once; a search, a copy and a growing buffer per line
// would cost several times the reading of the file.
class NameBlockReader {
public:
    // Up to count lines from lines into bytes and ends (where each ends in bytes).
    void Read(stateformat::LineCursor& lines, long long count, std::string& bytes, std::vector<std::size_t>& ends) {
        const std::string_view rest = lines.Rest();
        const std::size_t wanted =
            count <= 0 ? 0 : static_cast<std::size_t>(std::min<unsigned long long>(count, rest.size()));
        FindFeeds(rest, wanted);
        // A last line without a line feed ends at the end of the data.
        const std::size_t lastBegin = m_feeds.empty() ? 0 : m_feeds.back() + 1;
        const bool openLast = m_feeds.size() < wanted && lastBegin < rest.size();
        std::size_t total = openLast ? rest.size() - lastBegin : 0;
        std::size_t begin = 0;
        for (const std::size_t feed : m_feeds) {
            total += TextEnd(rest, begin, feed) - begin;
            begin = feed + 1;
        }
        bytes.resize(total);
        ends.resize(m_feeds.size() + (openLast ? 1 : 0));
        std::size_t used = 0;
        begin = 0;
        for (std::size_t i = 0; i < m_feeds.size(); ++i) {
            const std::size_t length = TextEnd(rest, begin, m_feeds[i]) - begin;
            std::memcpy(&bytes[used], rest.data() + begin, length);
            used += length;
            ends[i] = used;
            begin = m_feeds[i] + 1;
        }
        if (openLast) {
            std::memcpy(&bytes[used], rest.data() + lastBegin, rest.size() - lastBegin);
            ends.back() = total;
            begin = rest.size();
        }
        lines.Skip(begin);
    }

private:
    // Where the text of a line from begin to its line feed ends: before a
    // carriage return right before the feed.
    static std::size_t TextEnd(std::string_view rest, std::size_t begin, std::size_t feed) {
        return feed > begin && rest[feed - 1] == '\r' ? feed - 1 : feed;
    }

    // The positions of the first `wanted` line feeds in rest (fewer when it holds fewer).
    void FindFeeds(std::string_view rest, std::size_t wanted) {
        m_feeds.clear();
        const char* const data = rest.data();
        const std::size_t size = rest.size();
        std::size_t i = 0;
        if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
            constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
            constexpr std::uint64_t kFeeds = 0x0A0A0A0A0A0A0A0AULL;
            for (; m_feeds.size() < wanted && size - i >= 8; i += 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, data + i, 8);
                const std::uint64_t x = word ^ kFeeds;
                // The high bit of each byte that was a line feed, and no other bit.
                std::uint64_t feeds = ~(((x & kLows) + kLows) | x | kLows);
                while (feeds != 0 && m_feeds.size() < wanted) {
                    m_feeds.push_back(i + static_cast<std::size_t>(__builtin_ctzll(feeds) / 8));
                    feeds &= feeds - 1;
                }
            }
        }
        for (; m_feeds.size() < wanted && i < size; ++i) {
            if (data[i] == '\n') {
                m_feeds.push_back(i);
            }
        }
    }

    std::vector<std::size_t> m_feeds; // kept from block to block
};

// Reads one profile block. A count larger than what the file still holds is a
// damaged file: reading stops at the end of the data instead of inventing the
// missing names.
CProfile ReadProfileBlock(stateformat::LineCursor& lines, NameBlockReader& names) {
    CProfile profile;
    std::string_view line;
    for (const auto member : kProfileMembers) {
        lines.ReadLine(line);
        profile.*member = line;
    }
    lines.ReadLine(line);
    const long long sentCount = stateformat::ParseCount(line);
    std::string bytes;
    std::vector<std::size_t> ends;
    names.Read(lines, sentCount, bytes, ends);
    // Files we write list the names in ascending order: the buffers are then
    // taken over as they are. Other orders are sorted once.
    SentDirectories::Filler sent(profile.m_sentDirectories);
    sent.AppendPacked(std::move(bytes), std::move(ends));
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
    NameBlockReader names;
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

// IsSent answers for every profile of the name, so the mark is taken from
// each of them: afterwards IsSent says no, as the user asked.
bool CProfileList::UnmarkSent(const std::string& profileName, const std::string& directoryName) {
    bool taken = false;
    for (CProfile& profile : m_profiles) {
        if (profile.m_strName == profileName && profile.m_sentDirectories.erase(directoryName) != 0) {
            taken = true;
        }
    }
    return taken;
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
