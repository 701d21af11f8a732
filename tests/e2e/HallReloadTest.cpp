#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <lua.hpp>

#include "DemoLogin.h"
#include "DevServer.h"
#include "PackageWriter.h"
#include "core/TQEngineImpl.h"
#include "core/TQLogWindow.h"
#include "host/WBMainWnd.h"
#include "net/RDCrypt.h"
#include "platform/Image.h"
#include "platform/Os.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ObjectRegistry.h"
#include "tessel/resources/TQHallFolder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The live engine objects a hall holds, by kind.
std::map<std::string, uint64_t> LiveObjects() {
    std::map<std::string, uint64_t> counts;
    for (const char* type : {"GUIElement", "SceneNode", "Sound", "Texture", "Sprite", "Animation"})
        counts[type] = tessel::ObjectRegistry::CountOf(type);
    return counts;
}

struct Shot {
    platform::image::Image image;
    std::map<std::string, uint64_t> objects;
    std::u16string loadError;
    // Connection events ("connected", code 4) the hall's script received
    // since it was (re)loaded.
    int connected = 0;
    std::string logWindow; // the lines of the engine's log window
};

std::string LogWindowText(CWBMainWnd& wnd) {
    auto* engine = dynamic_cast<CTQEngineImpl*>(wnd.GetEngine());
    CTQLogWindow* log = engine != nullptr ? engine->GetLogWindow() : nullptr;
    std::string text;
    for (int i = 0; log != nullptr && i < log->List().GetCount(); ++i)
        text += platform::WideToUtf8(log->List().GetText(i)) + "\n";
    return text;
}

// Counts, in the hall's fresh Lua state, the connection events its
// lf_SystemMessage receives (and passes them on).
void CountConnectionEvents(lua_State* L) {
    if (L == nullptr)
        return;
    luaL_dostring(L, "connected_seen = 0\n"
                     "local window = l_GameWnd\n"
                     "local handler = window and window.lf_SystemMessage\n"
                     "if handler then\n"
                     "  window.lf_SystemMessage = function(self, a, code, b, c, text)\n"
                     "    if code == 4 and c == 1 then connected_seen = connected_seen + 1 end\n"
                     "    return handler(self, a, code, b, c, text)\n"
                     "  end\n"
                     "end\n");
    lua_settop(L, 0);
}

int ConnectionEventsSeen(lua_State* L) {
    if (L == nullptr)
        return -1;
    lua_getglobal(L, "connected_seen");
    int seen = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : -1;
    lua_pop(L, 1);
    return seen;
}

uint32_t Rgb(const platform::image::Image& image, int x, int y) {
    return image.pixels[static_cast<size_t>(y) * image.width + x] & 0xFFFFFFu;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

int CountPixels(const platform::image::Image& image, const std::function<bool(uint32_t)>& match) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            n += match(Rgb(image, x, y)) ? 1 : 0;
    return n;
}

// Pixels that differ between two pictures of the same size by more than a
// step of rounding.
int Differences(const platform::image::Image& a, const platform::image::Image& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += Near(Rgb(a, x, y), Rgb(b, x, y), 2) ? 0 : 1;
    return n;
}

// A change to make after a picture, whether the hall reloads after it (the
// next picture waits for the reload), and the frames until the next picture.
struct Step {
    std::function<void(CWBMainWnd&)> change;
    bool reloads = true;
    // Long enough for the hall's pages, lists and glyphs to be built and drawn.
    int frames = 12;
};

// The steps of the run: the frame hook takes the picture and the live objects
// at a step's frame, then makes the next step's change and asks for a reload.
class ReloadRun {
public:
    ReloadRun(std::vector<Step> changes, std::string keepDir)
        : m_changes(std::move(changes)), m_keepDir(std::move(keepDir)) {}

