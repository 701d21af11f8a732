// Small-block allocator against the general heap on the pattern scripts cause:
// many short-lived blocks of mixed small sizes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "tessel/foundation/TQAllocator.h"

namespace {

// Both benchmarks index this with i % 8, so it must keep eight entries; 256 live blocks make 32 of
// each size per iteration.
constexpr int kSizes[] = {12, 24, 40, 100, 200, 300, 600, 900};

void BM_TQAllocator(benchmark::State& state) {
    CTQAllocator alloc;
    std::vector<void*> live(256);
    for (auto _ : state) {
        for (size_t i = 0; i < live.size(); ++i)
            live[i] = alloc.Allocate(kSizes[i % 8]);
        // Free is handed the size again, so the index must match the allocating loop's: block 10
        // is taken and given back as 40 bytes.
        for (size_t i = 0; i < live.size(); ++i)
            alloc.Free(live[i], kSizes[i % 8]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(live.size()));
}
BENCHMARK(BM_TQAllocator);

void BM_Malloc(benchmark::State& state) {
    std::vector<void*> live(256);
    for (auto _ : state) {
        for (size_t i = 0; i < live.size(); ++i)
            live[i] = std::malloc(static_cast<size_t>(kSizes[i % 8]));
        for (void* p : live)
            std::free(p);
        benchmark::ClobberMemory();
    }
    // One item is a block allocated and freed, 256 per iteration as in BM_TQAllocator, so the two
    // rates compare directly.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(live.size()));
}
BENCHMARK(BM_Malloc);

} // namespace
