#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tessel/foundation/TQAllocator.h"

namespace {

TEST(Allocator, SizeClasses) {
    CTQAllocator alloc;
    struct Case {
        int size;
        int classSize;
    } cases[] = {{1, 16}, {16, 16}, {17, 32}, {97, 128}, {640, 640}, {641, 1024}, {1024, 1024}};
    for (const auto& c : cases) {
        // A fresh chunk is cut into blocks of the class size: the second block
        // follows the first by exactly that many bytes.
        CTQAllocator fresh;
        auto* a = static_cast<char*>(fresh.Allocate(c.size));
        auto* b = static_cast<char*>(fresh.Allocate(c.size));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(b - a, c.classSize) << c.size;
    }
    // 1 and 16 bytes share a class: they come from the same chunk.
    CTQAllocator shared;
    shared.Allocate(1);
    shared.Allocate(16);
    EXPECT_EQ(shared.GetChunkCount(), 1);
    shared.Allocate(17);
    EXPECT_EQ(shared.GetChunkCount(), 2);
}

TEST(Allocator, ChunkOf1024HoldsFourBlocks) {
    CTQAllocator alloc;
    for (int i = 0; i < 4; ++i)
        alloc.Allocate(1024);
    EXPECT_EQ(alloc.GetChunkCount(), 1);
    alloc.Allocate(1024);
    EXPECT_EQ(alloc.GetChunkCount(), 2);
}

TEST(Allocator, FreeThenAllocateReusesTheBlock) {
    CTQAllocator alloc;
    void* a = alloc.Allocate(100);
    alloc.Allocate(100);
    alloc.Free(a, 100);
    EXPECT_EQ(alloc.Allocate(100), a);
    alloc.Free(nullptr, 10);
    alloc.Free(a, 0);
}

TEST(Allocator, ClearOpensAFreshChunk) {
    CTQAllocator alloc;
    alloc.Allocate(32);
    alloc.Clear();
    EXPECT_EQ(alloc.GetChunkCount(), 0);
    alloc.Allocate(32);
    EXPECT_EQ(alloc.GetChunkCount(), 1);
}

TEST(Allocator, RequestsOutsideTheContractFailCleanly) {
    CTQAllocator alloc;
    EXPECT_EQ(alloc.Allocate(0), nullptr);
    EXPECT_EQ(alloc.Allocate(-5), nullptr);
    EXPECT_EQ(alloc.Allocate(1025), nullptr);
    EXPECT_EQ(alloc.Allocate(1 << 30), nullptr);
    EXPECT_EQ(alloc.GetChunkCount(), 0);
}

TEST(Allocator, ManyBlocksAreDistinctAndUsableAcrossTableGrowth) {
    CTQAllocator alloc;
    std::set<void*> seen;
    // 1024-byte blocks: 4 per chunk, so 600 blocks need 150 chunks (table grows past 128).
    for (int i = 0; i < 600; ++i) {
        void* p = alloc.Allocate(1000);
        ASSERT_NE(p, nullptr);
        std::memset(p, i & 0xFF, 1000);
        EXPECT_TRUE(seen.insert(p).second);
    }
    EXPECT_EQ(alloc.GetChunkCount(), 150);
}

} // namespace
