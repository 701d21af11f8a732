/*
 * Hands out small memory blocks by size class, carving malloc'd chunks into equal blocks threaded
 * on one free list per class. Allocate pops a list or carves a new chunk, and Free pushes the
 * block back; chunk memory returns to the C heap only in Clear or the destructor. Blocks carry no
 * header, so the caller passes the size again to Free.
 */
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "tessel/foundation/TQAllocator.h"

const int CTQAllocator::s_nBlockSizes[kBlockSizeCount + 1] = {16,  32,  64,  96,  128, 160, 192, 224,
                                                               256, 320, 384, 448, 512, 640, 1024, 0};

unsigned char CTQAllocator::s_nBlockSizeLookup[kMaxBlockSize + 1];
bool CTQAllocator::s_nBlockSizeLookupInitialized = false;

namespace {
std::once_flag g_lookupOnce;
}

CTQAllocator::CTQAllocator() : m_chunkSpace(kChunkTableGrowth), m_chunkCount(0) {
    m_chunks = static_cast<Chunk*>(std::calloc(static_cast<size_t>(m_chunkSpace), sizeof(Chunk)));
    std::memset(m_freeLists, 0, sizeof m_freeLists);
    std::call_once(g_lookupOnce, [] {
        int cls = 0;
        for (int size = 0; size <= kMaxBlockSize; ++size) {
            // One step per size is enough because the classes rise by at least 16 while size grows
            // by 1. Size 100 exceeds 96 and so maps to class 4, the 128-byte blocks.
            if (size > s_nBlockSizes[cls])
                ++cls;
            s_nBlockSizeLookup[size] = static_cast<unsigned char>(cls);
        }
        s_nBlockSizeLookupInitialized = true;
    });
}

CTQAllocator::~CTQAllocator() {
    for (int i = 0; i < m_chunkCount; ++i)
        std::free(m_chunks[i].blocks);
    std::free(m_chunks);
}

void* CTQAllocator::Allocate(int size) {
    if (size <= 0 || size > kMaxBlockSize || m_chunks == nullptr)
        return nullptr;
    int cls = s_nBlockSizeLookup[size];
    if (Block* block = m_freeLists[cls]) {
        m_freeLists[cls] = block->next;
        return block;
    }
    // The table grows before the chunk is requested, so a chunk once obtained can be recorded and
    // freed later.
    if (m_chunkCount == m_chunkSpace) {
        int newSpace = m_chunkSpace + kChunkTableGrowth;
        auto* grown = static_cast<Chunk*>(std::calloc(static_cast<size_t>(newSpace), sizeof(Chunk)));
        if (grown == nullptr)
            return nullptr;
        std::memcpy(grown, m_chunks, sizeof(Chunk) * static_cast<size_t>(m_chunkCount));
        std::free(m_chunks);
        m_chunks = grown;
        m_chunkSpace = newSpace;
    }
    int blockSize = s_nBlockSizes[cls];
    auto* memory = static_cast<unsigned char*>(std::malloc(kChunkSize));
    if (memory == nullptr)
        return nullptr;
    m_chunks[m_chunkCount++] = Chunk{blockSize, reinterpret_cast<Block*>(memory)};
    int count = kChunkSize / blockSize;
    for (int i = 0; i < count; ++i) {
        auto* block = reinterpret_cast<Block*>(memory + i * blockSize);
        block->next = (i + 1 < count) ? reinterpret_cast<Block*>(memory + (i + 1) * blockSize) : nullptr;
    }
    auto* first = reinterpret_cast<Block*>(memory);
    m_freeLists[cls] = first->next;
    return first;
}

// The size must fall in the same class as the one given to Allocate: a block taken for 100 may be
// freed as 120, both class 4, but as 90 it would join the 96-byte list.
void CTQAllocator::Free(void* block, int size) {
    if (block == nullptr || size <= 0 || size > kMaxBlockSize)
        return;
    int cls = s_nBlockSizeLookup[size];
    auto* b = static_cast<Block*>(block);
    b->next = m_freeLists[cls];
    m_freeLists[cls] = b;
}

// Blocks handed out earlier become invalid here; the chunk table itself is kept for reuse.
void CTQAllocator::Clear() {
    for (int i = 0; i < m_chunkCount; ++i)
        std::free(m_chunks[i].blocks);
    if (m_chunks != nullptr)
        std::memset(m_chunks, 0, sizeof(Chunk) * static_cast<size_t>(m_chunkSpace));
    m_chunkCount = 0;
    std::memset(m_freeLists, 0, sizeof m_freeLists);
}
