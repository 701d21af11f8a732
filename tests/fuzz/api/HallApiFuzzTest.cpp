#include <gtest/gtest.h>

#include <lua.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's run-time (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_print_memory_profile(size_t top_percent, size_t max_number_of_contexts);
#else
#include <malloc.h>
#endif

#include "PackageWriter.h"
#include "core/TQEngineImpl.h"
#include "gui/GUIEnvironment.h"
#include "gui/GUIFont.h"
#include "host/WBMainWnd.h"
#include "net/ByteBuffer.h"
#include "platform/Media.h"
#include "platform/Os.h"
#include "platform/Window.h"
#include "shell/ClientMessage.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"

// Calls every function of every Lua table of the hall's state with hostile
// arguments (HallApiFuzz.lua), spread over the hall's frames, in a temporary
// installation that is also the current directory. The normal test run makes a
// short, seeded run. A longer run, by hand (under the sanitizer build, at low
// priority):
//
//   TESSEL_API_FUZZ_CALLS=1000000 TESSEL_API_FUZZ_SEED=7 SDL_VIDEODRIVER=offscreen
//   SDL_AUDIODRIVER=dummy nice build/asan/bin/hall_api_fuzz_tests
//
// TESSEL_API_FUZZ_PROFILE=1 (sanitizer build) prints the live heap by allocating
// stack at each measurement, to find what grew between them.
// TESSEL_API_FUZZ_PER_FRAME sets the calls per frame (default 500), and
// TESSEL_API_FUZZ_ONLY=TQPacket. (for example) narrows the run to the functions
// whose "Table.Name" begins with it (or with one of several prefixes separated by
// commas: TQGUI.ENV.,TQGUI.STX.). The run
// prints the tables and functions it found, the functions it leaves out and why,
// the longest frame and the heap in use before the calls and after the objects
// they created were released.

namespace {

long long Setting(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoll(text) : fallback;
}

// Bytes of heap in use.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string Le(uint32_t value, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((value >> (8 * i)) & 0xFF);
    return s;
}

// A 2 x 2 bitmap, 24 bits a pixel.
std::string SmallBitmap() {
    std::string pixels;
    for (int row = 0; row < 2; ++row)
        pixels += std::string("\x10\x20\x30\x40\x50\x60\0\0", 8);
    std::string info = Le(40, 4) + Le(2, 4) + Le(2, 4) + Le(1, 2) + Le(24, 2) + Le(0, 4) +
                       Le(static_cast<uint32_t>(pixels.size()), 4) + Le(2835, 4) + Le(2835, 4) + Le(0, 4) +
                       Le(0, 4);
    return "BM" + Le(static_cast<uint32_t>(14 + info.size() + pixels.size()), 4) + Le(0, 4) +
           Le(static_cast<uint32_t>(14 + info.size()), 4) + info + pixels;
}

class HallApiFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        // Three folders deep: the short climbs among the fuzzer's names stay
        // inside the temporary folder.
        m_install = m_root.Path() + "a/b/c/install/";
        m_root.Write("a/b/c/install/local.ini", "[Name]\r\nName=Fuzz\r\n");
        m_root.Write("a/b/c/install/game.ini", "[VERSION]\r\nversion=1.0\r\n");
        m_root.Write("a/b/c/install/pic.bmp", SmallBitmap());
        m_root.Write("a/b/c/install/Fuzz/.keep", "");
        m_root.Write("a/b/c/install/hall/Script/.keep", "");
        CTQPackageWriter hall;
        std::string error;
        ASSERT_TRUE(hall.AddData("Hall\\Script\\GameWnd.ll", "Hall\\Script\\main.lua", error));
        ASSERT_TRUE(hall.AddData("Hall\\Script\\main.luac", "l_GameWnd = {}", error));
        ASSERT_TRUE(hall.Write(m_install + "hall/Script/script.tqp", error)) << error;
        CTQPackageWriter extra;
        ASSERT_TRUE(extra.AddData("pic.bmp", SmallBitmap(), error));
        ASSERT_TRUE(extra.AddData("list.ll", "Hall\\Script\\main.lua\r\nlist.lua", error));
        ASSERT_TRUE(extra.AddData("list.luac", "listed = (listed or 0) + 1", error));
        ASSERT_TRUE(extra.Write(m_install + "fuzz.tqp", error)) << error;

        platform::SetProgramDirectory(m_install);
        char cwd[4096] = {};
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_previousDirectory = cwd;
        ASSERT_EQ(chdir(m_install.c_str()), 0);
        platform::MSG stale;
        while (platform::PeekMessage(&stale, nullptr, 0, 0, PM_REMOVE)) {
        }
        ASSERT_TRUE(CTQApp::Instance()->InitRuntime());
    }
    void TearDown() override {
        CTQApp::Instance()->Shutdown();
        CTQApp::DestroyInstance();
        platform::MSG stale;
        while (platform::PeekMessage(&stale, nullptr, 0, 0, PM_REMOVE)) {
        }
        if (!m_previousDirectory.empty()) {
            EXPECT_EQ(chdir(m_previousDirectory.c_str()), 0);
        }
        platform::SetProgramDirectory("");
    }

    testsupport::TempDir m_root;
    std::string m_install;
    std::string m_previousDirectory;
};

