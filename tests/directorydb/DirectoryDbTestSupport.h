/*
 * Shared GoogleTest support for the directory database tests. PrintTo overloads and an equality
 * for DirectoryItem make failed comparisons show readable values. Constants give the exact
 * messages the database is expected to show. The fixture pairs a CDirectoryDatabase with a
 * RecordingUserMessages so each test can check both results and what was reported.
 */
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "directorydb/CDirectoryDatabase.h"
#include "support/RecordingUserMessages.h"

namespace vantorel {

// Lets GoogleTest print the messages of a failed comparison readably.
inline void PrintTo(const ShownMessage& message, std::ostream* out) {
    *out << "{\"" << message.text << "\", \"" << message.caption << "\", " << MessageIconName(message.icon) << "}";
}

inline void PrintTo(const DirectoryItem& item, std::ostream* out) {
    *out << "{\"" << item.name << "\", " << static_cast<int>(item.type) << ", " << item.index << ", \"" << item.value
         << "\"}";
}

// Compares all four fields, which EXPECT_EQ on item lists relies on.
inline bool operator==(const DirectoryItem& a, const DirectoryItem& b) {
    return a.name == b.name && a.type == b.type && a.index == b.index && a.value == b.value;
}

namespace test {

using Messages = std::vector<ShownMessage>;

// Text, caption and icon must all match what RecordingUserMessages recorded for a comparison to
// pass.
inline const ShownMessage kSubmitPageError{"Error while GetDirectorySubmitPage", "Error", MessageIcon::Error};
inline const ShownMessage kOnSubmitError{"Error while retrieving directory names", "Error", MessageIcon::Error};
inline const ShownMessage kLoadError{"exception on load", "", MessageIcon::None};

inline ShownMessage VariableError(const std::string& variable) {
    return ShownMessage{"error on variable", variable, MessageIcon::None};
}

inline ShownMessage ControlTypeError(const std::string& directory) {
    return ShownMessage{"unsuported control type", directory, MessageIcon::Error};
}

// A database that records what it shows, loaded from text in the test.
class DirectoryDbTest : public ::testing::Test {
protected:
    // Fails the test if the text does not load or if loading showed any message. A failed ASSERT
    // here returns only from this helper, not from the calling test.
    void LoadXml(const std::string& xml) {
        ASSERT_TRUE(db.LoadFromMemory(xml)) << xml;
        ASSERT_EQ(messages.Messages(), Messages{});
    }

    std::vector<std::string> Names() {
        std::vector<std::string> names;
        EXPECT_TRUE(db.GetDirectoryNames(names));
        return names;
    }

    std::vector<DirectoryItem> Items(const std::string& name, const std::string& category = "",
                                     const std::string& subcategory = "") {
        std::vector<DirectoryItem> items;
        EXPECT_TRUE(db.GetDirectoryItems(name, category, subcategory, items));
        return items;
    }

    RecordingUserMessages messages;
    // Declared after messages so it is built with a live recorder, since members are initialised
    // in declaration order.
    CDirectoryDatabase db{messages};
};

} // namespace test
} // namespace vantorel
