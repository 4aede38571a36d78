#pragma once

#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vantorel {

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
    std::set<std::string> m_sentDirectories;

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
    // Writes line 2 and all profile blocks. False when the stream failed.
    bool Save(std::ostream& out) const;

    bool FindProfile(const std::string& name, CProfile& profile) const;
    void GetProfileNames(std::vector<std::string>& names) const;
    bool IsSent(const std::string& profileName, const std::string& directoryName) const;
    // False when no profile bears the name, and also when the directory name
    // holds a line feed, which the state file cannot store (nothing changes).
    bool MarkSent(const std::string& profileName, const std::string& directoryName);
    void AddProfile(const CProfile& profile);
    void UpdateProfile(const std::string& name, const CProfile& values);
    void RemoveProfile(const std::string& name);

    const std::vector<CProfile>& Profiles() const { return m_profiles; }

private:
    std::vector<CProfile> m_profiles;
};

} // namespace vantorel
