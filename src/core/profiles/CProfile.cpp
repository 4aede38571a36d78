#include "profiles/CProfile.h"

#include <algorithm>

#include "profiles/StateFormat.h"

namespace vantorel {

using stateformat::kProfileMembers;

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
    for (long long i = 0; i < sentCount && reader.ReadLine(line); ++i) {
        // Files we write list the names in ascending order, so the hint makes
        // each insertion constant time; other orders still end up sorted.
        profile.m_sentDirectories.emplace_hint(profile.m_sentDirectories.end(), std::move(line));
    }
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
        for (const std::string& directory : profile.m_sentDirectories) {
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
