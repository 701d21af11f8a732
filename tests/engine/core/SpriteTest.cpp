/*
 * Tests sprites by making one over a texture, changing it through its setters or the Lua table,
 * and then reading its stored quad or comparing the vertices recorded when it is drawn. Drawing
 * goes through DrawnQuad, which wraps the call in a scene. Ownership runs through the tests: an
 * image loaded by name is held by the engine's registry, whereas TextureCreate and SpriteCreate
 * hand a reference to the caller, who must Drop it.
 */
#include <lua.hpp>

#include <functional>
#include <string>

#include "DrawingFixture.h"
#include "core/TQSprite.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ObjectRegistry.h"

// Sprites: the quad a sprite keeps, the four ways the engine draws one, its
// texture references and the "TQSprite" table.

namespace {

using platform::gfx::RecordedCall;
using Kind = RecordedCall::Kind;

class SpriteTest : public DrawingFixture {
protected:
    // A 100 × 60 image: its texture is rounded up to 128 × 64.
    ITexture* Image100x60(CTQEngineImpl* engine, const char16_t* name = u"img") {
        std::vector<uint8_t> png = Png(100, 60, Pattern(100, 60));
        // The reference belongs to the engine's registry, so callers use the pointer without
        // dropping it. Two images in one test need different names, since the name is the
        // registry's key.
        return engine->TextureLoadMemory(name, png.data(), static_cast<unsigned>(png.size()), false);
    }

    // The vertices of the one quad `draw` hands to the device.
    std::vector<platform::gfx::Vertex> DrawnQuad(CTQEngineImpl* engine, const std::function<bool()>& draw,
                                                 bool expected = true) {
        EXPECT_TRUE(engine->BeginScene(nullptr));
        // Cleared after BeginScene, so that only what the scene records from here on is counted.
        Recorder().ClearCalls();
        EXPECT_EQ(draw(), expected);
        engine->EndScene();
        auto draws = Calls(Kind::DrawPrimitives);
        // An empty result stands for any number of draws other than one. Tests that expect a quad
        // therefore check for four vertices before they index into it.
        return draws.size() == 1 ? draws[0].vertices : std::vector<platform::gfx::Vertex>();
    }
};

TEST_F(SpriteTest, TextureCoordinatesCountAgainstTheAllocatedSize) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ITexture* t = Image100x60(engine);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetTextureSize()->width, 128.0f);
    ISprite* s = engine->SpriteCreate(t, 0, 0, 100, 60);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(t->GetReferenceCount(), 2); // the registry's and the sprite's
    const TQQuad* q = s->GetQuad();
    // The image's far edge lies inside the larger texture: u = 100 / 128 = 0.78125 and v = 60 / 64
    // = 0.9375. The vertices run from the top left to the top right, bottom right and bottom left.
    const float u = 100.0f / 128.0f, v = 60.0f / 64.0f;
    const float us[4] = {0, u, u, 0}, vs[4] = {0, 0, v, v};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q->v[i].tx, us[i]) << i;
        EXPECT_FLOAT_EQ(q->v[i].ty, vs[i]) << i;
        EXPECT_EQ(q->v[i].col, 0xFFFFFFFFu);
        EXPECT_EQ(q->v[i].z, 0.0f);
    }
    EXPECT_EQ(q->blend, BLEND_DEFAULT);
    EXPECT_EQ(q->tex, t);

    // A source rectangle inside the image, and one set later.
    s->SetClipRect(32, 16, 64, 32);
    // The rectangle is given as x, y, width and height: its left edge is 32 / 128 = 0.25 and its
    // bottom edge (16 + 32) / 64 = 0.75.
    EXPECT_FLOAT_EQ(s->GetQuad()->v[0].tx, 0.25f);
    EXPECT_FLOAT_EQ(s->GetQuad()->v[2].ty, 0.75f);
    EXPECT_FALSE(s->GetClipRect().IsClean());

    // No rectangle (an empty one) takes the whole image.
    ISprite* whole = engine->SpriteCreate(t, 0, 0, 0, 0);
    EXPECT_EQ(whole->GetClipRect().GetWidth(), 100.0f);
    EXPECT_EQ(whole->GetClipRect().GetHeight(), 60.0f);
    whole->Drop();
    s->Drop();
    EXPECT_EQ(t->GetReferenceCount(), 1);
}

