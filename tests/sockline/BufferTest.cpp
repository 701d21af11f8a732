#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageBytes.h"
#include "sockline/Buffer.h"
#include "sockline/MessageCutter.h"

using namespace sockline;

namespace {

using socklinetest::Message;

struct Seen {
    uint32_t command;
    std::string payload;
    bool operator==(const Seen&) const = default;
};

Seen Describe(const Buffer& message) {
    const unsigned char* p = message.GetReadBufferPtr(0);
    uint32_t length = ReadLE32(p + 4);
    EXPECT_EQ(static_cast<uint32_t>(message.GetUsed()), kHeaderSize + length);
    return Seen{ReadLE32(p), std::string(reinterpret_cast<const char*>(p + kHeaderSize), length)};
}

} // namespace

TEST(BufferTest, AddDataAppendsInOrderAndGrowsPastTheLevel) {
    Buffer* buffer = BufferAllocator::GetInstance()->Allocate(BUFFER_LEVEL_SMALL);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetUsed(), 0);
    const unsigned char head[] = {1, 2, 3, 4};
    buffer->AddData(head, 4);
    buffer->AddData(nullptr, 0); // an empty payload adds nothing
    std::vector<unsigned char> big(20000, 0x5A);
    buffer->AddData(big.data(), static_cast<int>(big.size()));
    ASSERT_EQ(buffer->GetUsed(), 20004);
    EXPECT_EQ(buffer->GetReadBufferPtr(0)[3], 4);
    EXPECT_EQ(buffer->GetReadBufferPtr(4)[19999], 0x5A);
    EXPECT_EQ(buffer->GetReadBufferPtr(20004), buffer->GetReadBufferPtr(0) + 20004);
    EXPECT_EQ(buffer->GetReadBufferPtr(20005), nullptr);
    EXPECT_EQ(buffer->GetReadBufferPtr(-1), nullptr);
    buffer->Release();
}

TEST(BufferTest, DirectWritesCountOnceUsed) {
    Buffer* buffer = BufferAllocator::GetInstance()->Allocate(BUFFER_LEVEL_SMALL);
    unsigned char* out = buffer->GetWriteBufferPtr(0);
    ASSERT_NE(out, nullptr);
    for (int i = 0; i < 78; ++i)
        out[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(buffer->GetUsed(), 0);
    buffer->Use(78);
    EXPECT_EQ(buffer->GetUsed(), 78);
    EXPECT_EQ(buffer->GetReadBufferPtr(77)[0], 77);
    EXPECT_EQ(buffer->GetWriteBufferPtr(buffer->GetCapacity()), nullptr);
    buffer->Use(1 << 30); // never past the capacity
    EXPECT_EQ(buffer->GetUsed(), buffer->GetCapacity());
    buffer->Release();
}

TEST(BufferTest, ReleasedBuffersAreReusedEmpty) {
    BufferAllocator* pool = BufferAllocator::GetInstance();
    Buffer* first = pool->Allocate(BUFFER_LEVEL_MEDIUM);
    const unsigned char byte = 7;
    first->AddData(&byte, 1);
    first->Release();
    Buffer* second = pool->Allocate(BUFFER_LEVEL_MEDIUM);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->GetUsed(), 0);
    second->Release();
}

// Buffers made for single messages larger than every level go when released:
// messages of ever new sizes between one and two levels' capacity used to fill
// the pool with a buffer each.
TEST(BufferTest, BuffersForOversizedMessagesAreNotPooled) {
    BufferAllocator* pool = BufferAllocator::GetInstance();
    const size_t largest = BufferAllocator::LevelCapacity(BUFFER_LEVEL_LARGE);
    const size_t pooled = pool->PooledCount();
    for (size_t extra = 1; extra <= 16; ++extra) {
        Buffer* buffer = pool->AllocateFor(largest + extra * 4096);
        ASSERT_NE(buffer, nullptr);
        EXPECT_GE(buffer->GetCapacity(), static_cast<int>(largest + extra * 4096));
        buffer->Release();
    }
    EXPECT_EQ(pool->PooledCount(), pooled);
}

