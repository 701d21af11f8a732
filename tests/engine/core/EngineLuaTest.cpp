#include <lua.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "DrawingFixture.h"
#include "core/TextureBudget.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "support/TempDir.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ObjectRegistry.h"
#include "tessel/foundation/TQLogManager.h"

// The "TQEngine" table: arguments from the top of the stack, handle tables,
// references across Lua, drawing from scripts, and handles that name no live
// object of the expected type.

namespace {

using platform::gfx::RecordedCall;
using Kind = RecordedCall::Kind;

// GoogleTest builds a new fixture object for each test, so no globals or handles carry over from
// one test to another.
class EngineLuaTest : public DrawingFixture {
protected:
    // The state closes before the base class tears down, so nothing held in Lua is collected after
    // that teardown has begun.
    void TearDown() override {
        // Still null when a test stopped before calling Lua, for example because its engine could
        // not be made.
        if (m_L != nullptr)
            lua_close(m_L);
        DrawingFixture::TearDown();
    }

    // Call it once per test: m_L holds one state, and TearDown closes just that one. luaL_newstate
    // opens no standard libraries, so the math, table and ipairs that the chunks use have to come
    // from RegisterScript.
    lua_State* Lua(CTQEngineImpl* engine) {
        m_L = luaL_newstate();
        engine->RegisterScript(m_L);
        return m_L;
    }

    // Runs a chunk; its error text on failure.
    std::string Run(const char* chunk) {
        // Zero means the chunk both compiled and ran, so syntax errors and runtime errors come
        // back the same way, as text.
        if (luaL_dostring(m_L, chunk) == 0)
            return "";
        // The text is copied before the pop, because Lua may free the string once it is off the
        // stack.
        std::string error = lua_tostring(m_L, -1);
        lua_pop(m_L, 1);
        return error;
    }

    // lua_tonumber answers 0 for nil and for anything else that is not a number, so an expected 0
    // does not tell a zero from a global that was never set. Text does tell them apart.
    double Number(const char* global) {
        lua_getglobal(m_L, global);
        double v = lua_tonumber(m_L, -1);
        lua_pop(m_L, 1);
        return v;
    }

    // Booleans are tested for separately because lua_tostring gives null for them. It also gives
    // null for tables, so a global holding a table reads "(nil)" just like an unset one.
    std::string Text(const char* global) {
        lua_getglobal(m_L, global);
        // A number is converted in place on the stack, so the global itself stays a number. The
        // pointer is good only until the pop below, hence the copy into text.
        const char* v = lua_tostring(m_L, -1);
        std::string text = lua_isboolean(m_L, -1) ? (lua_toboolean(m_L, -1) ? "true" : "false")
                           : v != nullptr         ? v
                                                  : "(nil)";
        lua_pop(m_L, 1);
        return text;
    }

    // Gives a script an object's bare address as a number, with no create function involved and no
    // reference handed over. A double holds whole numbers exactly up to 2^53, so an address below
    // that arrives unchanged.
    void SetHandle(const char* global, uintptr_t address) {
        lua_pushnumber(m_L, static_cast<lua_Number>(address));
        lua_setglobal(m_L, global);
    }

    // Owned by the fixture: set by Lua, closed in TearDown.
    lua_State* m_L = nullptr;
};

// Follows one texture's count through the script: 1 on creation, 2 and 1 for the pair given the
// table, 2 and 1 for the pair given the bare Pointer number, and 0 at the last release.
TEST_F(EngineLuaTest, TexturesThroughTheTable) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    Lua(engine);
    ASSERT_EQ(Run(R"(
        t = TQEngine.TextureCreate(8, 4)
        name, size, original = t.Name, t.Size, t.OriginalSize
        w, h = TQEngine.GetTextureSize(t)
        found = TQEngine.TextureFind("nothing")
        missing = TQEngine.TextureLoad("no such file.png")
        mw, mh = TQEngine.GetTextureSize({})
        added = TQEngine.ObjAddRef("Texture", t)
        released = TQEngine.ObjRelease("Texture", t)
        other = TQEngine.ObjAddRef("Textures", t)
        byNumber = TQEngine.ObjAddRef("Texture", t.Pointer)
        byNumberBack = TQEngine.ObjRelease("Texture", t.Pointer)
        pointer = t.Pointer
    )"),
              "");
    EXPECT_EQ(Text("name"), "Temp");
    EXPECT_EQ(Text("size"), "8.000000,4.000000");
    EXPECT_EQ(Text("original"), "8.000000,4.000000");
    EXPECT_EQ(Number("w"), 8);
    EXPECT_EQ(Number("h"), 4);
    EXPECT_EQ(Text("found"), "(nil)");
    EXPECT_EQ(Text("missing"), "(nil)");
    // A table without a Pointer field is no texture, and its size reads as 0 rather than raising
    // an error.
    EXPECT_EQ(Number("mw"), 0);
    EXPECT_EQ(Number("added"), 2);
    EXPECT_EQ(Number("released"), 1);
    // "Textures" is not a type name the engine knows, so the call answers 0 and adds nothing; the
    // 2 that follows would otherwise be a 3.
    EXPECT_EQ(Number("other"), 0);
    EXPECT_EQ(Number("byNumber"), 2);
    EXPECT_EQ(Number("byNumberBack"), 1);
    auto* t = reinterpret_cast<ITexture*>(static_cast<uintptr_t>(Number("pointer")));
    // The registry is asked before t is dereferenced, so a wrong pointer ends the test here
    // instead of crashing it on the next line.
    ASSERT_TRUE(tessel::ObjectRegistry::Contains(reinterpret_cast<uintptr_t>(t), "Texture"));
    EXPECT_EQ(t->GetReferenceCount(), 1);
    // The script's last reference: the texture goes.
    ASSERT_EQ(Run("gone = TQEngine.ObjRelease('Texture', t)"), "");
    EXPECT_EQ(Number("gone"), 0);
    // Only the address is used from here on, since the object behind t has been destroyed.
    EXPECT_FALSE(tessel::ObjectRegistry::Contains(reinterpret_cast<uintptr_t>(t), "Texture"));
}

