#pragma once

#include "tessel/Export.h"

// Hands out blocks of up to 1024 bytes from 4096-byte chunks, one free list per
// size class. Blocks carry no header: the caller frees with the size it asked for.
// Nothing goes back to the system before Clear or destruction.
class TQ_API CTQAllocator {
public:
    static constexpr int kChunkSize = 4096;
    static constexpr int kMaxBlockSize = 1024;
    static constexpr int kBlockSizeCount = 15;
    static constexpr int kChunkTableGrowth = 128;

    static const int s_nBlockSizes[kBlockSizeCount + 1];

    CTQAllocator();
    virtual ~CTQAllocator();
    CTQAllocator(const CTQAllocator&) = delete;
    CTQAllocator& operator=(const CTQAllocator&) = delete;

    // Null for size 0 and for sizes outside 1..1024.
    void* Allocate(int size);
    void Free(void* block, int size);
    void Clear();

    int GetChunkCount() const { return m_chunkCount; }

private:
    struct Block {
        Block* next;
    };
    struct Chunk {
        int blockSize;
        Block* blocks;
    };

    static unsigned char s_nBlockSizeLookup[kMaxBlockSize + 1];
    static bool s_nBlockSizeLookupInitialized;

    Chunk* m_chunks;
    int m_chunkSpace;
    int m_chunkCount;
    Block* m_freeLists[kBlockSizeCount];
};
