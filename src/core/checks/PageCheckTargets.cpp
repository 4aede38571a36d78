/*
 * Resolves each directory of a database, in the database's list order, into the address and fill
 * plan the page check uses, and gathers what the database says meanwhile as notes.
 * LoadPageCheckTargets builds a database on its own collector and hands that same collector to
 * BuildPageCheckTargets.
 */
#include "checks/PageCheck.h"

#include <algorithm>

#include "platform/MessageCollector.h"

namespace vantorel {

std::vector<PageCheckTarget> BuildPageCheckTargets(CDirectoryDatabase& database, const CProfile& profile,
                                                   MessageCollector& messages) {
    std::vector<std::string> names;
    database.GetDirectoryNames(names);
    std::vector<PageCheckTarget> targets;
    targets.reserve(names.size());
    for (const std::string& name : names) {
        // The collector is cleared for each directory, so each target's notes hold only what
        // resolving that directory said.
        messages.Clear();
        PageCheckTarget target;
        target.directory = name;
        target.address = database.GetDirectorySubmitPage(name, profile.m_strCategory, profile.m_strSubcategory);
        target.plan = BuildFillPlan(database, name, profile);
        for (const ShownMessage& message : messages.Messages()) {
            // "error on variable" names the variable in its caption. The
            // address and the items ask for the same variables: each note once.
            std::string note = message.caption.empty() ? message.text : message.text + ": " + message.caption;
            // A linear search keeps the notes in the order they were first said, without repeats.
            if (std::find(target.notes.begin(), target.notes.end(), note) == target.notes.end()) {
                target.notes.push_back(std::move(note));
            }
        }
        targets.push_back(std::move(target));
    }
    return targets;
}

std::optional<std::vector<PageCheckTarget>> LoadPageCheckTargets(const std::string& databasePath,
                                                                 const CProfile& profile, std::string& error) {
    MessageCollector messages;
    CDirectoryDatabase database(messages);
    // On failure the database's LoadProblem text becomes the error, and no targets are built.
    if (!database.LoadFile(databasePath)) {
        error = database.LoadProblem();
        return std::nullopt;
    }
    return BuildPageCheckTargets(database, profile, messages);
}

} // namespace vantorel