// A colon call passes the table itself as an extra first argument. Both call forms must give the
// same answers, so the functions may not take that leading table for their first real argument.
TEST_F(EngineLuaTest, ParsingRandomNumbersAndMethodCalls) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    Lua(engine);
    // Ranges with equal ends leave one possible result, so the random functions can be checked for
    // exact values.
    ASSERT_EQ(Run(R"(
        x, y, w, h = TQEngine.GetRect("10,20,30,40")
        mx, my, mw, mh = TQEngine:GetRect("1,2,3,4")
        sw, sh = TQEngine:GetSize("64,32")
        none = TQEngine.GetRect({})
        r = TQEngine.RandomIntRange(5, 5)
        mr = TQEngine:RandomIntRange(7, 7)
        f = TQEngine.RandomFloatRange(2, 2)
        engine = TQEngine.Pointer
    )"),
              "");
    EXPECT_EQ(Number("x"), 10);
    EXPECT_EQ(Number("y"), 20);
    EXPECT_EQ(Number("w"), 30); // width and height, not right and bottom
    EXPECT_EQ(Number("h"), 40);
    EXPECT_EQ(Number("mx"), 1);
    EXPECT_EQ(Number("mh"), 4);
    EXPECT_EQ(Number("sw"), 64);
    EXPECT_EQ(Number("sh"), 32);
    EXPECT_EQ(Text("none"), "(nil)");
    EXPECT_EQ(Number("r"), 5);
    EXPECT_EQ(Number("mr"), 7);
    EXPECT_EQ(Number("f"), 2);
    // The cast to ITQEngine matters: with several base classes, an interface pointer can differ
    // from the address of the whole object.
    EXPECT_EQ(static_cast<uintptr_t>(Number("engine")),
              reinterpret_cast<uintptr_t>(static_cast<ITQEngine*>(engine)));
}

TEST_F(EngineLuaTest, LogMessageLevels) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    Lua(engine);
    const char16_t* logName = u"engine_lua_test.log";
    CTQLogManager& manager = CTQLogManager::GetSingleton();
    // The manager is a singleton that outlives this test, so its earlier default log is kept here
    // and put back below.
    CTQLogger* previous = manager.GetDefaultLog();
    CTQLogger* log = manager.CreateLog(logName, true, false, true);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(Run(R"(
        TQEngine.LogMessage("first")
        TQEngine.LogMessage("second", 3)
        TQEngine:LogMessage("third", 2)
        TQEngine.LogMessage("fourth", 99)
    )"),
              "");
    // The default is put back before the log is destroyed, so the manager is not left with a
    // destroyed log as its default.
    manager.SetDefaultLog(previous);
    manager.DestroyLog(log);
    std::string path = platform::ResolvePath(platform::WStringView(logName));
    std::ifstream in(path);
    std::stringstream lines;
    lines << in.rdbuf();
    std::string text = lines.str();
    // The text is already in memory, so the file can go before the checks and a failing one leaves
    // nothing behind.
    std::remove(path.c_str());
    // A call without a level logs as normal, and levels 3 and 2 give the error and warning tags,
    // spelled here as the log writes them.
    EXPECT_NE(text.find("[NORMAL]first"), std::string::npos) << text;
    EXPECT_NE(text.find("[ERROR]second"), std::string::npos) << text;
    EXPECT_NE(text.find("[WARRING]third"), std::string::npos) << text;
    EXPECT_NE(text.find("[NORMAL]fourth"), std::string::npos) << text; // no such level: the normal one
}

