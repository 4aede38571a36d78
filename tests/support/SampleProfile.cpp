/*
 * Builds one fully filled profile whose address and e-mail are made from the given name.
 */
#include "support/SampleProfile.h"

namespace vantorel::test {

CProfile SampleProfile(const std::string& name, const std::string& category, const std::string& subcategory) {
    CProfile profile;
    profile.m_strName = name;
    profile.m_strUrl = "http://" + name + ".example/tools?a=1&b=2";
    profile.m_strLinkTitle = "Acme \"Tools\" & <Sons>";
    // The escapes are UTF-8 bytes, so the text stays the same whatever the compiler's source
    // encoding.
    profile.m_strDescription = "Hand-made tools \xE2\x80\x94 qualit\xC3\xA9 <b>garantie</b>, 'since' 1999";
    profile.m_strCategory = category;
    profile.m_strSubcategory = subcategory;
    profile.m_strKeywords = "tools, hammers";
    profile.m_strEmail = "owner@" + name + ".example";
    profile.m_strFirstName = "Zo\xC3\xAB";
    profile.m_strLastName = "Lee";
    return profile;
}

} // namespace vantorel::test
