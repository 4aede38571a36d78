#include "profiles/ProfilesIni.h"

#include <glib.h>

#include <cerrno>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/ReplacementFile.h"
#include "profiles/StateFile.h"

namespace vantorel {

namespace {

constexpr const char* kNameKey = "name";
constexpr const char* kTitleVariantsKey = "title-variants";
constexpr const char* kDescriptionVariantsKey = "description-variants";
constexpr const char* kSkipKey = "skip";
constexpr std::string_view kFieldPrefix = "field-";

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
struct StrvFree {
    void operator()(gchar** strv) const { g_strfreev(strv); }
};
using StrvPtr = std::unique_ptr<gchar*, StrvFree>;
struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};
using GStringPtr = std::unique_ptr<gchar, GFree>;

// The strings of a NULL-terminated list (absent: none).
std::vector<std::string> Strings(gchar** strv) {
    std::vector<std::string> strings;
    for (gchar** item = strv; item != nullptr && *item != nullptr; ++item) {
        strings.emplace_back(*item);
    }
    return strings;
}

// The custom field a key stands for, or "" for a key of another kind.
std::string_view FieldNameOfKey(std::string_view key) {
    if (key.substr(0, kFieldPrefix.size()) != kFieldPrefix) {
        return {};
    }
    const std::string_view name = key.substr(kFieldPrefix.size());
    return IsCustomFieldName(name) ? name : std::string_view();
}

bool IsUtf8(const std::string& text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) != FALSE;
}

bool AllUtf8(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        if (!IsUtf8(text)) {
            return false;
        }
    }
    return true;
}

// Whether a profile and its extras can be written into a UTF-8 key file.
bool Storable(const CProfile& profile) {
    const ProfileExtras& extras = profile.Extras();
    if (!IsUtf8(profile.m_strName) || !AllUtf8(extras.titleVariants) || !AllUtf8(extras.descriptionVariants) ||
        !AllUtf8(extras.skip)) {
        return false;
    }
    for (const CustomField& field : extras.fields) {
        if (!IsCustomFieldName(field.name) || !IsUtf8(field.value)) {
            return false;
        }
    }
    return true;
}

} // namespace

struct ProfilesIni::KeyFile {
    GKeyFile* file = g_key_file_new();
    ~KeyFile() { g_key_file_free(file); }

    std::vector<std::string> Groups() const { return Strings(StrvPtr(g_key_file_get_groups(file, nullptr)).get()); }
    std::vector<std::string> Keys(const std::string& group) const {
        return Strings(StrvPtr(g_key_file_get_keys(file, group.c_str(), nullptr, nullptr)).get());
    }
    bool Has(const std::string& group, const char* key) const {
        return g_key_file_has_key(file, group.c_str(), key, nullptr) != FALSE;
    }

    // A string value, unescaped; false with the reason when it cannot be read.
    bool String(const std::string& group, const char* key, std::string& value, std::string& error) const {
        GError* raw = nullptr;
        GStringPtr text(g_key_file_get_string(file, group.c_str(), key, &raw));
        ErrorPtr failure(raw);
        if (!text) {
            error = failure ? failure->message : "unreadable";
            return false;
        }
        value = text.get();
        return true;
    }

    // A string list; an absent key is an empty list.
    bool List(const std::string& group, const char* key, std::vector<std::string>& items, std::string& error) const {
        items.clear();
        if (!Has(group, key)) {
            return true;
        }
        GError* raw = nullptr;
        StrvPtr list(g_key_file_get_string_list(file, group.c_str(), key, nullptr, &raw));
        ErrorPtr failure(raw);
        if (!list) {
            error = failure ? failure->message : "unreadable";
            return false;
        }
        items = Strings(list.get());
        return true;
    }

    // The extras a group holds (its group name set), or false with the reason.
    bool Extras(const std::string& group, ProfileExtras& extras, std::string& error) const {
        extras = ProfileExtras();
        extras.group = group;
        if (!List(group, kTitleVariantsKey, extras.titleVariants, error) ||
            !List(group, kDescriptionVariantsKey, extras.descriptionVariants, error) ||
            !List(group, kSkipKey, extras.skip, error)) {
            return false;
        }
        for (const std::string& key : Keys(group)) {
            const std::string_view name = FieldNameOfKey(key);
            if (name.empty()) {
                continue;
            }
            std::string value;
            if (!String(group, key.c_str(), value, error)) {
                return false;
            }
            extras.fields.push_back(CustomField{std::string(name), std::move(value)});
        }
        return true;
    }

    // Sets a string unless it holds that value already, so that a key the
    // user wrote keeps its spelling while its value stays.
    void SetString(const std::string& group, const char* key, const std::string& value) {
        std::string current;
        std::string error;
        if (Has(group, key) && String(group, key, current, error) && current == value) {
            return;
        }
        g_key_file_set_string(file, group.c_str(), key, value.c_str());
    }