TEST_F(EngineLuaTest, DrawingFromScripts) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    Lua(engine);
    std::vector<uint8_t> png = Png(100, 60, Pattern(100, 60));
    // Loaded from memory under the name "pic", which the script's TextureLoad then finds; the test
    // writes no image file.
    ASSERT_NE(engine->TextureLoadMemory(u"pic", png.data(), static_cast<unsigned>(png.size()), false),
              nullptr);
    ASSERT_EQ(Run(R"(
        t = TQEngine.TextureLoad("pic")
        s = TQEngine.SpriteCreate(t, 0, 0, 50, 30)
    )"),
              "");
    // Corners are x, y pairs running from top left to top right, bottom right and bottom left, so
    // vertex 2 is the bottom right one.
    struct Case {
        const char* chunk;
        float corners[8];
        float u1, v1;    // texture coordinates of vertex 2
        unsigned colour; // of every vertex
    };
    // The 100 x 60 image lies in a 128 x 64 texture, so its far edges are at 0.78125 and 0.9375
    // rather than 1.
    const float u = 100.0f / 128.0f, v = 60.0f / 64.0f;
    // TextureRender at 1, 2 puts the far corner at 1 + 100, 2 + 60. A vertical scale of 0 follows
    // the horizontal one: 0.5 and 0 draw 50 x 30, and the 50 x 30 sprite at 2 and 0 draws 100 x
    // 60. The stretch calls take a far corner, not a size: 1, 1, 2, 2 ends at 2, 2. The clip case
    // draws a 64 x 32 source into 32 x 16, so its coordinates end at 64/128 and 32/64. Sprites
    // drawn without a colour come out white.
    const Case cases[] = {
        {"ok = TQEngine.TextureRender(t, 1, 2, 0.5, 0x80FF0000)",
         {1, 2, 101, 2, 101, 62, 1, 62},
         u,
         v,
         0x80FF0000u},
        {"ok = TQEngine:TextureRenderEx(t, 0, 0, 0, 0.5, 0, 0.5, 0xFFFFFFFF)",
         {0, 0, 50, 0, 50, 30, 0, 30},
         u,
         v,
         0xFFFFFFFFu},
        {"ok = TQEngine.TextureRenderStretch(t, 0, 0, 10, 10, 0, 0xFF00FF00)",
         {0, 0, 10, 0, 10, 10, 0, 10},
         u,
         v,
         0xFF00FF00u},
        {"ok = TQEngine.TextureRenderClip(t, 0, 0, 32, 16, 0, 0, 64, 32, 0, 0, 0xFFFFFFFF)",
         {0, 0, 32, 0, 32, 16, 0, 16},
         0.5f,
         0.5f,
         0xFFFFFFFFu},
        // The whole image onto four corners, whatever the two last values.
        {"ok = TQEngine.TextureRender4V(t, 0, 0, 9, 1, 8, 7, 1, 9, 3, 4)",
         {0, 0, 9, 1, 8, 7, 1, 9},
         u,
         v,
         0xFFFFFFFFu},
        {"ok = TQEngine.SpriteRender(s, 5, 5)",
         {5, 5, 55, 5, 55, 35, 5, 35},
         50 / 128.0f,
         30 / 64.0f,
         0xFFFFFFFFu},
        {"ok = TQEngine:SpriteRenderEx(s, 0, 0, 0, 2, 0)",
         {0, 0, 100, 0, 100, 60, 0, 60},
         50 / 128.0f,
         30 / 64.0f,
         0xFFFFFFFFu},
        {"ok = TQEngine.SpriteRenderStretch(s, 1, 1, 2, 2)",
         {1, 1, 2, 1, 2, 2, 1, 2},
         50 / 128.0f,
         30 / 64.0f,
         0xFFFFFFFFu},
        {"ok = TQEngine.SpriteRender4V(s, 0, 0, 9, 1, 8, 7, 1, 9)",
         {0, 0, 9, 1, 8, 7, 1, 9},
         50 / 128.0f,
         30 / 64.0f,
         0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->BeginScene(nullptr));
        // Cleared after BeginScene, so that what is recorded from here belongs to this case alone.
        Recorder().ClearCalls();
        ASSERT_EQ(Run(c.chunk), "") << c.chunk;
        engine->EndScene();
        EXPECT_EQ(Text("ok"), "true") << c.chunk;
        // Read after EndScene, so it makes no difference whether the quad was sent at once or held
        // until the scene closed.
        auto draws = Calls(Kind::DrawPrimitives);
        // An assertion rather than an expectation, because draws[0] is read next.
        ASSERT_EQ(draws.size(), 1u) << c.chunk;
        const auto& q = draws[0].vertices;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q[i].x, c.corners[2 * i], 1e-3) << c.chunk << " corner " << i;
            EXPECT_NEAR(q[i].y, c.corners[2 * i + 1], 1e-3) << c.chunk << " corner " << i;
            EXPECT_EQ(q[i].col, c.colour) << c.chunk;
        }
        // Vertex 2 carries the far edge in both directions, so this one vertex checks both
        // coordinates.
        EXPECT_FLOAT_EQ(q[2].tx, c.u1) << c.chunk;
        EXPECT_FLOAT_EQ(q[2].ty, c.v1) << c.chunk;
    }
    // A line in a colour given as text, at z 1.
    ASSERT_TRUE(engine->BeginScene(nullptr));
    Recorder().ClearCalls();
    ASSERT_EQ(Run("TQEngine.RenderLine(0, 0, 10, 10, '255,0,0,255')"), "");
    engine->EndScene();
    auto lines = Calls(Kind::DrawPrimitives);
    ASSERT_EQ(lines.size(), 1u);
    // The numbers 255, 0, 0, 255 become the bytes FF, 00, 00, FF.
    EXPECT_EQ(lines[0].vertices[0].col, 0xFF0000FFu);
    EXPECT_EQ(lines[0].vertices[1].z, 1.0f);
    ASSERT_EQ(Run("TQEngine.ObjRelease('Sprite', s)"), "");
}