    void OnFrame(CWBMainWnd& wnd) {
        const Step* last = m_shots.empty() ? nullptr : &m_changes[m_shots.size() - 1];
        if (last != nullptr && last->reloads && wnd.Loads() == m_loadsAtShot) {
            // No reload came (a watch that missed the change): the run ends.
            if (++m_waited > kMostWaited)
                platform::PostMessage(wnd.GetWindow(), WM_CLOSE, 0, 0);
            return;
        }
        m_waited = 0;
        if (wnd.Loads() != m_loads) {
            m_loads = wnd.Loads();
            m_frame = 0;
            // The first load's events came before its first frame.
            if (m_loads > 1)
                CountConnectionEvents(wnd.ScriptWindow().GetLua());
        }
        if (++m_frame < (last != nullptr ? last->frames : 12))
            return;
        m_frame = 0;
        m_loadsAtShot = wnd.Loads();
        Shot shot;
        shot.objects = LiveObjects();
        shot.loadError = wnd.LoadError();
        shot.connected = ConnectionEventsSeen(wnd.ScriptWindow().GetLua());
        shot.logWindow = LogWindowText(wnd);
        std::u16string file = u"shot" + platform::Utf8ToWide(std::to_string(m_shots.size())) + u".png";
        wnd.GetEngine()->SaveScreen(file.c_str());
        std::string png = ReadFile(platform::ProgramDirectory() + platform::WideToUtf8(file));
        platform::image::Decode(png.data(), png.size(), shot.image);
        // A copy beside the test program, to look at when a check fails.
        std::ofstream(m_keepDir + "e2e-reload-" + platform::WideToUtf8(file), std::ios::binary) << png;
        m_shots.push_back(std::move(shot));
        if (m_shots.size() > m_changes.size()) {
            platform::PostMessage(wnd.GetWindow(), WM_CLOSE, 0, 0);
            return;
        }
        m_changes[m_shots.size() - 1].change(wnd);
    }
    const std::vector<Shot>& Shots() const { return m_shots; }

private:
    static constexpr int kMostWaited = 250;
    std::vector<Step> m_changes;
    std::string m_keepDir;
    std::vector<Shot> m_shots;
    int m_frame = 0;
    int m_loads = 0;
    int m_loadsAtShot = 0;
    int m_waited = 0;
};

