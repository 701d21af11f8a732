// The drawing workload of the comparison with LÖVE (bench/draw.sh), driven from
// C++: N textured, alpha-blended 16 × 16 quads (or --quad=<side>) per frame at
// 800 × 600, drawn from a 32 × 32 texture, for a number of frames. Prints one
// line per N:
//   engine N=<n> quad=<side> ms/frame=<t> drawcalls=<c> statechanges=<s> primitives=<p>
// Run it on the same video driver as the peer (SDL_VIDEODRIVER). "--no-atlas"
// draws from a texture of its own rather than from an atlas page.

#include "DrawWorkload.h"

int main(int argc, char** argv) {
    drawbench::Args args = drawbench::ParseArgs(argc, argv);
    drawbench::Host host(u"DrawBench");
    if (!host.Open(!args.Has("--no-atlas")))
        return 1;
    ITQEngine* engine = host.Engine();
    ITexture* texture = host.Texture();
    for (int n : args.counts) {
        drawbench::Quads quads(n, static_cast<float>(args.quad));
        double ms = host.TimeFrames(args.frames, [&] { quads.Draw(engine, texture); });
        platform::gfx::FrameStats stats = host.Impl()->GetFrameStats();
        std::printf("engine N=%d quad=%d ms/frame=%.3f drawcalls=%u statechanges=%u primitives=%u\n", n,
                    args.quad, ms,
                    stats.drawCalls, stats.stateChanges, stats.primitives);
        std::fflush(stdout);
    }
    return 0;
}