// After the engine is gone every call does nothing and answers its neutral value.
TEST_F(EngineLuaTest, CallsWithoutAnEngineDoNothing) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    Lua(engine);
    // Engine references are counted, so Release repeats until no instance is left. From here on
    // the engine pointer dangles, but the Lua state and the functions registered in it remain
    // usable.
    while (CTQEngineImpl::Instance() != nullptr)
        CTQEngineImpl::Instance()->Release();
    // The handles 1234 and 4096 are made-up addresses, so a call that followed them would read
    // memory that is not an object. The last three calls return nothing that is checked; the empty
    // error text is their whole test.
    ASSERT_EQ(Run(R"(
        t = TQEngine.TextureCreate(4, 4)
        s = TQEngine.SpriteLoad("x.png", 0, 0, 1, 1)
        drawn = TQEngine.TextureRender({Pointer = 1234}, 0, 0, 0, 0)
        ms = TQEngine.TimerGetMilliseconds()
        mx, my = TQEngine.InputGetMousePos()
        ref = TQEngine.ObjAddRef("Texture", 4096)
        clip = TQEngine.GetTextFromClipboard()
        opened = TQEngine.PacketOpen("a.tqp")
        anim = TQEngine.AnimationCreateGIF("a.gif")
        TQEngine.Clear()
        TQEngine.TextureAllFree()
        TQEngine.LogMessage("nobody hears")
    )"),
              "");
    EXPECT_EQ(Text("t"), "(nil)");
    EXPECT_EQ(Text("s"), "(nil)");
    // Neutral values differ by kind: false for drawing and opening, nil for objects and text, 0
    // for numbers and counts.
    EXPECT_EQ(Text("drawn"), "false");
    EXPECT_EQ(Number("ms"), 0);
    EXPECT_EQ(Number("mx"), 0);
    EXPECT_EQ(Number("ref"), 0);
    EXPECT_EQ(Text("clip"), "(nil)");
    EXPECT_EQ(Text("opened"), "false");
    EXPECT_EQ(Text("anim"), "(nil)");
}