// The pool keeps a few released buffers of the largest level, not one for
// every buffer that was ever in use at once: a burst of 1 MiB messages left up
// to 64 MiB behind.
TEST(BufferTest, ThePoolKeepsAtMostFourMiBOfLargeBuffers) {
    BufferAllocator* pool = BufferAllocator::GetInstance();
    struct Case {
        BUFFER_LEVEL level;
        size_t inUse, kept;
    };
    const size_t fourLarge = 4 * 1024 * 1024 / BufferAllocator::LevelCapacity(BUFFER_LEVEL_LARGE);
    // Small buffers are still pooled by the dozen.
    for (const Case& c : {Case{BUFFER_LEVEL_LARGE, 16, fourLarge}, Case{BUFFER_LEVEL_SMALL, 32, 32}}) {
        std::vector<Buffer*> burst;
        for (size_t i = 0; i < c.inUse; ++i)
            burst.push_back(pool->Allocate(c.level));
        const size_t before = pool->PooledCount();
        for (Buffer* buffer : burst)
            buffer->Release();
        EXPECT_EQ(pool->PooledCount() - before, c.kept) << "level " << c.level;
    }
}

// However the stream is cut into pieces, the same whole messages come out.
TEST(MessageCutterTest, EveryWayOfCuttingTheStreamGivesTheSameMessages) {
    std::vector<Seen> expected = {{1, "abc"}, {0xFFFFFFFE, ""}, {7, std::string(300, 'x')}, {2, "z"}};
    std::vector<unsigned char> stream;
    for (const Seen& m : expected) {
        auto bytes = Message(m.command, m.payload);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    for (size_t piece : {size_t{1}, size_t{3}, size_t{7}, size_t{8}, size_t{9}, size_t{64}, stream.size()}) {
        MessageCutter cutter(1024);
        std::vector<Seen> seen;
        for (size_t at = 0; at < stream.size(); at += piece) {
            size_t n = std::min(piece, stream.size() - at);
            ASSERT_EQ(
                cutter.Feed(stream.data() + at, n, [&](const Buffer& b) { seen.push_back(Describe(b)); }),
                MessageCutter::kOk);
        }
        EXPECT_EQ(seen, expected) << "pieces of " << piece;
        EXPECT_EQ(cutter.Pending(), 0u);
    }
}

TEST(MessageCutterTest, AHeaderOverTheMaximumStopsTheStream) {
    struct Case {
        uint32_t max;
        uint32_t length;
        MessageCutter::Result result;
    } cases[] = {
        {16, 8, MessageCutter::kOk},       // exactly the maximum, header included
        {16, 9, MessageCutter::kTooLarge}, // one byte over
        {16 * 1024 * 1024, 0xFFFFFFFF, MessageCutter::kTooLarge},
    };
    for (const Case& c : cases) {
        MessageCutter cutter(c.max);
        auto bytes = Message(3, std::string(c.length == 0xFFFFFFFF ? 0 : c.length, 'p'));
        WriteLE32(bytes.data() + 4, c.length);
        int messages = 0;
        auto result = cutter.Feed(bytes.data(), bytes.size(), [&](const Buffer&) { ++messages; });
        EXPECT_EQ(result, c.result) << c.max << " " << c.length;
        EXPECT_EQ(messages, c.result == MessageCutter::kOk ? 1 : 0);
        if (c.result != MessageCutter::kOk) {
            EXPECT_EQ(cutter.Pending(), 8u); // only the header was kept; no buffer for the payload
            // Once broken, the cutter takes nothing more.
            auto next = Message(1, "a");
            EXPECT_EQ(cutter.Feed(next.data(), next.size(), [&](const Buffer&) { ++messages; }), c.result);
            EXPECT_EQ(messages, 0);
        }
    }
}
