// The drawing workload of the comparison with LÖVE (bench/draw.sh), driven from
// Lua as a hall script would: N textured, alpha-blended 16 × 16 quads per frame
// at 800 × 600 (a 32 × 32 texture at half size; --quad=<side> draws it at
// side / 32 instead), each drawn by one call of
// TQEngine.TextureRenderEx (or TQEngine.SpriteRenderEx with --sprite) from a Lua
// loop. Prints one line per N:
//   engine-lua N=<n> quad=<side> ms/frame=<t> drawcalls=<c>
// Run it on the same video driver as the peer (SDL_VIDEODRIVER).

#include <lua.hpp>

#include <algorithm>

#include "DrawWorkload.h"

namespace {

// The script's side: positions as LÖVE's workload places them, and one frame's
// loop of draw calls through the engine's table.
const char* kScript = R"(
local tex = TQEngine.TextureFind("bench.png")
local sprite = TQEngine.SpriteCreate(tex, 0, 0, 32, 32)
local xs, ys = {}, {}
scale = 0.5
function setup(n)
    xs, ys = {}, {}
    for i = 0, n - 1 do
        xs[i + 1] = (i * 37) % 784
        ys[i + 1] = (i * 91) % 584
    end
end
function frame_texture(n)
    local render, s = TQEngine.TextureRenderEx, scale
    for i = 1, n do
        render(tex, xs[i], ys[i], 0, s, s, 0, 0xFFFFFFFF)
    end
end
function frame_sprite(n)
    local render, s = TQEngine.SpriteRenderEx, scale
    for i = 1, n do
        render(sprite, xs[i], ys[i], 0, s, s)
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
    drawbench::Args args = drawbench::ParseArgs(argc, argv);
    bool sprite = std::find(args.flags.begin(), args.flags.end(), "--sprite") != args.flags.end();
    drawbench::Host host(u"DrawLuaBench");
    if (!host.Open())
        return 1;
    lua_State* L = luaL_newstate();
    host.Engine()->RegisterScript(L);
    if (luaL_dostring(L, kScript) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        return 1;
    }
    const char* function = sprite ? "frame_sprite" : "frame_texture";
    lua_pushnumber(L, args.quad / 32.0);
    lua_setglobal(L, "scale");
    for (int n : args.counts) {
        CallLua(L, "setup", n);
        double ms = host.TimeFrames(args.frames, [&] { CallLua(L, function, n); });
        platform::gfx::FrameStats stats = host.Impl()->GetFrameStats();
        std::printf("engine-lua%s N=%d quad=%d ms/frame=%.3f drawcalls=%u\n", sprite ? "-sprite" : "", n,
                    args.quad, ms, stats.drawCalls);
        std::fflush(stdout);
    }
    lua_close(L);
    return 0;
}