// Random numbers, stale handles of released objects and handles of the wrong
// type, given to every function that takes a handle: nothing is drawn, no count
// changes, nothing crashes.
TEST_F(EngineLuaTest, ForgedHandlesReadAsNull) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    Lua(engine);
    ITexture* texture = engine->TextureCreate(16, 16);
    ISprite* sprite = engine->SpriteCreate(texture, 0, 0, 8, 8);
    ITexture* staleTexture = engine->TextureCreate(4, 4);
    // Made without a texture, so dropping it later changes no texture's count.
    ISprite* staleSprite = engine->SpriteCreate(nullptr, 0, 0, 1, 1);
    SetHandle("texture", reinterpret_cast<uintptr_t>(texture));
    SetHandle("sprite", reinterpret_cast<uintptr_t>(sprite));
    SetHandle("staleTexture", reinterpret_cast<uintptr_t>(staleTexture));
    SetHandle("staleSprite", reinterpret_cast<uintptr_t>(staleSprite));
    // Dropped after their addresses were passed to Lua, which leaves the script holding numbers
    // for objects that no longer exist.
    staleTexture->Drop();
    staleSprite->Drop();
    // Taken after the stale objects are gone, so they are the state the script must leave
    // unchanged. The counts are compared with these values rather than with 1, because the sprite
    // holds a reference to the texture too.
    const int textureCount = texture->GetReferenceCount(), spriteCount = sprite->GetReferenceCount();
    const unsigned colour = sprite->GetColor(0);
    const uint64_t liveObjects = tessel::ObjectRegistry::Count();

    ASSERT_TRUE(engine->BeginScene(nullptr));
    Recorder().ClearCalls();
    // The fixed seed repeats the same handles on each run with the same generator. To 17 fixed
    // values the loop adds 600: multiples of 16 that look like aligned addresses, the same wrapped
    // in tables, and addresses 1 to 64 bytes past the live texture's start. A truthy answer or
    // nonzero count lands in results. If a plain true gets in, table.concat raises an error, so
    // the failure shows in Run's text instead of in failures. Each sprite that asTexture creates
    // is released there, which keeps the number of live objects steady.
    ASSERT_EQ(Run(R"(
        math.randomseed(6)
        local handles = {staleTexture, staleSprite, {Pointer = staleTexture}, {Pointer = staleSprite},
                         TQEngine.Pointer, TQEngine, 0, -1, 1, 2^53, 2^64, 0/0, 1/0, 12.5, "texture", true, {}}
        for i = 1, 200 do
            local n = math.random(1, 2^30) * 16
            handles[#handles + 1] = n
            handles[#handles + 1] = {Pointer = n}
            handles[#handles + 1] = texture + math.random(1, 64)
        end
        local wrongForTexture = {sprite, {Pointer = sprite}}
        local wrongForSprite = {texture, {Pointer = texture}}
        local results = {}
        local function check(...)
            local r = ...
            if r then results[#results + 1] = r end
        end
        local function asTexture(h)
            check(TQEngine.TextureRender(h, 0, 0, 0, 0xFFFFFFFF))
            check(TQEngine.TextureRenderClip(h, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0xFFFFFFFF))
            check(TQEngine.TextureRenderEx(h, 0, 0, 0, 1, 1, 0, 0xFFFFFFFF))
            check(TQEngine.TextureRenderStretch(h, 0, 0, 1, 1, 0, 0xFFFFFFFF))
            check(TQEngine.TextureRender4V(h, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0))
            local w, hh = TQEngine.GetTextureSize(h)
            if w ~= 0 or hh ~= 0 then results[#results + 1] = "size" end
            local s = TQEngine.SpriteCreate(h, 0, 0, 1, 1)
            if TQEngine.SpriteRender(s, 0, 0) then results[#results + 1] = "sprite drawn" end
            TQEngine.ObjRelease("Sprite", s)
            TQSprite.SetTexture(sprite, h)
            TQAnim.SetTexture(h, 0, texture)
            TQAnim.SetTexture({}, 0, h)
        end
        local function asSprite(h)
            check(TQEngine.SpriteRender(h, 0, 0))
            check(TQEngine.SpriteRenderEx(h, 0, 0, 0, 1, 1))
            check(TQEngine.SpriteRenderStretch(h, 0, 0, 1, 1))
            check(TQEngine.SpriteRender4V(h, 0, 0, 1, 0, 1, 1, 0, 1))
            TQSprite.SetTexture(h, texture)
            TQSprite.SetClipRect(h, 0, 0, 1, 1)
            TQSprite.SetColor(h, "1,2,3,4")
            TQSprite.SetZBuffer(h, 1)
            TQSprite.SetBlendMode(h, 0)
            check(TQAnim.GetSprite(h, 0))
        end
        local function asAny(h)
            for _, type in ipairs({"Animation", "Sprite", "Texture", "GUIElement", "SceneNode"}) do
                local r = TQEngine.ObjAddRef(type, h)
                if r ~= 0 then results[#results + 1] = "addref " .. type end
                r = TQEngine.ObjRelease(type, h)
                if r ~= 0 then results[#results + 1] = "release " .. type end
            end
        end
        for _, h in ipairs(handles) do asTexture(h); asSprite(h); asAny(h) end
        for _, h in ipairs(wrongForTexture) do asTexture(h) end
        for _, h in ipairs(wrongForSprite) do asSprite(h) end
        -- Right handles under the wrong type name.
        for _, pair in ipairs({{"Sprite", texture}, {"Texture", sprite}, {"Animation", texture},
                               {"GUIElement", sprite}, {"SceneNode", texture}, {"sprite", sprite}}) do
            if TQEngine.ObjAddRef(pair[1], pair[2]) ~= 0 then results[#results + 1] = "typed " .. pair[1] end
        end
        failures = table.concat(results, ", ")
    )"),
              "");
    engine->EndScene();
    EXPECT_EQ(Text("failures"), "");
    EXPECT_TRUE(Calls(Kind::DrawPrimitives).empty());
    EXPECT_EQ(texture->GetReferenceCount(), textureCount);
    EXPECT_EQ(sprite->GetReferenceCount(), spriteCount);
    // TQSprite.SetTexture was given this live sprite with forged textures, and must keep the old
    // texture rather than clear it.
    EXPECT_EQ(sprite->GetTexture(), texture);
    EXPECT_EQ(sprite->GetColor(0), colour);
    EXPECT_EQ(sprite->GetQuad()->blend, BLEND_DEFAULT);
    // Also shows that the sprites created from bad texture handles were all destroyed again.
    EXPECT_EQ(tessel::ObjectRegistry::Count(), liveObjects);
    sprite->Drop();
    texture->Drop();
}

// A script can drop only the references it holds: the creator's reference of
// what a create function handed to it, and those it added. Each case is a call
// sequence that used to free an object its owner still used; the script's own
// references still work as before.
TEST_F(EngineLuaTest, ReleasesBeyondTheScriptsReferencesDoNothing) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    Lua(engine);
    // The first case draws a sprite, which needs an open scene.
    ASSERT_TRUE(engine->BeginScene(nullptr));
    // Case 1: the texture stands at 2, the script's reference and the sprite's; the first release
    // gives 1, the second finds nothing of the script's left and answers 1 again, the sprite still
    // draws, and its own release gives 0. Case 2: the frame sprite belongs to the animation, so
    // both releases answer 1. Case 3: 1 rises to 2 and 3, falls to 2, 1 and 0, and the last call
    // names a dead object, which also answers 0. Case 4: 1 rises to 2, falls to 1 and stays there.
    struct Case {
        const char* chunk;
        // The returned counts joined as text, so a wrong answer at any step changes the string.
        const char* expected; // the chunk's "result"
    } cases[] = {
        // A sprite's texture released twice, then the sprite drawn.
        {R"(t = TQEngine.TextureCreate(8, 8)
            s = TQEngine.SpriteCreate(t, 0, 0, 8, 8)
            local r1 = TQEngine.ObjRelease("Texture", t)
            local r2 = TQEngine.ObjRelease("Texture", t)
            result = r1 .. r2 .. tostring(TQEngine.SpriteRender(s, 0, 0)) .. TQEngine.ObjRelease("Sprite", s))",
         "11true0"},
        // An animation's frame sprite released, then the animation.
        {R"(a = TQEngine.AnimationCreate("walk", 1, "missing.png", 2, 1, 10, true)
            local f = TQAnim.GetSprite(a, 0)
            local r1 = TQEngine.ObjRelease("Sprite", f)
            local r2 = TQEngine.ObjRelease("Sprite", f)
            result = r1 .. r2 .. TQEngine.ObjRelease("Animation", a))",
         "110"},
        // What the script added it may drop again, down to its creator's reference.
        {R"(t = TQEngine.TextureCreate(4, 4)
            local counts = {TQEngine.ObjAddRef("Texture", t), TQEngine.ObjAddRef("Texture", t.Pointer),
                            TQEngine.ObjRelease("Texture", t), TQEngine.ObjRelease("Texture", t),
                            TQEngine.ObjRelease("Texture", t), TQEngine.ObjRelease("Texture", t)}
            result = table.concat(counts, " "))",
         "2 3 2 1 0 0"},
        // A reference added on a frame sprite (which the script never created) is
        // the only one the script may drop.
        {R"(a = TQEngine.AnimationCreate("run", 1, "missing.png", 1, 1, 10, true)
            local f = TQAnim.GetSprite(a, 0)
            local counts = {TQEngine.ObjAddRef("Sprite", f), TQEngine.ObjRelease("Sprite", f),
                            TQEngine.ObjRelease("Sprite", f)}
            result = table.concat(counts, " ") .. " " .. TQEngine.ObjRelease("Animation", a))",
         "2 1 1 0"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(c.chunk), "") << c.chunk;
        EXPECT_EQ(Text("result"), c.expected) << c.chunk;
    }
    engine->EndScene();
    // An object made by the engine for itself is not the script's to drop.
    ITexture* own = engine->TextureCreate(2, 2);
    // The script learns only the address, so it holds no reference and the release must answer the
    // unchanged count, 1.
    SetHandle("own", reinterpret_cast<uintptr_t>(own));
    ASSERT_EQ(Run("result = TQEngine.ObjRelease('Texture', own)"), "");
    EXPECT_EQ(Number("result"), 1);
    // Has to hold before the Drop below, which would otherwise use a destroyed object.
    ASSERT_TRUE(tessel::ObjectRegistry::Contains(reinterpret_cast<uintptr_t>(own), "Texture"));
    own->Drop();
}

// Clipping rectangles near the limits of 32-bit integers clip to the screen
// (computed in wider arithmetic; a position plus a size used to overflow).
TEST_F(EngineLuaTest, ClippingNearTheIntegerLimitsStaysOnTheScreen) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    Lua(engine);
    // The screen is 160 x 120. In the first case 2147483000 + 1000 passes the 32-bit limit of
    // 2147483647; the start is held at the right edge, 160, leaving width 0. At 10, 20 with the
    // largest sizes, 160 - 10 = 150 and 120 - 20 = 100 remain. A start of -2147483647 with a size
    // of 2147483647 ends exactly at 0, so nothing is left. A negative width counts as empty.
    struct Case {
        const char* call;
        // An empty result keeps its zero size, whereas four zeros passed in mean the whole screen,
        // as the last case shows.
        int x, y, w, h;
    } cases[] = {
        {"TQEngine.GfxSetClipping(2147483000, 0, 1000, 10)", 160, 0, 0, 10},
        {"TQEngine.GfxSetClipping(0, 2147483647, 10, 2147483647)", 0, 120, 10, 0},
        {"TQEngine.GfxSetClipping(-2147483647, 0, -5, 10)", 0, 0, 0, 10},
        {"TQEngine.GfxSetClipping(-2147483647, -2147483647, 2147483647, 2147483647)", 0, 0, 0, 0},
        {"TQEngine.GfxSetClipping(10, 20, 2147483647, 2147483647)", 10, 20, 150, 100},
        {"TQEngine.GfxSetClipping(2^40, 2^40, 2^40, 2^40)", 0, 0, 160,
         120}, // not integers: 0s, the whole screen
        {"TQEngine.GfxSetClipping(0, 0, 0, 0)", 0, 0, 160, 120},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(c.call), "") << c.call;
        // No case expects -1, so a value that GfxGetClipping leaves unwritten fails the
        // comparison.
        int x = -1, y = -1, w = -1, h = -1;
        engine->GfxGetClipping(&x, &y, &w, &h);
        EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({c.x, c.y, c.w, c.h})) << c.call;
    }
}

