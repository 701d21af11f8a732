#pragma once

// The drawing workload shared by the comparisons with LÖVE (bench/draw.sh): an
// 800 × 600 host window with the engine on it, the 32 × 32 picture both sides
// draw, the quad positions, and the timing of a frame function.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/TQEngineImpl.h"
#include "platform/Image.h"
#include "platform/Window.h"
#include "tessel/core/ITexture.h"

namespace drawbench {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kWarmupFrames = 10;

// Arguments: "--frames=<n>", "--quad=<side>" (the side of the quads drawn, in
// pixels: 16 by default, where filling the pixels costs most; 2 makes the
// cost of handing each quad over the larger part), the quad counts, and the
// flags the caller knows.
struct Args {
    int frames = 100;
    int quad = 16;
    std::vector<int> counts;
    std::vector<std::string> flags;
    bool Has(const char* flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
};

inline Args ParseArgs(int argc, char** argv) {
    Args args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--frames=", 0) == 0)
            args.frames = std::atoi(arg.c_str() + 9);
        else if (arg.rfind("--quad=", 0) == 0)
            args.quad = std::max(1, std::atoi(arg.c_str() + 7));
        else if (arg.rfind("--", 0) == 0)
            args.flags.push_back(arg);
        else
            args.counts.push_back(std::atoi(arg.c_str()));
    }
    if (args.counts.empty())
        args.counts = {1000, 10000};
    return args;
}

// The same 32 × 32 picture as the LÖVE workload: a soft disc on a transparent field.
inline std::vector<uint8_t> TexturePng() {
    std::vector<uint32_t> pixels(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            int dx = x - 16, dy = y - 16;
            uint32_t alpha = dx * dx + dy * dy < 15 * 15 ? 200u : 0u;
            pixels[y * 32 + x] = (alpha << 24) | (static_cast<uint32_t>(x * 8) << 16) |
                                 (static_cast<uint32_t>(y * 8) << 8) | 0x80u;
        }
    std::vector<uint8_t> png;
    platform::image::EncodePng(32, 32, pixels.data(), png);
    return png;
}

// The frame of the comparison: n textured, alpha-blended squares of the given
// side at fixed places of the 800 × 600 screen, drawn from C++.
class Quads {
public:
    Quads(int n, float side) : m_side(side), m_xs(n), m_ys(n) {
        for (int i = 0; i < n; ++i) {
            m_xs[i] = static_cast<float>((i * 37) % 784);
            m_ys[i] = static_cast<float>((i * 91) % 584);
        }
    }
    void Draw(ITQEngine* engine, ITexture* texture) const {
        for (size_t i = 0; i < m_xs.size(); ++i)
            engine->TextureRenderStretch(texture, m_xs[i], m_ys[i], m_xs[i] + m_side, m_ys[i] + m_side, 0.0f,
                                         0xFFFFFFFFu);
    }

private:
    float m_side;
    std::vector<float> m_xs, m_ys;
};

// The host window and the engine on it, with the picture loaded as "bench.png".
class Host {
public:
    explicit Host(const char16_t* className) : m_className(className) {}
    ~Host() {
        if (m_engine != nullptr) {
            m_engine->TextureFree(u"bench.png");
            m_engine->Release();
        }
        if (m_window != nullptr)
            platform::DestroyWindow(m_window);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // False (with a line on standard error) when something is missing. With
    // `atlas` false, every texture gets a GPU texture of its own, as before
    // small textures shared atlas pages ("--no-atlas" on the command lines).
    bool Open(bool atlas = true) {
        if (!platform::InitWindowing()) {
            std::fprintf(stderr, "no video driver\n");
            return false;
        }
        platform::WNDCLASS wc;
        wc.lpfnWndProc = &platform::DefWindowProc;
        wc.className = m_className;
        platform::RegisterClass(wc);
        m_window = platform::CreateWindowEx(0, m_className, u"bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                            kHeight, nullptr, nullptr);
        m_engine = CreateEngineObject(kWidth, kHeight, true, nullptr);
        m_engine->SetState(TQS_USESOUND, false);
        m_engine->SetState(TQS_TEXTUREFILTER, true); // bilinear, as LÖVE's default
        if (m_window == nullptr || !m_engine->Initiate(m_window)) {
            std::fprintf(stderr, "no graphics device\n");
            return false;
        }
        if (!atlas) {
            platform::gfx::Device* device = Impl()->GetDevice();
            platform::gfx::DeviceSetup setup = device->Setup();
            setup.textureAtlas = false;
            if (!device->Reset(setup)) {
                std::fprintf(stderr, "no graphics device\n");
                return false;
            }
            m_engine->GfxSetClipping(0, 0, 0, 0); // the projection the reset took away
        }
        std::vector<uint8_t> png = TexturePng();
        m_texture =
            m_engine->TextureLoadMemory(u"bench.png", png.data(), static_cast<unsigned>(png.size()), false);
        if (m_texture == nullptr) {
            std::fprintf(stderr, "no texture\n");
            return false;
        }
        return true;
    }

    ITQEngine* Engine() const { return m_engine; }
    ITexture* Texture() const { return m_texture; }
    CTQEngineImpl* Impl() const { return static_cast<CTQEngineImpl*>(m_engine); }

    // Milliseconds per frame of `draw` (called between BeginScene and
    // EndScene) over `frames` frames, after the warm-up; the device has
    // finished everything before the clock starts and before it stops.
    double TimeFrames(int frames, const std::function<void()>& draw) {
        auto frame = [&] {
            m_engine->Clear(0xFF000000u);
            m_engine->BeginScene(nullptr);
            draw();
            m_engine->EndScene();
        };
        for (int i = 0; i < kWarmupFrames; ++i)
            frame();
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        Impl()->GetDevice()->ReadBackBuffer(pixels, w, h);
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i)
            frame();
        Impl()->GetDevice()->ReadBackBuffer(pixels, w, h);
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return ms / frames;
    }

private:
    const char16_t* m_className;
    HWND m_window = nullptr;
    ITQEngine* m_engine = nullptr;
    ITexture* m_texture = nullptr;
};

} // namespace drawbench
