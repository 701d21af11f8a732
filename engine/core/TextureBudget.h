#pragma once

#include <cstdint>

#include "platform/Gfx.h"
#include "tessel/Export.h"

// The memory that all of the engine's textures may take together. Each side of
// a texture is bounded by the device; without a total, a script could make
// textures until the process runs out of memory. A texture that would pass the
// budget is not made: its create or load function answers null (a script gets
// nil), and the log says why.
class TQ_API CTextureBudget {
public:
    static constexpr uint64_t kDefaultLimit = 512ull * 1024 * 1024;

    // Bytes a texture of this size, format and number of mip levels takes.
    static uint64_t Bytes(int width, int height, platform::gfx::TextureFormat format, int levels);

    // Takes `bytes` for a width × height texture; false (and a log line) when the
    // textures alive would then take more than the limit.
    static bool Take(uint64_t bytes, int width, int height);
    static void Give(uint64_t bytes);
    static uint64_t InUse();
    static uint64_t Limit();
    // Tests set a smaller limit; 0 restores the default. The first refusal
    // under a new limit is logged.
    static void SetLimit(uint64_t bytes);

    // Bytes taken for a texture being made, given back unless Keep is called.
    class Reservation {
    public:
        Reservation(uint64_t bytes, int width, int height)
            : m_bytes(bytes), m_taken(Take(bytes, width, height)) {}
        ~Reservation() {
            if (m_taken)
                Give(m_bytes);
        }
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        explicit operator bool() const { return m_taken; }
        // The texture was made: it gives the bytes back when it goes.
        uint64_t Keep() {
            m_taken = false;
            return m_bytes;
        }

    private:
        uint64_t m_bytes;
        bool m_taken;
    };
};
