// A page of text as the GUI's fonts draw it: every glyph a small texture of its
// own (made with TextureCreate, filled through a lock) drawn as one quad with
// TextureRenderStretch. N distinct glyph textures of 6–16 × 8–16 pixels in
// lines of text at 800 × 600, drawn each frame; then a frame that meets M new
// glyphs (made, filled and drawn in that frame). Prints
//   glyphs atlas=<on|off> N=<n> ms/frame=<t> drawcalls=<c> pages=<p>
//   glyphs atlas=<on|off> new=<m> first-use-ms=<t> drawcalls=<c>
// "--no-atlas" gives every glyph a texture of its own, as before atlas pages.
//
//   bench_glyphs [--frames=F] [--no-atlas] [--new=M] [N]

#include <algorithm>
#include <cstring>

#include "DrawWorkload.h"

namespace {

struct Glyph {
    ITexture* texture;
    float x, y, w, h;
};

// A glyph-like coverage picture: white with a stroke pattern in the alpha.
ITexture* MakeGlyph(ITQEngine* engine, int index, int w, int h) {
    ITexture* t = engine->TextureCreate(w, h);
    if (t == nullptr)
        return nullptr;
    unsigned* p = t->Lock(false, 0, 0, 0, 0);
    if (p == nullptr)
        return t;
    const int pitch = static_cast<int>(t->GetTextureSize()->width);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned a = ((x * 7 + y * 3 + index) % 5 < 2) ? 0xFFu : ((x + y + index) % 3 == 0 ? 0x40u : 0u);
            p[y * pitch + x] = (a << 24) | 0xFFFFFFu;
        }
    t->Unlock();
    return t;
}

} // namespace

int main(int argc, char** argv) {
    drawbench::Args args = drawbench::ParseArgs(argc, argv);
    const bool atlas = !args.Has("--no-atlas");
    int fresh = 200;
    for (const std::string& flag : args.flags)
        if (flag.rfind("--new=", 0) == 0)
            fresh = std::atoi(flag.c_str() + 6);
    int n = 2000; // the workload's own default rather than the quad benchmark's counts
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] >= '0' && argv[i][0] <= '9')
            n = std::atoi(argv[i]);
    drawbench::Host host(u"GlyphBench");
    if (!host.Open(atlas))
        return 1;
    CTQEngineImpl* engine = host.Impl();
    platform::gfx::Device* device = engine->GetDevice();

    // Lines of text: glyphs 6–16 wide, 8–16 tall, advancing by their width plus
    // one, lines 17 pixels apart, as 宋体 14 sets mixed Chinese and Latin.
    std::vector<Glyph> glyphs;
    float x = 0, y = 0;
    auto layout = [&](int index) {
        int w = 6 + (index * 7) % 11, h = 8 + (index * 5) % 9;
        if (x + static_cast<float>(w) > static_cast<float>(drawbench::kWidth)) {
            x = 0;
            y += 17;
        }
        if (y + 17 > static_cast<float>(drawbench::kHeight))
            y = 0;
        Glyph g{MakeGlyph(engine, index, w, h), x, y + static_cast<float>(16 - h), static_cast<float>(w),
                static_cast<float>(h)};
        x += static_cast<float>(w + 1);
        return g;
    };
    for (int i = 0; i < n; ++i)
        glyphs.push_back(layout(i));
    auto drawAll = [&] {
        for (const Glyph& g : glyphs)
            engine->TextureRenderStretch(g.texture, g.x, g.y, g.x + g.w, g.y + g.h, 0.0f, 0xFF202020u);
    };
    double ms = host.TimeFrames(args.frames, drawAll);
    platform::gfx::FrameStats stats = engine->GetFrameStats();
    std::printf("glyphs atlas=%s N=%d ms/frame=%.3f drawcalls=%u pages=%d\n", atlas ? "on" : "off", n, ms,
                stats.drawCalls, device->AtlasPages());

    // A frame that meets new glyphs: each made, filled and drawn in the frame.
    std::vector<uint32_t> pixels;
    int rw = 0, rh = 0;
    device->ReadBackBuffer(pixels, rw, rh);
    auto start = std::chrono::steady_clock::now();
    engine->Clear(0xFFFFFFFFu);
    engine->BeginScene(nullptr);
    drawAll();
    for (int i = 0; i < fresh; ++i) {
        Glyph g = layout(n + i);
        engine->TextureRenderStretch(g.texture, g.x, g.y, g.x + g.w, g.y + g.h, 0.0f, 0xFF202020u);
        glyphs.push_back(g);
    }
    engine->EndScene();
    device->ReadBackBuffer(pixels, rw, rh);
    double firstUse =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    stats = engine->GetFrameStats();
    std::printf("glyphs atlas=%s new=%d first-use-ms=%.3f drawcalls=%u\n", atlas ? "on" : "off", fresh,
                firstUse, stats.drawCalls);
    for (const Glyph& g : glyphs)
        if (g.texture != nullptr)
            g.texture->Drop();
    return 0;
}