std::string GlobalText(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string value = text != nullptr ? text : "";
    lua_pop(L, 1);
    return value;
}

double GlobalNumber(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// Draws once with every state the engine can ask of the graphics device
// (every blend mode, with and without the depth test, into the back buffer and
// into render targets with and without depth, with no texture, a small texture
// that shares an atlas page and a mipmapped one, white and coloured vertices,
// each kind of primitive), and once the largest batch there is. The device links
// its programs on first use and grows its vertex stream to the largest draw, and
// the drawing driver keeps compiled variants of the states it met: storage of
// bounded size that the calls would otherwise fill bit by bit, which is not
// growth with the calls.
void FillDeviceStorage(platform::gfx::Device& device) {
    namespace gfx = platform::gfx;
    std::unique_ptr<gfx::Texture> small = device.CreateTexture(4, 4, gfx::TextureFormat::A8R8G8B8, 1);
    std::unique_ptr<gfx::Texture> mipmapped = device.CreateTexture(64, 64, gfx::TextureFormat::A8R8G8B8, 3);
    std::unique_ptr<gfx::Texture> withDepth = device.CreateRenderTarget(32, 32, true);
    std::unique_ptr<gfx::Texture> withoutDepth = device.CreateRenderTarget(32, 32, false);
    const gfx::Texture* textures[] = {nullptr, small.get(), mipmapped.get()};
    gfx::Texture* targets[] = {nullptr, withDepth.get(), withoutDepth.get()};
    const gfx::PrimitiveType kinds[] = {gfx::PrimitiveType::Lines, gfx::PrimitiveType::Triangles,
                                        gfx::PrimitiveType::Quads};
    std::vector<gfx::Vertex> vertices(gfx::kMaxBatchVertices);
    for (size_t i = 0; i < vertices.size(); ++i) {
        const float x = i % 4 == 1 || i % 4 == 2 ? 8.0f : 0.0f;
        const float y = i % 4 >= 2 ? 8.0f : 0.0f;
        vertices[i] = {x, y, 0.5f, 0xFFFFFFFF, 0.0f, 0.0f};
    }
    if (!device.BeginScene())
        return;
    for (gfx::Texture* target : targets) {
        device.SetRenderTarget(target);
        for (int blend = 0; blend < 8; ++blend)
            for (bool depthTest : {false, true})
                for (const gfx::Texture* texture : textures)
                    for (uint32_t colour : {0xFFFFFFFFu, 0x80FF8040u})
                        for (gfx::PrimitiveType kind : kinds) {
                            for (int i = 0; i < 12; ++i)
                                vertices[i].col = colour;
                            device.SetBlendMode(blend);
                            device.SetDepthTest(depthTest);
                            device.SetTexture(texture);
                            device.DrawPrimitives(kind, vertices.data(), 12 / static_cast<int>(kind));
                            device.Flush();
                        }
    }
    device.SetRenderTarget(nullptr);
    for (int i = 0; i < 12; ++i)
        vertices[i].col = 0xFFFFFFFF;
    device.SetTexture(nullptr);
    device.DrawPrimitives(gfx::PrimitiveType::Quads, vertices.data(),
                          static_cast<int>(gfx::kMaxBatchVertices / 4));
    device.EndScene();
    device.SetBlendMode(gfx::kBlendDefault);
    device.SetDepthTest(false);
}

void SetPaused(lua_State* L, bool paused) {
    lua_pushboolean(L, paused ? 1 : 0);
    lua_setglobal(L, "fuzz_paused");
}

TEST_F(HallApiFuzz, EveryFunctionOfTheHallsTablesSurvivesHostileArguments) {
    const long long calls = Setting("TESSEL_API_FUZZ_CALLS", 20000);
    const long long seed = Setting("TESSEL_API_FUZZ_SEED", 1);
    const long long perFrame = std::max(1LL, Setting("TESSEL_API_FUZZ_PER_FRAME", 500));

    CWBMainWnd* wnd = CWBMainWnd::Instance();
    ASSERT_TRUE(wnd->CreateMainWindow(u"fuzz", 320, 240, WS_POPUP));
    HWND window = wnd->GetWindow();
    lua_State* L = wnd->ScriptWindow().GetLua();
    ASSERT_NE(L, nullptr);
    lua_pushnumber(L, static_cast<lua_Number>(seed));
    lua_setglobal(L, "FUZZ_SEED");
    lua_pushnumber(L, static_cast<lua_Number>(calls));
    lua_setglobal(L, "FUZZ_CALLS");
    lua_pushnumber(L, static_cast<lua_Number>(perFrame));
    lua_setglobal(L, "FUZZ_CALLS_PER_FRAME");
    if (const char* only = std::getenv("TESSEL_API_FUZZ_ONLY")) {
        lua_pushstring(L, only);
        lua_setglobal(L, "FUZZ_ONLY");
    }
    ASSERT_EQ(luaL_dofile(L, HALL_API_FUZZ_SCRIPT), 0) << lua_tostring(L, -1);

    std::printf("tables: %s\nfunctions: %.0f\n", GlobalText(L, "fuzz_tables").c_str(),
                GlobalNumber(L, "fuzz_functions"));
    lua_getglobal(L, "fuzz_denied");
    for (size_t i = 1; i <= lua_objlen(L, -1); ++i) {
        lua_rawgeti(L, -1, static_cast<int>(i));
        std::printf("left out: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    // One pass of the main loop: the queue's records, as the loop hands them to
    // the script (a quit or restart record is counted instead: the run must not
    // end the phase or start the client), the frame, then the window's messages.
    int endingRecords = 0;
    auto drainQueue = [&] {
        size_t pending = CTQApp::Instance()->Queue().Size();
        ClientMessage record;
        while (pending-- > 0 && CTQApp::Instance()->Queue().Pop(record)) {
            if (record.kind == kSystemMessage) {
                if (record.system.code == kSysQuit || record.system.code == kSysRestart)
                    ++endingRecords;
                else
                    CTQApp::Instance()->DispatchSystemMessage(record);
            } else if (record.kind == kPacketMessage) {
                wnd->GetMessageReceiver()->OnMessage(record);
                delete record.packet.packet;
            }
        }
    };
    auto runFrame = [&] {
        drainQueue();
        wnd->RunFrame();
        platform::MSG msg;
        bool quit = false;
        while (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                continue;
            }
            platform::TranslateMessage(&msg);
            platform::DispatchMessage(&msg);
        }
        return !quit && CWBMainWnd::Existing() == wnd && platform::IsWindow(window);
    };
    auto setCalls = [&](long long count) {
        lua_pushnumber(L, static_cast<lua_Number>(count));
        lua_setglobal(L, "FUZZ_CALLS");
        lua_pushboolean(L, 0);
        lua_setglobal(L, "fuzz_done");
    };
    // The longest frame by the clock, and by the processor time the whole
    // process (the drawing driver's threads too) spent in it: on a loaded machine
    // a low-priority run waits for the processor, which says nothing of the frame.
    double longestMs = 0, longestCpuMs = 0;
    long long frames = 0;
    // Calls until the harness has made `count` in all; false when the window or
    // the phase ended.
    auto runCalls = [&](long long count) {
        setCalls(count);
        SetPaused(L, false);
        const long long frameLimit = frames + count / perFrame + 100;
        while (frames < frameLimit) {
            lua_getglobal(L, "fuzz_done");
            bool done = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            if (done)
                break;
            auto start = std::chrono::steady_clock::now();
            const double cpuStart = ProcessCpuMs();
            bool alive = runFrame();
            longestMs = std::max(
                longestMs,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            longestCpuMs = std::max(longestCpuMs, ProcessCpuMs() - cpuStart);
            ++frames;
            if (!alive)
                return false;
        }
        return true;
    };
    // The heap in use once what the calls created is released and a few frames
    // without calls have run.
    auto settledHeap = [&](size_t& heap) {
        SetPaused(L, true);
        lua_getglobal(L, "fuzz_release_all");
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(runFrame());
        lua_gc(L, LUA_GCCOLLECT, 0);
        heap = HeapInUse();
        std::printf(
            "settled: heap %.1f MiB, atlas pages %d, fonts %zu, glyph bytes %.1f MiB\n", heap / 1048576.0,
            [&] {
                auto* e = dynamic_cast<CTQEngineImpl*>(wnd->GetEngine());
                return e != nullptr && e->GetDevice() != nullptr ? e->GetDevice()->AtlasPages() : -1;
            }(),
            CGUIFont::LiveFontCount(), CGUIFont::CachedGlyphBytes() / 1048576.0);
        // Small textures share the graphics device's atlas pages, whose storage
        // the drawing driver keeps on the heap a whole page at a time: one small
        // texture that outlives the release (a named animation's frame, which
        // the engine's registry keeps by design) holds a page. Pages are
        // counted apart, so that the heap left is what grows with the calls.
        auto* engine = dynamic_cast<CTQEngineImpl*>(wnd->GetEngine());
        if (engine != nullptr && engine->GetDevice() != nullptr)
            heap -= std::min(heap, engine->GetDevice()->AtlasBytes());
#if defined(__SANITIZE_ADDRESS__)
        if (Setting("TESSEL_API_FUZZ_PROFILE", 0) != 0)
            __sanitizer_print_memory_profile(100, 60);
#endif
    };

    // The starting level is taken after a first tenth of the calls (at most
    // 100,000) and the release of what they made: caches of bounded size
    // (pooled socket buffers, the drawing driver's own, the scene's and the
    // engine's first-use allocations, which a run over every table meets only
    // after some tens of thousands of calls) are full by then, so what grows
    // afterwards grows with the calls.
    size_t heapFresh = 0, heapBefore = 0, heapAfter = 0;
    // The media framework starts on the first music item and keeps its plugin
    // registry for the life of the process: it is started before the first
    // measurement, so its one-time start is not counted as growth.
    platform::media::Player::Open(m_install + "hall/Script/script.tqp");
    // Fonts are named resources of the GUI environment: whoever adds one (a
    // made-up name from a call included), it stays as long as the environment,
    // at most kMaxFonts of them, each with its face and its caches of glyph
    // metrics. The table is filled before the first measurement for the same
    // reason as the media framework is started: a cache full to its bound is
    // not growth with the calls. Room is left for the calls to add a few fonts
    // of their own, so that font creation still meets their arguments (a font
    // drawn with keeps its faces, some 80 KB).
    const size_t fontsToAdd = CGUIEnvironment::kMaxFonts -
                              std::min<size_t>(CGUIEnvironment::kMaxFonts, CGUIFont::LiveFontCount() + 4);
    const std::string fill = "for i = 1, " + std::to_string(fontsToAdd) +
                             " do TQGUI.ENV.DYTAddFont('fuzz font ' .. i, 'fuzz', 12, false, 0) end";
    ASSERT_EQ(luaL_dostring(L, fill.c_str()), 0) << lua_tostring(L, -1);
    auto* engine = dynamic_cast<CTQEngineImpl*>(wnd->GetEngine());
    ASSERT_TRUE(engine != nullptr && engine->GetDevice() != nullptr);
    FillDeviceStorage(*engine->GetDevice());
    settledHeap(heapFresh);
    ASSERT_TRUE(runCalls(std::min(calls / 10, 100000LL))) << "the window or the phase ended during the run";
    settledHeap(heapBefore);
    ASSERT_TRUE(runCalls(calls)) << "the window or the phase ended during the run";
    settledHeap(heapAfter);
    if (HasFatalFailure())
        return;

    const double made = GlobalNumber(L, "fuzz_calls");
    std::printf(
        "seed %lld: %.0f calls in %lld frames; longest frame %.1f ms (%.1f ms of processor time); heap in "
        "use %.1f MiB before "
        "any call, %.1f MiB after the first tenth, %.1f MiB at the end (each after releasing what the calls "
        "created)\n",
        seed, made, frames, longestMs, longestCpuMs, heapFresh / 1048576.0, heapBefore / 1048576.0,
        heapAfter / 1048576.0);
    RecordProperty("calls", static_cast<int>(made));
    RecordProperty("longest_frame_ms", static_cast<int>(longestMs));
    RecordProperty("longest_frame_cpu_ms", static_cast<int>(longestCpuMs));
    RecordProperty("heap_before", static_cast<int>(heapBefore / 1024));
    RecordProperty("heap_after", static_cast<int>(heapAfter / 1024));

    EXPECT_EQ(GlobalText(L, "fuzz_error"), "");
    EXPECT_EQ(endingRecords, 0);
    EXPECT_EQ(made, static_cast<double>(calls));
    EXPECT_LT(longestCpuMs, 5000.0);
    EXPECT_LE(static_cast<double>(heapAfter), heapBefore * 1.10);
    EXPECT_GE(static_cast<double>(heapAfter), heapBefore * 0.90);
}

} // namespace
