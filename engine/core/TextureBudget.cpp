/*
 * Keeps one process-wide count of texture bytes in atomics, so that threads can take and give
 * without a lock. Take either adds the whole amount or leaves the count alone, and Give must later
 * return the same amount.
 */
#include "core/TextureBudget.h"

#include <atomic>
#include <string>

#include "platform/Text.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/foundation/TQLogger.h"

namespace {

std::atomic<uint64_t> g_inUse{0};
std::atomic<uint64_t> g_limit{CTextureBudget::kDefaultLimit};
std::atomic<uint64_t> g_refused{0};

CTQLogger* DefaultLog() {
    CTQLogManager* manager = CTQLogManager::GetSingletonPtr();
    return manager != nullptr ? manager->GetDefaultLog() : nullptr;
}

} // namespace

// Adds up the levels, halving each side down to 1: 4 x 4 uncompressed with three levels is 64 + 16
// + 4 = 84 bytes. Sides and level counts below 1 count as 1.
uint64_t CTextureBudget::Bytes(int width, int height, platform::gfx::TextureFormat format, int levels) {
    uint64_t total = 0;
    int w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    for (int level = 0; level < (levels > 0 ? levels : 1); ++level) {
        total += platform::gfx::IsCompressed(format)
                     ? platform::gfx::CompressedLevelSize(format, w, h)
                     : static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4u;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return total;
}

bool CTextureBudget::Take(uint64_t bytes, int width, int height) {
    const uint64_t limit = g_limit.load();
    uint64_t used = g_inUse.load();
    do {
        // Comparing with limit - bytes avoids a sum that could wrap, and the first test keeps that
        // subtraction from going below zero.
        if (bytes > limit || used > limit - bytes) {
            // The first refusal and every thousandth after it, so that a script
            // that keeps trying cannot flood the log.
            if (g_refused.fetch_add(1) % 1000 == 0)
                if (CTQLogger* log = DefaultLog()) {
                    const std::u16string line = platform::AnsiToWide(
                        "textures: a " + std::to_string(width) + " x " + std::to_string(height) +
                        " texture is not made: " + std::to_string(used >> 20) + " of the " +
                        std::to_string(limit >> 20) + " MiB all textures may take are in use");
                    log->LogMessage(line.c_str(), LML_WARNING);
                }
            return false;
        }
    } while (!g_inUse.compare_exchange_weak(used, used + bytes));
    return true;
}

void CTextureBudget::Give(uint64_t bytes) {
    g_inUse.fetch_sub(bytes);
}

uint64_t CTextureBudget::InUse() {
    return g_inUse.load();
}

uint64_t CTextureBudget::Limit() {
    return g_limit.load();
}

void CTextureBudget::SetLimit(uint64_t bytes) {
    // A limit below the present use frees nothing; requests are refused until enough has been
    // given back.
    g_limit.store(bytes != 0 ? bytes : kDefaultLimit);
    g_refused.store(0); // the first refusal under the new limit is logged
}