// A cursor set by the same file again (under any spelling of its name) is the
// one loaded before: setting the cursor every frame does not load, and keep, a
// new cursor each time.
TEST_F(EngineLuaTest, CursorsSetByFileAreLoadedOnce) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    Lua(engine);
    testsupport::TempDir dir;
    // Relative cursor names are looked up under this directory, so the test finds just the file it
    // writes itself.
    platform::SetProgramDirectory(dir.Path());
    // A 1 x 1 cursor: the container header, one entry, a 32-bit bitmap and its mask.
    auto le = [](std::string& s, uint32_t v, int bytes) {
        // Writes the lowest byte first: 0xFF00FF00 in 4 bytes becomes 00, FF, 00, FF.
        for (int i = 0; i < bytes; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string bitmap;
    // Header size 40, width 1 and height 2. The height in a cursor's bitmap counts the colour rows
    // and the mask rows together, so a one-row image states 2.
    for (uint32_t v : {40u, 1u, 2u})
        le(bitmap, v, 4);
    le(bitmap, 1, 2);
    le(bitmap, 32, 2);
    // These 24 zero bytes complete the header: 12 + 4 + 24 = 40.
    for (int i = 0; i < 6; ++i)
        le(bitmap, 0, 4);
    le(bitmap, 0xFF00FF00u, 4); // the pixel
    // A mask row has one bit per pixel but is padded to 4 bytes, which makes the bitmap 40 + 4 + 4
    // = 48 bytes long.
    le(bitmap, 0, 4);           // the mask row
    std::string cursor;
    le(cursor, 0, 2);
    // Type 2 marks a cursor, where 1 would be an icon; the next value is the number of images.
    le(cursor, 2, 2);
    le(cursor, 1, 2);
    // Width 1, height 1, then the palette size and a reserved byte, both 0.
    cursor += std::string{1, 1, 0, 0};
    le(cursor, 0, 4); // hot spot
    le(cursor, static_cast<uint32_t>(bitmap.size()), 4);
    // The bitmap starts right after the 6-byte file header and the one 16-byte entry.
    le(cursor, 22, 4);
    dir.Write("Cursor/Hand.cur", cursor + bitmap);

    HCURSOR first = engine->SetCursor("cursor\\hand.cur");
    // Must stop the test: with a null first, the equality checks below would pass even if no
    // cursor ever loaded.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(engine->SetCursor("Cursor\\Hand.cur"), first);
    EXPECT_EQ(engine->SetCursorFileW(u"CURSOR\\HAND.CUR"), first);
    // Each backslash is escaped twice, once for C++ and once for Lua, so the engine receives
    // Cursor\Hand.cur.
    ASSERT_EQ(Run("for i = 1, 100 do TQEngine.SetCursor('Cursor\\\\Hand.cur') end"), "");
    EXPECT_EQ(engine->SetCursor("cursor/hand.cur"), first);
    EXPECT_EQ(engine->SetCursor("Cursor\\Missing.cur"), nullptr);
    // Set back so that later tests do not look for files in this test's directory.
    platform::SetProgramDirectory("");
}

// An animation a script names "" (or a name that starts with a zero byte) is
// registered under the empty name like any other: released by the script, it
// leaves the registry, so that neither a later animation of that name nor the
// engine's shutdown meets the destroyed one.
TEST_F(EngineLuaTest, AnAnimationNamedEmptyLeavesTheRegistryWhenReleased) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    Lua(engine);
    // Lua reads the second name as a zero byte followed by x. Taken as a C string it ends at once,
    // so it must behave like the empty name. The second round also registers that name again after
    // the first animation has gone.
    for (const char* name : {"''", "'\\0x'"}) {
        ASSERT_EQ(Run((std::string("a = TQEngine.AnimationCreate(") + name +
                       ", 1, 'missing.png', 1, 1, 10, true) gone = TQEngine.ObjRelease('Animation', a)")
                          .c_str()),
                  "");
        EXPECT_EQ(Number("gone"), 0) << name;
        // An entry left behind would return a pointer to the destroyed animation here.
        EXPECT_EQ(engine->AnimationFind(u""), nullptr) << name;
    }
    // A later one of that name takes the entry, and the engine's shutdown frees it.
    ASSERT_EQ(Run("b = TQEngine.AnimationCreate('', 1, 'missing.png', 1, 1, 10, true)"), "");
    // The script keeps b unreleased on purpose, so that teardown runs with the entry still in
    // place.
    EXPECT_NE(engine->AnimationFind(u""), nullptr);
}