TEST_F(SpriteTest, TheFourDrawingOperationsPlaceTheQuad) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ITexture* t = Image100x60(engine);
    ISprite* s = engine->SpriteCreate(t, 0, 0, 100, 60);
    // Index 4 lies past the last vertex and so sets all four, which lets the loop below expect the
    // same colour and depth at every corner.
    s->SetColor(CTQColor(0x80FF0000u), 4);
    s->SetZ(0.25f, 4);
    const float halfPi = 1.5707963f;
    struct Case {
        const char* what;
        std::function<bool()> draw;
        float corners[8];
    };
    // Scales multiply the source size of 100 × 60. The turned case is 100 × 30 before turning, and
    // a quarter turn takes an offset (dx, dy) to (-dy, dx): the corner at (100, 30) goes to (-30,
    // 100), which from (10, 20) is (-20, 120). RenderStretch takes two opposite corners, not a
    // corner and a size.
    const Case cases[] = {
        {"Render: as large as the source",
         [&] { return engine->SpriteRender(s, 10, 20); },
         {10, 20, 110, 20, 110, 80, 10, 80}},
        {"RenderEx, vscale 0 scales uniformly",
         [&] { return engine->SpriteRenderEx(s, 10, 20, 0, 2, 0); },
         {10, 20, 210, 20, 210, 140, 10, 140}},
        {"RenderEx, turned a quarter about (x, y)",
         [&] { return engine->SpriteRenderEx(s, 10, 20, halfPi, 1, 0.5f); },
         {10, 20, 10, 120, -20, 120, -20, 20}},
        {"RenderStretch",
         [&] { return engine->SpriteRenderStretch(s, 1, 2, 3, 4); },
         {1, 2, 3, 2, 3, 4, 1, 4}},
        {"Render4V",
         [&] { return engine->SpriteRender4V(s, 0, 0, 9, 1, 8, 7, 1, 9); },
         {0, 0, 9, 1, 8, 7, 1, 9}},
    };
    for (const Case& c : cases) {
        auto q = DrawnQuad(engine, c.draw);
        ASSERT_EQ(q.size(), 4u) << c.what;
        for (int i = 0; i < 4; ++i) {
            // halfPi is a rounded float, so the turned corners miss whole numbers by a little;
            // hence the tolerance.
            EXPECT_NEAR(q[i].x, c.corners[2 * i], 1e-3) << c.what << " corner " << i;
            EXPECT_NEAR(q[i].y, c.corners[2 * i + 1], 1e-3) << c.what << " corner " << i;
            // Everything else comes from the sprite's quad.
            EXPECT_EQ(q[i].col, 0x80FF0000u) << c.what;
            EXPECT_EQ(q[i].z, 0.25f) << c.what;
            EXPECT_FLOAT_EQ(q[i].tx, s->GetQuad()->v[i].tx) << c.what;
            EXPECT_FLOAT_EQ(q[i].ty, s->GetQuad()->v[i].ty) << c.what;
        }
    }
    s->SetBlendMode(BLEND_ALPHAADD);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    Recorder().ClearCalls();
    engine->SpriteRender(s, 0, 0);
    engine->EndScene();
    // The vertices come from DrawPrimitives records, while the texture and the blend mode are read
    // from the DrawBatch record, the mode in its value field.
    auto batches = Calls(Kind::DrawBatch);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].texture, t->GetHandle()->Surface());
    EXPECT_EQ(batches[0].value, BLEND_ALPHAADD);

    // Null sprites, and a sprite whose texture could not be loaded, draw nothing.
    ISprite* blank = engine->SpriteLoad(u"no such file.png", 0, 0, 10, 10);
    // A failed load still gives a sprite, one without a texture, so the caller has something to
    // drop and the drawing calls have to check for the texture as well as for the sprite.
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->GetTexture(), nullptr);
    for (ISprite* none : {static_cast<ISprite*>(nullptr), blank}) {
        EXPECT_TRUE(DrawnQuad(
                        engine, [&] { return engine->SpriteRender(none, 0, 0); }, false)
                        .empty());
        EXPECT_TRUE(DrawnQuad(
                        engine, [&] { return engine->SpriteRenderEx(none, 0, 0, 0, 1, 1); }, false)
                        .empty());
        EXPECT_TRUE(DrawnQuad(
                        engine, [&] { return engine->SpriteRenderStretch(none, 0, 0, 1, 1); }, false)
                        .empty());
        EXPECT_TRUE(DrawnQuad(
                        engine, [&] { return engine->SpriteRender4V(none, 0, 0, 1, 0, 1, 1, 0, 1); }, false)
                        .empty());
    }
    blank->Drop();
    s->Drop();
}

