/*
 * Checks that ObjectRegistry answers for an address only between its Add and its Remove, and only
 * under the type name it was entered with. Handles are plain integers that the tests never read
 * through, so stale, shifted and zero ones can be asked about. The registry is static and shared
 * by the whole process, which is why the counts are measured against a starting value and the
 * tests take out what they enter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tessel/core/ObjectRegistry.h"

using tessel::ObjectRegistry;

namespace {

struct Thing {
    int value = 7;
};

uintptr_t HandleOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

} // namespace

TEST(ObjectRegistryTest, FindsOnlyLiveObjectsOfTheirOwnType) {
    Thing thing;
    EXPECT_EQ(ObjectRegistry::Find<Thing>(HandleOf(&thing), "Thing"), nullptr);
    ObjectRegistry::Add(&thing, "Thing");
    EXPECT_EQ(ObjectRegistry::Find<Thing>(HandleOf(&thing), "Thing"), &thing);
    // The type is compared by content, not by the address of the text.
    std::string sameName = "Thing";
    EXPECT_TRUE(ObjectRegistry::Contains(HandleOf(&thing), sameName.c_str()));
    EXPECT_EQ(ObjectRegistry::Find<Thing>(HandleOf(&thing), "Other"), nullptr);
    EXPECT_EQ(ObjectRegistry::Find<Thing>(HandleOf(&thing) + 1, "Thing"),
              nullptr); // inside, not at, the object
    EXPECT_EQ(ObjectRegistry::Find<Thing>(0, "Thing"), nullptr);
    EXPECT_FALSE(ObjectRegistry::Contains(HandleOf(&thing), nullptr));
    ObjectRegistry::Remove(&thing);
    EXPECT_EQ(ObjectRegistry::Find<Thing>(HandleOf(&thing), "Thing"), nullptr);
    ObjectRegistry::Add(nullptr, "Thing"); // nothing to enter
    EXPECT_FALSE(ObjectRegistry::Contains(0, "Thing"));
}

// Many live objects at once (a burst of packets waiting in the queue): entries
// that leave make room without hiding the ones that stay.
TEST(ObjectRegistryTest, ManyEntriesComeAndGoWithoutLosingAny) {
    std::vector<Thing> things(20000);
    uint64_t before = ObjectRegistry::Count();
    for (Thing& t : things)
        ObjectRegistry::Add(&t, "Thing");
    EXPECT_EQ(ObjectRegistry::Count(), before + things.size());
    for (size_t round = 0; round < 3; ++round) {
        for (size_t i = round % 2; i < things.size(); i += 2)
            ObjectRegistry::Remove(&things[i]);
        size_t wrong = 0;
        // Contains should hold for the indexes of the other parity. Round 1 removes the odd ones,
        // so for i = 4 the right side is 0 != 1, true, and for i = 5 it is false. Disagreements
        // are summed, which gives one message a round instead of thousands.
        for (size_t i = 0; i < things.size(); ++i)
            wrong += ObjectRegistry::Contains(HandleOf(&things[i]), "Thing") != (i % 2 != round % 2) ? 1 : 0;
        EXPECT_EQ(wrong, 0u) << "round " << round;
        // The removed half goes back in, so that the next round starts with all 20000 entered
        // again.
        for (size_t i = round % 2; i < things.size(); i += 2)
            ObjectRegistry::Add(&things[i], "Thing");
    }
    for (Thing& t : things)
        ObjectRegistry::Remove(&t);
    EXPECT_EQ(ObjectRegistry::Count(), before);
}

TEST(ObjectRegistryTest, ScriptNumbersBecomeHandlesOnlyWhenTheyCanBeAddresses) {
    struct Case {
        double number;
        uintptr_t handle;
    } cases[] = {
        {4096.0, 4096},    {140737488355328.0, 140737488355328u}, // 2^47, a high user-space address
        {0.0, 0},          {-4096.0, 0},
        {4096.5, 0},       {9007199254740992.0, 0}, // 2^53: no longer exact
        {1e300, 0},        {std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectRegistry::HandleFromNumber(c.number), c.handle) << c.number;
}

TEST(ObjectRegistryTest, EntersAndLooksUpFromSeveralThreadsAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    // Sized before the first thread starts, so the addresses the threads hold stay put.
    std::vector<Thing> things(kThreads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. Each
        // thread enters and removes only its own Thing, so its lookups have one right answer
        // whatever the others do.
        threads.emplace_back([&, t] {
            Thing* mine = &things[t];
            for (int i = 0; i < kRounds; ++i) {
                ObjectRegistry::Add(mine, "Thing");
                if (ObjectRegistry::Find<Thing>(HandleOf(mine), "Thing") != mine)
                    ++wrong;
                ObjectRegistry::Remove(mine);
                if (ObjectRegistry::Contains(HandleOf(mine), "Thing"))
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