// All textures together stay within the textures' budget: one that would pass
// it is not made (the script gets nil, and the log says why), and what is let
// go makes room again.
TEST_F(EngineLuaTest, TexturesStayWithinTheirBudget) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    Lua(engine);
    const std::vector<uint8_t> png = Png(1024, 1024, Pattern(1024, 1024));
    ASSERT_NE(engine->TextureLoadMemory(u"kept.png", png.data(), static_cast<unsigned>(png.size()), false),
              nullptr);
    const uint64_t before = CTextureBudget::InUse();
    CTextureBudget::SetLimit(before + 1024 * 1024); // room for four 256 × 256 textures
    const char16_t* logName = u"texture_budget_test.log";
    CTQLogManager& manager = CTQLogManager::GetSingleton();
    CTQLogger* previous = manager.GetDefaultLog();
    CTQLogger* log = manager.CreateLog(logName, true, false, true);
    ASSERT_NE(log, nullptr);
    struct Case {
        const char* chunk;
        const char* expected; // its "result"
    } cases[] = {
        {R"(made = {}
            for i = 1, 6 do made[i] = TQEngine.TextureCreate(256, 256) or false end
            result = ''
            for i = 1, 6 do result = result .. (made[i] and "t" or "-") end)",
         "tttt--"},
        // One let go: one more fits.
        {R"(TQEngine.ObjRelease("Texture", made[1])
            made[1] = TQEngine.TextureCreate(256, 256) or false
            made[5] = TQEngine.TextureCreate(256, 256) or false
            result = tostring(made[1] ~= false) .. tostring(made[5] ~= false))",
         "truefalse"},
        // A size no budget holds fails alone.
        {R"(TQEngine.ObjRelease("Texture", made[2])
            result = tostring((TQEngine.TextureCreate(8192, 8192)))
            made[2] = TQEngine.TextureCreate(256, 256) or false
            result = result .. tostring(made[2] ~= false))",
         "niltrue"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(c.chunk), "") << c.chunk;
        EXPECT_EQ(Text("result"), c.expected) << c.chunk;
    }
    // A picture file past the budget is not loaded either.
    const std::vector<uint8_t> big = Png(600, 600, Pattern(600, 600));
    EXPECT_EQ(engine->TextureLoadMemory(u"big.png", big.data(), static_cast<unsigned>(big.size()), false),
              nullptr);
    EXPECT_LE(CTextureBudget::InUse(), CTextureBudget::Limit());
    // Everything the script made let go, the budget is where it was.
    ASSERT_EQ(Run("for _, t in ipairs(made) do if t then TQEngine.ObjRelease('Texture', t) end end"), "");
    EXPECT_EQ(CTextureBudget::InUse(), before);
    CTextureBudget::SetLimit(0);
    EXPECT_EQ(engine->TextureFind(u"big.png"), nullptr);
    manager.SetDefaultLog(previous);
    manager.DestroyLog(log);
    std::string path = platform::ResolvePath(platform::WStringView(logName));
    std::ifstream in(path);
    std::stringstream lines;
    lines << in.rdbuf();
    std::remove(path.c_str());
    EXPECT_NE(lines.str().find("a 256 x 256 texture is not made"), std::string::npos)
        << "[" << lines.str() << "]";
}

} // namespace
