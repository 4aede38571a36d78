#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "profiles/CProfile.h"

namespace vantorel {

// profiles.ini: a GLib key file (UTF-8) beside the state file, one group per
// profile with extras:
//
//   [client-1]
//   name=Site
//   title-variants=Second title;Short
//   description-variants=Another description
//   skip=Alpha Links;Zeta & Co
//   field-phone=+1 555 0100
//
// The group's name is free; `name` is the profile's name exactly as in the
// state file, and the first group bearing a name counts. Lists are GKeyFile
// string lists (';' between items, "\;" inside one). A group that names no
// profile, a later group naming the same profile, comments and keys of other
// kinds are all kept as they are.
class ProfilesIni {
public:
    ProfilesIni();
    ~ProfilesIni();
    ProfilesIni(ProfilesIni&&) noexcept;
    ProfilesIni& operator=(ProfilesIni&&) noexcept;

    // Reads the file's bytes. False, with a reason for the user in errorText
    // and the object then empty, when they are not a valid UTF-8 key file or a
    // value of ours cannot be read.
    bool Parse(std::string_view bytes, std::string& errorText);

    // Gives every profile the extras of the first group that bears its name
    // (the first profile bearing a name takes them), and none to the others.
    void Apply(CProfileList& profiles);

    // Brings the file's groups up to date with the list: a profile's group
    // takes its name and extras (it keeps its own group's name through a
    // rename); the group of a profile that is gone is dropped; a profile that
    // has extras and no group yet gets a new one, whose name it keeps.
    // Groups that never belonged to a profile stay as they are.
    void Update(CProfileList& profiles);

    // The file's bytes as GLib writes them; empty when there is no group.
    std::string Bytes() const;

private:
    struct KeyFile;
    std::unique_ptr<KeyFile> m_file;
    // The groups that belong to a profile (matched by Apply or made by Update).
    std::set<std::string> m_owned;
};

// The one profiles.ini of a session, kept by the state file's rule: a file
// that is there but cannot be read is reported once, left exactly as it is
// and never written, until the program is started again. A missing file is
// no fault, and one is created only when some profile has extras.
class ProfilesIniKeeper {
public:
    explicit ProfilesIniKeeper(std::filesystem::path path);

    // Reads the file and gives the profiles their extras. False with a reason
    // for the user in errorText when the file could not be read; errorText
    // is empty when there is no file.
    bool Read(CProfileList& profiles, std::string& errorText);

    // Writes the file for the list (see ProfilesIni::Update), through a
    // temporary file renamed over the old one, private (0600). Nothing is
    // written when the bytes would not change. False with a reason in
    // errorText when the write failed or is refused after a failed read.
    bool Write(CProfileList& profiles, std::string& errorText);

    bool WritesRefused() const { return m_refused; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    ProfilesIni m_ini;
    std::string m_written; // the file's bytes as last read or written
    bool m_exists = false;
    bool m_refused = false;
};

// The data folder's profiles for a command that reads them once: the state
// file, then the extras that `ini` (its profiles.ini) gives them. A missing
// file of either means none. False with the reason in error when either is
// there but cannot be read.
bool ReadProfilesWithExtras(const std::filesystem::path& stateFile, ProfilesIniKeeper& ini,
                            std::string& lastProfileName, CProfileList& profiles, std::string& error);

} // namespace vantorel
