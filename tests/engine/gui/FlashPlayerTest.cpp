/*
 * Tests the Flash player and the GUI view built on it by putting a fake renderer behind the
 * player. The renderer writes what it is asked into a plain struct held by the test, and the test
 * plays the control's part by calling the site that the player registered there. The player tests
 * cover loading, drawing, pausing, quality names and script commands. The view tests pass clock
 * values to the root's update, then read back the drawn pixels. The struct must outlive the
 * player, because the renderer keeps only a reference to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiFixture.h"
#include "activex/FlashPlayer.h"
#include "gui/GUIFlash.h"
#include "tessel/core/ITexture.h"

using tessel::activex::FlashListener;
using tessel::activex::FlashPlayer;
using tessel::activex::IMovieRenderer;
using tessel::activex::IMovieSite;

namespace {

// A movie renderer that records what the player asks and draws one colour.
struct FakeMovie {
    std::vector<std::string> qualities;
    int stops = 0;
    int draws = 0;
    int frame = 0;
    int total = 5;
    bool playing = false;
    bool ended = false;
    bool accept = true;
    uint32_t colour = 0xFF00FF00u;
    // Set through SetSite. Tests call Invalidate and ScriptCommand on it as a control would, so it
    // can be used only while the player exists.
    IMovieSite* site = nullptr;
    std::string movie;
};

// The player owns its renderer, so the results are kept in the referenced FakeMovie, where the
// test can read them even after the player has gone.
class FakeRenderer : public IMovieRenderer {
public:
    explicit FakeRenderer(FakeMovie& m) : m_(m) {}
    void SetSite(IMovieSite* site) override { m_.site = site; }
    bool LoadMovie(const std::string& movie, int, int) override {
        m_.movie = movie;
        return m_.accept;
    }
    void SetQuality(const char* quality) override { m_.qualities.emplace_back(quality); }
    void Play() override { m_.playing = true; }
    void Stop() override {
        ++m_.stops;
        m_.playing = false;
    }
    void GotoFrame(int frame) override { m_.frame = frame; }
    int CurrentFrame() override { return m_.frame; }
    int TotalFrames() override { return m_.total; }
    bool IsPlaying() override { return m_.playing; }
    bool IsLooping() override { return true; }
    bool IsEnded() override { return m_.ended; }
    void Draw(uint32_t* pixels, int width, int height) override {
        ++m_.draws;
        // For a 4 by 2 movie this writes indices 0 to 3 and leaves 4 to 7, so a test can tell
        // drawn pixels from the background fill.
        for (int i = 0; i < width * height / 2; ++i) // the top half
            pixels[i] = m_.colour;
        // A draw moves the movie on by one frame, so tests can follow progress without a real
        // clock.
        ++m_.frame;
    }

private:
    FakeMovie& m_;
};

std::unique_ptr<FlashPlayer> Player(FakeMovie& m) {
    return std::make_unique<FlashPlayer>(std::make_unique<FakeRenderer>(m));
}

TEST(FlashPlayerTest, WithoutControlNothingLoadsOrDraws) {
    ASSERT_EQ(tessel::activex::GetMovieRendererFactory(), nullptr); // none on this platform
    FlashPlayer player;
    EXPECT_FALSE(player.HasControl());
    EXPECT_EQ(player.CurrentFrame(), -1);
    EXPECT_EQ(player.TotalFrames(), -1);
    EXPECT_FALSE(player.LoadMovie("movie.swf", 64, 32, nullptr));
    EXPECT_FALSE(player.Render());
    EXPECT_EQ(player.GetBits(), nullptr);
    EXPECT_FALSE(player.IsPlaying());
    player.Play();
    player.Pause();
    // The pause is counted even though there is no control to stop.
    EXPECT_EQ(player.GetPauseCount(), 1);
}

TEST(FlashPlayerTest, RenderDrawsOnlyAfterAnInvalidation) {
    FakeMovie m;
    auto player = Player(m);
    EXPECT_FALSE(player->Render()); // nothing loaded
    ASSERT_TRUE(player->LoadMovie("a.swf", 4, 2, nullptr));
    EXPECT_EQ(player->GetWidth(), 4);
    ASSERT_TRUE(player->Render());
    EXPECT_EQ(player->GetBits()[0], 0xFF00FF00u);
    EXPECT_EQ(player->GetBits()[7], 0xFFFFFFFFu); // filled white first
    m.colour = 0xFFFF0000u;
    EXPECT_FALSE(player->Render()); // no invalidation: the bitmap stays
    EXPECT_EQ(player->GetBits()[0], 0xFF00FF00u);
    EXPECT_EQ(m.draws, 1);
    m.site->Invalidate();
    EXPECT_TRUE(player->Render());
    EXPECT_EQ(player->GetBits()[0], 0xFFFF0000u);
    // Refused movies and sizes.
    m.accept = false;
    EXPECT_FALSE(player->LoadMovie("b.swf", 4, 2, nullptr));
    m.accept = true;
    // The renderer accepts movies again here, so this refusal and the next come from the player's
    // own check of the size.
    EXPECT_FALSE(player->LoadMovie("b.swf", 0, 2, nullptr));
    EXPECT_FALSE(player->LoadMovie("b.swf", 5000, 2, nullptr));
}

TEST(FlashPlayerTest, NestedPausesStopOnceAndQualitiesHaveNames) {
    FakeMovie m;
    auto player = Player(m);
    ASSERT_TRUE(player->LoadMovie("a.swf", 2, 2, nullptr));
    player->Play();
    player->Pause();
    player->Pause();
    EXPECT_EQ(m.stops, 1);
    EXPECT_EQ(player->GetPauseCount(), 2);
    // An ended movie is not stopped by a pause.
    FakeMovie ended;
    ended.ended = true;
    auto other = Player(ended);
    other->Pause();
    EXPECT_EQ(ended.stops, 0);
    for (int q : {0, 1, 2, 3, -1})
        player->SetQuality(q);
    // 0, 1 and 2 map to the three names. 3 and -1 send nothing to the renderer and leave the
    // quality at High.
    EXPECT_EQ(m.qualities, (std::vector<std::string>{"Low", "Medium", "High"}));
    EXPECT_EQ(player->GetQuality(), "High");
}

TEST(FlashPlayerTest, ScriptCommandsReachTheListener) {
    struct Listener : FlashListener {
        void OnScriptCommand(const std::string& c, const std::string& a) override { got = c + "|" + a; }
        std::string got;
    } listener;
    FakeMovie m;
    {
        auto player = Player(m);
        player->SetListener(&listener);
        m.site->ScriptCommand("quit", "now");
        EXPECT_EQ(listener.got, "quit|now");
    }
    EXPECT_EQ(m.site, nullptr); // the player is gone: the control reports to nobody
}

class GUIFlashTest : public GuiFixture {};

TEST_F(GUIFlashTest, ViewWithoutControlDrawsNothingAndSaysSoOnce) {
    REQUIRE_GUI(MakeEngine());
    GUICreateArgs a;
    a.rect = CTQRect(0, 0, 64, 48);
    a.text = u"Hall\\intro.swf";
    auto* v = dynamic_cast<CGUIFlash*>(m_env->AddElement(EGUIK_FLASH_VIEW, false, a));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetTypeName(), u"GUIElement");
    EXPECT_EQ(v->GetTexture(), nullptr);
    EXPECT_EQ(CGUIFlash::CannotPlayReports(), 1);
    auto* second = dynamic_cast<CGUIFlash*>(m_env->AddElement(EGUIK_FLASH_VIEW, false, a));
    ASSERT_NE(second, nullptr);
    // The count belongs to the class, not to a view, so a second view with the same trouble must
    // leave it at 1.
    EXPECT_EQ(CGUIFlash::CannotPlayReports(), 1);
    Root()->Update(0, 1000);
    EXPECT_FALSE(v->IsDirty());
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    EXPECT_TRUE(engine->BeginScene(nullptr));
    m_env->Draw();
    engine->EndScene();
}

TEST_F(GUIFlashTest, ViewCopiesFramesAndLoopsTheMovie) {
    REQUIRE_GUI(MakeEngine(false, 160, 120));
    auto* v = new CGUIFlash(1, CTQRect(10, 10, 50, 30), m_env, Root(), u"");
    // Gives up the creator's reference. The root, as parent, keeps the view alive until Remove.
    v->Drop();
    FakeMovie m;
    m.total = 3;
    // The fake must be in place before LoadMovie, so that the movie is loaded into it.
    v->SetPlayer(Player(m));
    ASSERT_TRUE(v->LoadMovie(u"movie.swf"));
    EXPECT_NE(m.movie.find("movie.swf"), std::string::npos);
    ASSERT_NE(v->GetTexture(), nullptr);
    EXPECT_TRUE(m.playing);
    Root()->Update(0, 1000);
    EXPECT_TRUE(v->IsDirty());
    EXPECT_EQ(m.frame, 1);
    Root()->Update(0, 1010); // between intervals
    EXPECT_FALSE(v->IsDirty());
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    engine->Clear(0xFF000000u);
    Root()->Update(0, 1040);
    EXPECT_FALSE(v->IsDirty()); // not invalidated since
    m.site->Invalidate();
    // Frames run from 0 to 2. The draw at 1000 left frame 1; this one reaches 2, the last, and the
    // view then rewinds to 0.
    Root()->Update(0, 1080);
    EXPECT_EQ(m.frame, 0); // the last frame went back to the first
    // The copied picture: green in the top half, white below.
    EXPECT_TRUE(engine->BeginScene(nullptr));
    m_env->Draw();
    engine->EndScene();
    std::vector<uint32_t> p;
    int w = 0, h = 0;
    ASSERT_TRUE(engine->GetDevice()->ReadBackBuffer(p, w, h));
    // The mask drops the lowest bit of each colour channel, which the tint may change. Column 20
    // crosses the view, with row 12 in its top half and row 27 in its bottom half; (5, 5) lies
    // outside and keeps the clear colour.
    EXPECT_EQ(p[12 * w + 20] & 0xFEFEFEu, 0x00FE00u); // drawn in 0xFFFFFFFE
    EXPECT_EQ(p[27 * w + 20] & 0xFEFEFEu, 0xFEFEFEu);
    EXPECT_EQ(p[5 * w + 5] & 0xFFFFFFu, 0x000000u);
    v->Remove(); // the view and its player go before the movie they play
}

} // namespace