    void SetList(const std::string& group, const char* key, const std::vector<std::string>& items) {
        std::vector<std::string> current;
        std::string error;
        if (Has(group, key) && List(group, key, current, error) && current == items) {
            return;
        }
        if (items.empty()) {
            g_key_file_remove_key(file, group.c_str(), key, nullptr);
            return;
        }
        std::vector<const gchar*> pointers;
        pointers.reserve(items.size());
        for (const std::string& item : items) {
            pointers.push_back(item.c_str());
        }
        g_key_file_set_string_list(file, group.c_str(), key, pointers.data(), pointers.size());
    }

    // Writes the profile's name and extras into its group; keys of other
    // kinds stay. The custom fields keep the extras' order, which is the
    // order the fill replaces them in.
    void Write(const std::string& group, const CProfile& profile) {
        const ProfileExtras& extras = profile.Extras();
        SetString(group, kNameKey, profile.m_strName);
        SetList(group, kTitleVariantsKey, extras.titleVariants);
        SetList(group, kDescriptionVariantsKey, extras.descriptionVariants);
        SetList(group, kSkipKey, extras.skip);
        std::vector<std::string> fieldKeys;
        for (const std::string& key : Keys(group)) {
            if (!FieldNameOfKey(key).empty()) {
                fieldKeys.push_back(key);
            }
        }
        std::vector<std::string> wanted;
        for (const CustomField& field : extras.fields) {
            wanted.push_back(std::string(kFieldPrefix) + field.name);
        }
        if (fieldKeys != wanted) {
            for (const std::string& key : fieldKeys) {
                g_key_file_remove_key(file, group.c_str(), key.c_str(), nullptr);
            }
        }
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            SetString(group, wanted[i].c_str(), extras.fields[i].value);
        }
    }
};

ProfilesIni::ProfilesIni() : m_file(std::make_unique<KeyFile>()) {}
ProfilesIni::~ProfilesIni() = default;
ProfilesIni::ProfilesIni(ProfilesIni&&) noexcept = default;
ProfilesIni& ProfilesIni::operator=(ProfilesIni&&) noexcept = default;

bool ProfilesIni::Parse(std::string_view bytes, std::string& errorText) {
    auto file = std::make_unique<KeyFile>();
    m_owned.clear();
    // GLib would read a value only up to a NUL byte, and the next write
    // would lose the rest.
    if (bytes.find('\0') != std::string_view::npos) {
        m_file = std::make_unique<KeyFile>();
        errorText = "the file holds a NUL byte";
        return false;
    }
    GError* raw = nullptr;
    const GKeyFileFlags flags = static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS);
    const gboolean loaded = g_key_file_load_from_data(file->file, bytes.data(), bytes.size(), flags, &raw);
    ErrorPtr failure(raw);
    if (!loaded) {
        m_file = std::make_unique<KeyFile>();
        errorText = failure ? failure->message : "not a key file";
        return false;
    }
    // Every value of ours must be readable, so that nothing the user wrote
    // is dropped on the next write.
    for (const std::string& group : file->Groups()) {
        std::string name;
        ProfileExtras extras;
        if ((file->Has(group, kNameKey) && !file->String(group, kNameKey, name, errorText)) ||
            !file->Extras(group, extras, errorText)) {
            errorText = "group [" + group + "]: " + errorText;
            m_file = std::make_unique<KeyFile>();
            return false;
        }
    }
    m_file = std::move(file);
    return true;
}

void ProfilesIni::Apply(CProfileList& profiles) {
    m_owned.clear();
    // Each name's first profile; a group can only belong to that one.
    std::map<std::string, std::size_t> firstBearing;
    const std::vector<CProfile>& list = profiles.Profiles();
    for (std::size_t i = 0; i < list.size(); ++i) {
        firstBearing.emplace(list[i].m_strName, i);
    }
    std::vector<ProfileExtras> found(list.size());
    std::vector<bool> taken(list.size(), false);
    for (const std::string& group : m_file->Groups()) {
        std::string name;
        std::string error;
        if (!m_file->Has(group, kNameKey) || !m_file->String(group, kNameKey, name, error)) {
            continue;
        }
        const auto profile = firstBearing.find(name);
        if (profile == firstBearing.end() || taken[profile->second]) {
            continue;
        }
        if (m_file->Extras(group, found[profile->second], error)) {
            taken[profile->second] = true;
            m_owned.insert(group);
        }
    }
    // Only the first profile bearing a name is reachable by name; later ones
    // cannot carry extras and get none.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].Extras() != found[i] && firstBearing[list[i].m_strName] == i) {
            profiles.SetExtras(list[i].m_strName, std::move(found[i]));
        }
    }
}

