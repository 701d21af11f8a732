// The drawing workload of the comparison with LÖVE (bench/draw.sh), driven from
// Lua as a hall script would: N textured, alpha-blended 16 × 16 quads per frame
// at 800 × 600 (a 32 × 32 texture at half size), each drawn by one call of
// TQEngine.TextureRenderEx (or TQEngine.SpriteRenderEx with --sprite) from a Lua
// loop. Prints one line per N:
//   engine-lua N=<n> ms/frame=<t> drawcalls=<c>
// Run it on the same video driver as the peer (SDL_VIDEODRIVER).

#include <lua.hpp>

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

// The script's side: positions as LÖVE's workload places them, and one frame's
// loop of draw calls through the engine's table.
const char* kScript = R"(
local tex = TQEngine.TextureFind("bench.png")
local sprite = TQEngine.SpriteCreate(tex, 0, 0, 32, 32)
local xs, ys = {}, {}
function setup(n)
    xs, ys = {}, {}
    for i = 0, n - 1 do
        xs[i + 1] = (i * 37) % 784
        ys[i + 1] = (i * 91) % 584
    end
end
function frame_texture(n)
    local render = TQEngine.TextureRenderEx
    for i = 1, n do
        render(tex, xs[i], ys[i], 0, 0.5, 0.5, 0, 0xFFFFFFFF)
    end
end
function frame_sprite(n)
    local render = TQEngine.SpriteRenderEx
    for i = 1, n do
        render(sprite, xs[i], ys[i], 0, 0.5, 0.5)
    end
end
)";

void CallLua(lua_State* L, const char* function, int n) {
    lua_getglobal(L, function);
    lua_pushnumber(L, n);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    int frames = 100, warmup = 10;
    bool sprite = false;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--frames=", 0) == 0)
            frames = std::atoi(arg.c_str() + 9);
        else if (arg == "--sprite")
            sprite = true;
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
    wc.className = u"DrawLuaBench";
    platform::RegisterClass(wc);
    HWND host = platform::CreateWindowEx(0, u"DrawLuaBench", u"bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                         kHeight, nullptr, nullptr);
    ITQEngine* engine = CreateEngineObject(kWidth, kHeight, true, nullptr);
    engine->SetState(TQS_USESOUND, false);
    engine->SetState(TQS_TEXTUREFILTER, true); // bilinear, as LÖVE's default
    if (host == nullptr || !engine->Initiate(host)) {
        std::fprintf(stderr, "no graphics device\n");
        return 1;
    }
    std::vector<uint8_t> png = TexturePng();
    if (engine->TextureLoadMemory(u"bench.png", png.data(), static_cast<unsigned>(png.size()), false) ==
        nullptr) {
        std::fprintf(stderr, "no texture\n");
        return 1;
    }
    lua_State* L = luaL_newstate();
    engine->RegisterScript(L);
    if (luaL_dostring(L, kScript) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        return 1;
    }
    auto* impl = static_cast<CTQEngineImpl*>(engine);
    const char* function = sprite ? "frame_sprite" : "frame_texture";
    for (int n : counts) {
        CallLua(L, "setup", n);
        auto frame = [&] {
            engine->Clear(0xFF000000u);
            engine->BeginScene(nullptr);
            CallLua(L, function, n);
            engine->EndScene();
        };
        for (int i = 0; i < warmup; ++i)
            frame();
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        impl->GetDevice()->ReadBackBuffer(pixels, w, h);
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i)
            frame();
        impl->GetDevice()->ReadBackBuffer(pixels, w, h);
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        platform::gfx::FrameStats stats = impl->GetFrameStats();
        std::printf("engine-lua%s N=%d ms/frame=%.3f drawcalls=%u\n", sprite ? "-sprite" : "", n, ms / frames,
                    stats.drawCalls);
        std::fflush(stdout);
    }
    lua_close(L);
    engine->TextureFree(u"bench.png");
    engine->Release();
    platform::DestroyWindow(host);
    return 0;
}
