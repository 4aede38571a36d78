// Kept apart from FillPlan.cpp so that code using only the pure plan builder
// does not pull in the directory database.
#include "automation/FillPlan.h"

namespace vantorel {

FillPlan BuildFillPlan(CDirectoryDatabase& database, const std::string& directory, const CProfile& profile) {
    std::vector<DirectoryItem> items;
    database.GetDirectoryItems(directory, profile.m_strCategory, profile.m_strSubcategory, items);
    return BuildFillPlan(items, profile, directory);
}

} // namespace vantorel
