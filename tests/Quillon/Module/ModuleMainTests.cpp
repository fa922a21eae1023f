/*
 * Session ids are taken by eight threads at once, then pooled and sorted after the joins, so that
 * gaps and repeats show up across all threads. A second test asks the registry for the module and
 * for five of its value classes by name.
 */
#include "Quillon/Types.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(SessionUniqueIds, AreContiguousAndDistinctAcrossThreads)
{
    constexpr int Threads = 8;
    constexpr int PerThread = 5000;
    std::vector<std::vector<std::int64_t>> taken(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        // Each thread appends to its own vector, so no lock is needed; t is captured by value
        // because the loop goes on changing it.
        workers.emplace_back([&taken, t] {
            for (int i = 0; i < PerThread; ++i)
                taken[t].push_back(Quillon::AllocateNewSessionUniqueId());
        });
    }
    for (auto& worker : workers)
        worker.join();
    std::vector<std::int64_t> all;
    for (const auto& ids : taken) {
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        all.insert(all.end(), ids.begin(), ids.end());
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(Threads * PerThread));
    EXPECT_GE(all.front(), 0);
    // The 40000 ids must span exactly 39999, which fails if other code draws an id meanwhile.
    EXPECT_EQ(all.back() - all.front(), Threads * PerThread - 1);
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(Quillon::AllocateNewSessionUniqueId(), all.back() + 1);
}

TEST(QuillonModule, RegistersItselfAndItsValueClasses)
{
    EXPECT_TRUE(Tsl::IsModuleRegistered("Quillon"));
    for (const char16_t* name : {u"Quillon.CPdfNull", u"Quillon.CPdfDictionary", u"Quillon.CPdfBool",
                                 u"Quillon.CPdfNullImpl", u"Quillon.CPdfBoolImpl"})
        EXPECT_TRUE(Tsl::IsClassRegistered(name)) << Tsl::CUnicodeString(name).ToUtf8();
}

} // namespace
