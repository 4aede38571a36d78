#include "profiles/CProfile.h"

#include <algorithm>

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

// Reads one profile block. A count larger than what the file still holds is a
// damaged file: reading stops at the end of the data instead of inventing the
// missing names.
CProfile ReadProfileBlock(stateformat::LineReader& reader) {
    CProfile profile;
    for (const auto member : kProfileMembers) {
        reader.ReadLine(profile.*member);
    }
    std::string line;
    reader.ReadLine(line);
    const long long sentCount = stateformat::ParseCount(line);
    // Files we write list the names in ascending order, so each is appended
    // in its place; other orders are sorted once at the end.
    SentDirectories::Filler sent(profile.m_sentDirectories);
    std::string_view name;
    for (long long i = 0; i < sentCount && reader.ReadLine(name); ++i) {
        sent.Append(name);
    }
    sent.Finish();
    return profile;
}

} // namespace

// The end of the data ends the list: a profile block that has begun is kept,
// with the members the file lacks left empty, but no profile is started once
// nothing is left to read, whatever the count says. A damaged count of two
// thousand million therefore yields only the profiles the file holds.
bool CProfileList::Load(std::istream& in) {
    if (in.fail()) {
        return false;
    }
    stateformat::LineReader reader(in);
    std::string line;
    reader.ReadLine(line);
    const long long profileCount = stateformat::ParseCount(line);
    std::vector<CProfile> loaded;
    for (long long i = 0; i < profileCount && !reader.AtEnd(); ++i) {
        loaded.push_back(ReadProfileBlock(reader));
    }
    if (reader.Failed()) {
        return false;
    }
    m_profiles = std::move(loaded);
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