void ProfilesIni::Update(CProfileList& profiles) {
    std::set<std::string> carried;
    std::map<std::string, std::size_t> firstBearing;
    const std::vector<CProfile>& list = profiles.Profiles();
    for (std::size_t i = 0; i < list.size(); ++i) {
        firstBearing.emplace(list[i].m_strName, i);
    }
    // Groups whose profile is gone are dropped. A profile that another of the
    // same name hides keeps its group as it is: it is neither dropped nor
    // written, as nothing can reach that profile by its name.
    for (const CProfile& profile : list) {
        carried.insert(profile.Extras().group);
    }
    for (auto owned = m_owned.begin(); owned != m_owned.end();) {
        if (carried.count(*owned) == 0) {
            g_key_file_remove_group(m_file->file, owned->c_str(), nullptr);
            owned = m_owned.erase(owned);
        } else {
            ++owned;
        }
    }
    std::set<std::string> written;
    unsigned next = 1;
    for (std::size_t i = 0; i < profiles.Profiles().size(); ++i) {
        const CProfile& profile = profiles.Profiles()[i];
        if (firstBearing[profile.m_strName] != i || !Storable(profile)) {
            continue;
        }
        ProfileExtras extras = profile.Extras();
        std::string group = extras.group;
        // A group that is another's, or not ours, is not taken over.
        const bool ours = !group.empty() && m_owned.count(group) != 0 && written.count(group) == 0;
        if (!ours) {
            if (extras.HoldsNothing()) {
                if (!group.empty()) {
                    profiles.SetExtras(profile.m_strName, ProfileExtras());
                }
                continue;
            }
            do {
                group = "profile-" + std::to_string(next++);
            } while (g_key_file_has_group(m_file->file, group.c_str()) != FALSE);
        }
        const std::string name = profile.m_strName; // SetExtras below may move the profile's extras
        m_file->Write(group, profile);
        written.insert(group);
        m_owned.insert(group);
        if (extras.HoldsNothing() && m_file->Keys(group) == std::vector<std::string>{kNameKey}) {
            // Nothing left to keep: the group goes, and the profile is as one that never had extras.
            g_key_file_remove_group(m_file->file, group.c_str(), nullptr);
            m_owned.erase(group);
            profiles.SetExtras(name, ProfileExtras());
        } else if (extras.group != group) {
            extras.group = group;
            profiles.SetExtras(name, std::move(extras));
        }
    }
}

std::string ProfilesIni::Bytes() const {
    gsize length = 0;
    GStringPtr data(g_key_file_to_data(m_file->file, &length, nullptr));
    return data ? std::string(data.get(), length) : std::string();
}

ProfilesIniKeeper::ProfilesIniKeeper(std::filesystem::path path) : m_path(std::move(path)) {}

bool ProfilesIniKeeper::Read(CProfileList& profiles, std::string& errorText) {
    errorText.clear();
    std::string bytes;
    int error = 0;
    if (!ReadFileBytes(m_path, bytes, error)) {
        m_exists = error != ENOENT;
        if (error != ENOENT) {
            m_refused = true;
            errorText = "Could not read " + m_path.string() + ": " + std::generic_category().message(error);
        }
        m_ini.Apply(profiles);
        return false;
    }
    m_exists = true;
    std::string reason;
    if (!m_ini.Parse(bytes, reason)) {
        m_refused = true;
        errorText = "Could not read " + m_path.string() + ": " + reason;
        m_ini.Apply(profiles);
        return false;
    }
    m_written = std::move(bytes);
    m_ini.Apply(profiles);
    return true;
}

bool ProfilesIniKeeper::Write(CProfileList& profiles, std::string& errorText) {
    errorText.clear();
    if (m_refused) {
        errorText = "The profiles' titles, fields and skip lists were not saved: " + m_path.string() +
                    " could not be read when it was opened, and it is kept as it is.";
        return false;
    }
    m_ini.Update(profiles);
    std::string bytes = m_ini.Bytes();
    if (m_exists ? bytes == m_written : bytes.empty()) {
        return true;
    }
    if (!WriteFileReplacing(m_path, bytes, kDataFileMode, errorText)) {
        return false;
    }
    m_exists = true;
    m_written = std::move(bytes);
    return true;
}

bool ReadProfilesWithExtras(const std::filesystem::path& stateFile, ProfilesIniKeeper& ini,
                            std::string& lastProfileName, CProfileList& profiles, std::string& error) {
    if (!ReadStateFile(stateFile, lastProfileName, profiles, error) && !error.empty()) {
        return false;
    }
    return ini.Read(profiles, error) || error.empty();
}

} // namespace vantorel
