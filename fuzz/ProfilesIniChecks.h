#pragma once

// The properties profiles.ini must have for any input whatever: a file that
// is read is written back as one that reads again, giving every profile the
// same extras. Shared by the fuzz target and the regression test.

#include <sstream>
#include <string>

#include "profiles/ProfilesIni.h"

namespace vantorel::fuzz {

// Empty when the input behaves, otherwise what went wrong.
inline std::string CheckProfilesIni(const std::string& bytes) {
    ProfilesIni ini;
    std::string error;
    if (!ini.Parse(bytes, error)) {
        return error.empty() ? "refused without a reason" : std::string();
    }
    // The profiles the file names as they stand (escaped names only match by chance).
    CProfileList profiles;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("name=", 0) == 0) {
            CProfile profile;
            profile.m_strName = line.substr(5);
            profiles.AddProfile(profile);
        }
    }
    ini.Apply(profiles);
    CProfileList updated = profiles;
    ini.Update(updated);
    ProfilesIni again;
    if (!again.Parse(ini.Bytes(), error)) {
        return "the written file is not read back: " + error;
    }
    CProfileList reread;
    for (const CProfile& profile : profiles.Profiles()) {
        CProfile bare;
        bare.m_strName = profile.m_strName;
        reread.AddProfile(bare);
    }
    again.Apply(reread);
    for (std::size_t i = 0; i < reread.Profiles().size(); ++i) {
        const ProfileExtras& before = updated.Profiles()[i].Extras();
        const ProfileExtras& after = reread.Profiles()[i].Extras();
        if (before.titleVariants != after.titleVariants || before.descriptionVariants != after.descriptionVariants ||
            before.skip != after.skip || before.fields != after.fields) {
            return "profile " + std::to_string(i) + " has other extras after a write";
        }
    }
    return {};
}

} // namespace vantorel::fuzz