TEST_F(SpriteTest, ColoursAndDepthOfOneVertexOrOfAll) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ISprite* s = engine->SpriteCreate(nullptr, 0, 0, 4, 4);
    s->SetColor(CTQColor(0x11223344u), 5); // any index outside 0..3: all four
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s->GetColor(i), 0x11223344u) << i;
    s->SetColor(CTQColor(0xFF00FF00u), 2);
    EXPECT_EQ(s->GetColor(2), 0xFF00FF00u);
    EXPECT_EQ(s->GetColor(1), 0x11223344u);
    EXPECT_EQ(s->GetColor(4), 0u); // no fifth vertex to read
    EXPECT_EQ(s->GetColor(-1), 0u);
    // A negative index also means all four, so the 0.5 reaches vertex 3 and stays there when
    // vertex 0 alone is set next.
    s->SetZ(0.5f, -3);
    s->SetZ(0.75f, 0);
    EXPECT_EQ(s->GetQuad()->v[0].z, 0.75f);
    EXPECT_EQ(s->GetQuad()->v[3].z, 0.5f);
    s->Drop();
}

TEST_F(SpriteTest, ReplacingTheTextureKeepsReferencesBalanced) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ITexture* a = Image100x60(engine, u"a");
    ITexture* b = engine->TextureCreate(32, 32);
    ISprite* s = engine->SpriteCreate(a, 0, 0, 10, 10);
    EXPECT_TRUE(Alive(s, "Sprite"));
    // The sprite gives up its reference to a, leaving the registry's, and takes one to b beside
    // the creator's.
    s->SetTexture(b);
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(b->GetReferenceCount(), 2);
    EXPECT_EQ(s->GetClipRect().GetWidth(), 32.0f); // the new texture's whole image
    s->SetTexture(a);
    EXPECT_EQ(a->GetReferenceCount(), 2);
    EXPECT_EQ(b->GetReferenceCount(), 1);
    // The texture the sprite already has, held by nobody else: still alive.
    s->SetTexture(b);
    b->Drop(); // the creator lets go: the sprite holds the only reference
    // The count is 1 here. Releasing the old texture before taking the new one would destroy b in
    // this call, as they are the same object; the order has to be take first, then release.
    s->SetTexture(b);
    EXPECT_TRUE(Alive(b, "Texture"));
    EXPECT_EQ(b->GetReferenceCount(), 1);
    // With a rectangle, which keeps its clean flag.
    CTQRect r(1, 2, 5, 6);
    s->SetTexture(a, &r);
    EXPECT_EQ(s->GetClipRect().x1, 1.0f);
    EXPECT_EQ(s->GetClipRect().y2, 6.0f);
    // Alive gets the address only, so it can be asked about a texture that is gone.
    EXPECT_FALSE(Alive(b, "Texture")); // the sprite held its last reference
    s->SetTexture(nullptr);
    EXPECT_EQ(s->GetTexture(), nullptr);
    EXPECT_EQ(a->GetReferenceCount(), 1);
    s->Drop();
    EXPECT_FALSE(Alive(s, "Sprite"));
    EXPECT_TRUE(Alive(a, "Texture"));
}

