// Loading when memory runs out. libxml2's allocator is replaced, through its
// own hook, by one that can be told to fail; this must happen before the
// library allocates anything, hence a program of its own.
#include "directorydb/CDirectoryDatabase.h"
#include "DirectoryDbTestSupport.h"
#include "support/RecordingUserMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

namespace vantorel {
namespace {

using test::kLoadError;
using test::Messages;

// Allocations left before every further one fails; negative: never fail.
std::atomic<long> g_allocationsLeft{-1};

bool MayAllocate() {
    long left = g_allocationsLeft.load();
    while (left >= 0) {
        if (left == 0) {
            return false;
        }
        if (g_allocationsLeft.compare_exchange_weak(left, left - 1)) {
            return true;
        }
    }
    return true;
}

void Free(void* memory) {
    std::free(memory);
}
void* Malloc(size_t size) {
    return MayAllocate() ? std::malloc(size) : nullptr;
}
void* Realloc(void* memory, size_t size) {
    return MayAllocate() ? std::realloc(memory, size) : nullptr;
}
char* Strdup(const char* text) {
    return MayAllocate() ? ::strdup(text) : nullptr;
}

const bool g_installed = xmlMemSetup(Free, Malloc, Realloc, Strdup) == 0;

// Leaves the allocator working again however the test ends.
struct FailAfter {
    explicit FailAfter(long allocations) { g_allocationsLeft = allocations; }
    ~FailAfter() { g_allocationsLeft = -1; }
};

const char kDatabase[] = "<!DOCTYPE r [<!ENTITY e 'x'>]><r><directory name='a&e;' submiturl='http://a/'>"
                         "<variable name='V'><cond value='1'/></variable><item name='i'/></directory>"
                         "<directory name='b'/></r>";
const std::vector<std::string> kNames{"ax", "b"};

TEST(LoadOutOfMemory, NoParserMeansNoDocument) {
    ASSERT_TRUE(g_installed);
    RecordingUserMessages messages;
    CDirectoryDatabase db(messages);
    ASSERT_TRUE(db.LoadFromMemory(kDatabase));
    bool loaded = true;
    {
        FailAfter failing(0);
        loaded = db.LoadFromMemory(kDatabase);
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(messages.Messages(), Messages{kLoadError});
    std::vector<std::string> names{"kept"};
    EXPECT_FALSE(db.GetDirectoryNames(names));
    EXPECT_EQ(names, std::vector<std::string>{"kept"});

    EXPECT_TRUE(db.LoadFromMemory(kDatabase));
    EXPECT_TRUE(db.GetDirectoryNames(names));
    EXPECT_EQ(names, kNames);
}

// Every allocation in turn is made to fail, until the load gets through.
// Each failed load shows "exception on load" exactly once and leaves either
// no document (the parser could not be created) or an empty one.
TEST(LoadOutOfMemory, RunningOutAnywhereIsReportedOnce) {
    ASSERT_TRUE(g_installed);
    int withoutDocument = 0;
    int withEmptyDocument = 0;
    for (long allowed = 0; allowed < 10000; ++allowed) {
        SCOPED_TRACE(allowed);
        RecordingUserMessages messages;
        CDirectoryDatabase db(messages);
        bool loaded = true;
        {
            FailAfter failing(allowed);
            loaded = db.LoadFromMemory(kDatabase);
        }
        std::vector<std::string> names;
        const bool haveDocument = db.GetDirectoryNames(names);
        if (loaded) {
            EXPECT_EQ(messages.Messages(), Messages{});
            EXPECT_EQ(names, kNames);
            break;
        }
        EXPECT_EQ(messages.Messages(), Messages{kLoadError});
        EXPECT_EQ(names, std::vector<std::string>{});
        ++(haveDocument ? withEmptyDocument : withoutDocument);
    }
    EXPECT_GT(withoutDocument, 0);
    EXPECT_GT(withEmptyDocument, 0);
}

} // namespace
} // namespace vantorel
