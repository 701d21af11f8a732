// The drawing workload of the comparison with LÖVE (bench/draw.sh), driven from
// C++: N textured, alpha-blended 16 × 16 quads per frame at 800 × 600, drawn
// from a 32 × 32 texture, for a number of frames. Prints one line per N:
//   engine N=<n> ms/frame=<t> drawcalls=<c> statechanges=<s> primitives=<p>
// Run it on the same video driver as the peer (SDL_VIDEODRIVER).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/TQEngineImpl.h"
#include "platform/Image.h"
#include "platform/Window.h"
#include "tessel/core/ITexture.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return platform::DefWindowProc(hwnd, message, wParam, lParam);
}

// The same 32 × 32 picture as the LÖVE workload: a soft disc on a transparent field.
std::vector<uint8_t> TexturePng() {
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

} // namespace

int main(int argc, char** argv) {
    int frames = 100, warmup = 10;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--frames=", 0) == 0)
            frames = std::atoi(arg.c_str() + 9);
        else
            counts.push_back(std::atoi(arg.c_str()));
    }
    if (counts.empty())
        counts = {1000, 10000};
    if (!platform::InitWindowing()) {
        std::fprintf(stderr, "no video driver\n");
        return 1;
    }
    platform::WNDCLASS wc;
    wc.lpfnWndProc = &HostProc;
    wc.className = u"DrawBench";
    platform::RegisterClass(wc);
    HWND host = platform::CreateWindowEx(0, u"DrawBench", u"bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                         kHeight, nullptr, nullptr);
    ITQEngine* engine = CreateEngineObject(kWidth, kHeight, true, nullptr);
    engine->SetState(TQS_USESOUND, false);
    engine->SetState(TQS_TEXTUREFILTER, true); // bilinear, as LÖVE's default
    if (host == nullptr || !engine->Initiate(host)) {
        std::fprintf(stderr, "no graphics device\n");
        return 1;
    }
    std::vector<uint8_t> png = TexturePng();
    ITexture* texture =
        engine->TextureLoadMemory(u"bench.png", png.data(), static_cast<unsigned>(png.size()), false);
    if (texture == nullptr) {
        std::fprintf(stderr, "no texture\n");
        return 1;
    }
    auto* impl = static_cast<CTQEngineImpl*>(engine);
    for (int n : counts) {
        std::vector<float> xs(n), ys(n);
        for (int i = 0; i < n; ++i) {
            xs[i] = static_cast<float>((i * 37) % 784);
            ys[i] = static_cast<float>((i * 91) % 584);
        }
        auto frame = [&] {
            engine->Clear(0xFF000000u);
            engine->BeginScene(nullptr);
            for (int i = 0; i < n; ++i)
                engine->TextureRenderStretch(texture, xs[i], ys[i], xs[i] + 16, ys[i] + 16, 0.0f,
                                             0xFFFFFFFFu);
            engine->EndScene();
        };
        for (int i = 0; i < warmup; ++i)
            frame();
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        impl->GetDevice()->ReadBackBuffer(pixels, w, h); // everything before the clock starts is done
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i)
            frame();
        impl->GetDevice()->ReadBackBuffer(pixels, w, h); // and everything drawn is finished
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        platform::gfx::FrameStats stats = impl->GetFrameStats();
        std::printf("engine N=%d ms/frame=%.3f drawcalls=%u statechanges=%u primitives=%u\n", n, ms / frames,
                    stats.drawCalls, stats.stateChanges, stats.primitives);
        std::fflush(stdout);
    }
    engine->TextureFree(u"bench.png");
    engine->Release();
    platform::DestroyWindow(host);
    return 0;
}