// The "TQSprite" table, with method-call syntax and with handles that name no
// live sprite.
TEST_F(SpriteTest, TheScriptTableChangesTheSprite) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ITexture* a = Image100x60(engine, u"a");
    ITexture* b = engine->TextureCreate(16, 16);
    ISprite* s = engine->SpriteCreate(a, 0, 0, 10, 10);
    lua_State* L = luaL_newstate();
    engine->RegisterScript(L);
    s->ToScriptHandler(L);
    lua_setglobal(L, "s");
    b->ToScriptHandler(L);
    lua_setglobal(L, "b");
    // The colon in the SetZBuffer call passes the TQSprite table itself as an extra first
    // argument, which the function has to skip. SetTexture comes last on purpose: it replaces the
    // clip rectangle set just before with the whole of b.
    const char* script = R"(
        TQSprite.SetColor(s, "128,255,0,16")
        TQSprite:SetZBuffer(s, 0.5)
        TQSprite.SetBlendMode(s, 3)
        TQSprite.SetClipRect(s, 2, 4, 8, 16)
        TQSprite.SetTexture(s, b)
    )";
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    for (int i = 0; i < 4; ++i) {
        // The four numbers fill the colour from its top byte down: 128 is 0x80, 255 is 0xFF, 0 is
        // 0x00 and 16 is 0x10.
        EXPECT_EQ(s->GetColor(i), 0x80FF0010u);
        EXPECT_EQ(s->GetQuad()->v[i].z, 0.5f);
    }
    EXPECT_EQ(s->GetQuad()->blend, 3);
    EXPECT_EQ(s->GetTexture(), b);
    EXPECT_EQ(s->GetClipRect().GetWidth(), 16.0f); // the whole of b

    // Handles that name no live sprite or texture change nothing.
    ASSERT_EQ(luaL_dostring(L, R"(
        local forged = {12345, {Pointer = 4096}, b, "s", {}, {Pointer = "x"}, 1e300, -8}
        for _, h in ipairs(forged) do
            TQSprite.SetColor(h, "1,2,3,4")
            TQSprite.SetZBuffer(h, 1)
            TQSprite.SetBlendMode(h, 9)
            TQSprite.SetClipRect(h, 0, 0, 1, 1)
            TQSprite.SetTexture(h, b)
            TQSprite.SetTexture(s, h)
        end
        TQSprite.SetColor()
    )"),
              0)
        << lua_tostring(L, -1);
    // The forged list includes b, a live object of the wrong type, and a table whose Pointer is a
    // usable number with no object behind it. An invalid texture argument leaves the sprite's
    // texture alone, unlike nil, which removes it.
    EXPECT_EQ(s->GetColor(0), 0x80FF0010u);
    EXPECT_EQ(s->GetQuad()->blend, 3);
    EXPECT_EQ(s->GetTexture(), b);
    // The creator's reference and the sprite's: handing b to Lua added none, so a script handle
    // does not keep its object alive.
    EXPECT_EQ(b->GetReferenceCount(), 2);

    // No texture argument takes the texture away.
    ASSERT_EQ(luaL_dostring(L, "TQSprite.SetTexture(s, nil)"), 0);
    EXPECT_EQ(s->GetTexture(), nullptr);
    EXPECT_EQ(b->GetReferenceCount(), 1);
    lua_close(L);
    s->Drop();
    b->Drop();
}

} // namespace