// The demo installation beside the test program with its hall, logged in to
// the development server once, first from the packages, then from a copy of
// the hall's source folder: as it is, with a changed colour, with a syntax
// error in a listed script, and with the error mended.
TEST(HallReload, TheFolderStandsOverThePackagesAndReloadsWithoutANewLogin) {
    std::string bin = platform::ProgramDirectory();
    testsupport::TempDir dir;
    testsupport::TempDir sources;
    fs::copy(DEMO_HALL_DIR, sources.Path(), fs::copy_options::recursive);
    devserver::Options options;
    ASSERT_NO_FATAL_FAILURE(e2e::DemoServerOptions(options));
    devserver::DevServer server(options, nullptr);
    ASSERT_TRUE(server.Start());
    ASSERT_NO_FATAL_FAILURE(e2e::CopyDemoInstallation(dir, server.Port(devserver::kLogin)));

    // The first listed script gets the syntax error; the GUI page's skin the colour.
    std::string list = ReadFile(sources.Path() + "Script/GameWnd.ll");
    std::string first = list.substr(0, list.find_first_of("\r\n"));
    std::string firstName = first.substr(first.find_last_of("\\/") + 1);
    std::string firstPath = sources.Path() + "Script/" + firstName;
    std::string firstSource = ReadFile(firstPath);
    ASSERT_FALSE(firstSource.empty()) << first;
    std::string skinPath = sources.Path() + "Script/guiskin.lua";
    std::string skin = ReadFile(skinPath);
    std::smatch colour;
    ASSERT_TRUE(std::regex_search(skin, colour, std::regex("BKCOLOR = \"[0-9, ]+\""))) << skin;
    const uint32_t kMagenta = 0xC800C8;
    std::string changedSkin = colour.prefix().str() + "BKCOLOR = \"255,200,0,200\"" + colour.suffix().str();
    int errorLine = 1 + static_cast<int>(std::count(firstSource.begin(), firstSource.end(), '\n'));
    std::string broken = firstSource + (firstSource.back() == '\n' ? "" : "\n") + "@@ not lua\n";
    if (firstSource.back() != '\n')
        ++errorLine;

    ReloadRun run(
        {
            {[&](CWBMainWnd& wnd) {
                CTQHallFolder::SetRoot(sources.Path());
                wnd.RequestReload();
            }},
            // From here the watch reloads on each change.
            {[&](CWBMainWnd&) { WriteFile(skinPath, changedSkin); }},
            {[&](CWBMainWnd&) { WriteFile(firstPath, broken); }},
            {[&](CWBMainWnd&) { WriteFile(firstPath, firstSource); }},
            // F5 reloads what has not changed.
            {[&](CWBMainWnd& wnd) { platform::PostMessage(wnd.GetWindow(), WM_KEYDOWN, 0x74, 0); }},
            // F11: the figures over the frame, and in the log after a second.
            {[&](CWBMainWnd& wnd) { platform::PostMessage(wnd.GetWindow(), WM_KEYDOWN, 0x7A, 0); }, false,
             32},
        },
        bin);
    CWBMainWnd::SetAuthoring(HallAuthoring{true, true, false});
    CWBMainWnd::SetDrawnFrameHook([&run](CWBMainWnd& wnd) { run.OnFrame(wnd); });
    CTQApp* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(e2e::LogIn(app));
    app->RunMainLoop();
    CWBMainWnd::SetDrawnFrameHook(nullptr);
    CWBMainWnd::SetAuthoring(HallAuthoring{});
    CTQHallFolder::SetRoot("");
    app->Shutdown();
    CTQApp::DestroyInstance();
    devserver::Stats logins = server.GetStats(devserver::kLogin);
    devserver::Stats hall = server.GetStats(devserver::kHall);
    server.Stop();
    platform::SetProgramDirectory("");

    std::string log = ReadFile(dir.Path() + "log.txt");
    const std::vector<Shot>& shots = run.Shots();
    ASSERT_EQ(shots.size(), 7u);
    for (size_t i = 0; i < shots.size(); ++i) {
        ASSERT_GE(shots[i].image.width, 1024) << i;
        ASSERT_GE(shots[i].image.height, 724) << i;
    }
    const Shot& packed = shots[0];
    const Shot& folder = shots[1];
    const Shot& changed = shots[2];
    const Shot& failed = shots[3];
    const Shot& mended = shots[4];
    int pixels = packed.image.width * packed.image.height;

    // From the folder the hall draws what it draws from the packages: only what
    // moves by the clock (particles, the star, the animation, the scroll board)
    // may differ.
    EXPECT_TRUE(packed.loadError.empty()) << platform::WideToUtf8(packed.loadError);
    EXPECT_TRUE(folder.loadError.empty()) << platform::WideToUtf8(folder.loadError);
    EXPECT_LT(Differences(packed.image, folder.image), pixels / 50);
    // Nothing of the first hall is left, nothing is made twice.
    EXPECT_EQ(folder.objects, packed.objects);
    // The reloaded scripts heard of the open hall connection, as after a login.
    for (const Shot* shot : {&folder, &changed, &mended})
        EXPECT_EQ(shot->connected, 1) << platform::WideToUtf8(shot->loadError);

    // The changed colour of the skin is drawn after the reload, and only then.
    auto magenta = [&](uint32_t c) { return Near(c, kMagenta, 2); };
    EXPECT_EQ(CountPixels(folder.image, magenta), 0);
    EXPECT_GT(CountPixels(changed.image, magenta), 5000);
    EXPECT_EQ(changed.objects, packed.objects);

    // A syntax error: the reload reports the script by its file and line, on
    // the screen (red text over the frame) and as the load's error.
    std::string error = platform::WideToUtf8(failed.loadError);
    std::string where = firstName + ":" + std::to_string(errorLine) + ":";
    EXPECT_NE(error.find(where), std::string::npos) << error << "\nwanted " << where;
    // and in the log window beside the hall.
    EXPECT_NE(failed.logWindow.find(where), std::string::npos) << failed.logWindow;
    EXPECT_EQ(packed.logWindow.find(where), std::string::npos);
    // The first line of red text at the top left, where no hall draws red.
    auto red = [](uint32_t c) { return Near(c, 0xFF6060, 40); };
    auto firstLine = [&](const platform::image::Image& image) {
        int n = 0;
        for (int y = 6; y < 22; ++y)
            for (int x = 8; x < 340; ++x)
                n += red(Rgb(image, x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(firstLine(failed.image), firstLine(packed.image) + 30);
    EXPECT_GT(firstLine(failed.image), firstLine(changed.image) + 30);

    // Mended, the hall is back as it was before the error, with as many objects.
    EXPECT_TRUE(mended.loadError.empty()) << platform::WideToUtf8(mended.loadError);
    EXPECT_LT(Differences(changed.image, mended.image), pixels / 50);
    EXPECT_EQ(mended.objects, packed.objects);

    // The figures: white text on a dark box at the top left, over the frame
    // as it was; their line in the log, which holds the whole run.
    // F5: the same hall once more, nothing left of the one before.
    const Shot& again = shots[5];
    EXPECT_TRUE(again.loadError.empty());
    EXPECT_LT(Differences(mended.image, again.image), pixels / 50);
    EXPECT_EQ(again.objects, packed.objects);
    EXPECT_EQ(again.connected, 1);

    const Shot& figures = shots[6];
    auto white = [](uint32_t c) { return Near(c, 0xFFFFFF, 8); };
    auto countIn = [](const platform::image::Image& image, int x1, int y1, int x2, int y2, auto match) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += match(Rgb(image, x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(countIn(figures.image, 4, 4, 300, 80, white),
              countIn(mended.image, 4, 4, 300, 80, white) + 200);
    EXPECT_NE(log.find("figures: frame "), std::string::npos);
    EXPECT_NE(log.find("draw calls "), std::string::npos);
    EXPECT_NE(log.find("the hall's reload failed"), std::string::npos);
    EXPECT_LT(log.find("reloading the hall"), log.find("the hall reloaded"));

    // One login, one hall connection for the whole run.
    EXPECT_EQ(logins.logins, 1);
    EXPECT_EQ(hall.connections, 1);
}

} // namespace
