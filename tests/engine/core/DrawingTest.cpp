#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "DrawingFixture.h"
#include "platform/Os.h"
#include "platform/Text.h"
#include "support/MissingPart.h"
#include "support/TempDir.h"
#include "tessel/core/TQGraphics.h"

// The engine's drawing: its batch, clipping, transforms, render targets,
// rectangles and screenshots, against the recording device (logic) and OpenGL
// (pixels).

namespace {

using platform::gfx::Matrix;
using platform::gfx::PrimitiveType;
using platform::gfx::RecordedCall;
using platform::gfx::TransformKind;
using Kind = RecordedCall::Kind;

// The corners run clockwise from the top left, and the texture coordinates span the whole texture.
// Without a texture the quad is plain colour.
TQQuad Quad(float x1, float y1, float x2, float y2, unsigned colour, int blend, ITexture* tex = nullptr,
            float z = 0.0f) {
    TQQuad q{};
    q.v[0] = TQVertex{x1, y1, z, colour, 0, 0};
    q.v[1] = TQVertex{x2, y1, z, colour, 1, 0};
    q.v[2] = TQVertex{x2, y2, z, colour, 1, 1};
    q.v[3] = TQVertex{x1, y2, z, colour, 0, 1};
    q.tex = tex;
    q.blend = blend;
    return q;
}

// Where a vertex lands in device pixels of the current viewport: the projected
// point's normalised coordinates turned into pixel positions of the viewport,
// where (0, 0) is the corner of its top-left pixel. Undoes the half-pixel shift
// of the engine's projection.
void ToViewportPixels(const Matrix& m, const platform::gfx::Viewport& v, float& x, float& y) {
    float z = 0.0f;
    m.TransformPoint(x, y, z);
    // The projection lies half a pixel up and to the left, which the added 0.5 takes back. On a
    // width of 160, pixel edge 0 projects to -1.00625: (-1.00625 + 1) × 80 + 0.5 = 0.
    x = (x + 1.0f) * 0.5f * static_cast<float>(v.width) + 0.5f;
    // Normalised y counts upwards and rows count downwards, hence the reversed sign.
    y = (1.0f - y) * 0.5f * static_cast<float>(v.height) + 0.5f;
}

class DrawingTest : public DrawingFixture {};

// ---- the batch, against the recording device -----------------------------------------------

TEST_F(DrawingTest, TwoLinesFillABatchAndTheThirdDrawsThem) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    // Cleared after BeginScene, so that only the calls of the drawing itself are counted.
    Recorder().ClearCalls();
    engine->RenderLine(1, 2, 3, 4, 0xFF112233u, 0.5f);
    engine->RenderLine(5, 6, 7, 8, 0xFF445566u, 0.5f);
    EXPECT_TRUE(Calls(Kind::DrawPrimitives).empty());
    engine->RenderLine(9, 10, 11, 12, 0xFF778899u, 0.25f);
    auto draws = Calls(Kind::DrawPrimitives);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitive, PrimitiveType::Lines);
    EXPECT_EQ(draws[0].count, 2);
    ASSERT_EQ(draws[0].vertices.size(), 4u);
    // Two vertices to a line: index 2 is the start of the second line.
    EXPECT_EQ(draws[0].vertices[2].x, 5.0f);
    EXPECT_EQ(draws[0].vertices[3].y, 8.0f);
    EXPECT_EQ(draws[0].vertices[3].col, 0xFF445566u);
    EXPECT_EQ(draws[0].vertices[0].z, 0.5f);
    // The third line is alone in the batch, and ending the scene must draw it all the same.
    engine->EndScene();
    // The recorder keeps everything since ClearCalls, so the first draw is listed again before the
    // new one.
    draws = Calls(Kind::DrawPrimitives);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].count, 1);
    EXPECT_EQ(draws[1].vertices[0].x, 9.0f);
    // All of it was one stream: one draw call for the frame.
    EXPECT_EQ(engine->GetFrameStats().drawCalls, 1u);
    EXPECT_EQ(engine->GetFrameStats().primitives, 3u);
    EXPECT_EQ(Calls(Kind::Present).size(), 1u);
}

// Outside a scene each drawing call must do nothing, both before the first scene and after one has
// been closed.
TEST_F(DrawingTest, BeginSceneTwiceFailsAndDrawingOutsideAScene) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ITexture* texture = engine->TextureCreate(4, 4);
    ASSERT_NE(texture, nullptr);
    auto drawEverything = [&] {
        TQQuad quad = Quad(0, 0, 5, 5, 0xFFFFFFFFu, BLEND_DEFAULT);
        TQTriple triple{{quad.v[0], quad.v[1], quad.v[2]}, nullptr, BLEND_DEFAULT};
        engine->RenderLine(0, 0, 1, 1, 0xFFFFFFFFu, 0);
        engine->RenderTriple(&triple);
        engine->RenderQuad(&quad);
        engine->RenderBox(0, 0, 9, 9, 0xFFFFFFFFu, 2, 0);
        engine->RenderFrame(0, 0, 9, 9, 1, 2, 0);
        engine->RenderFillRect(0, 0, 9, 9, 0xFFFFFFFFu, 0);
        engine->RenderGradientRect(0, 0, 9, 9, 1, 2, 0);
        engine->RenderGradient3(0, 0, 9, 9, 1, 2, 3, 4, 0);
        EXPECT_TRUE(engine->TextureRender(texture, 0, 0, 0, 0xFFFFFFFFu)); // true: the texture exists
        // Starts at 7 so that the 0 written by the refused StartBatch can be seen.
        int maxPrim = 7;
        EXPECT_EQ(engine->StartBatch(TQPRIM_QUADS, nullptr, BLEND_DEFAULT, &maxPrim), nullptr);
        EXPECT_EQ(maxPrim, 0);
        // There is no started batch to finish here; the call must be harmless.
        engine->FinishBatch(1);
    };
    Recorder().ClearCalls();
    drawEverything(); // before the scene
    ASSERT_TRUE(engine->BeginScene(nullptr));
    // The refusal leaves the first scene open, and one EndScene closes it.
    EXPECT_FALSE(engine->BeginScene(nullptr));
    engine->EndScene();
    drawEverything(); // after it
    // An EndScene without a scene must not draw anything either.
    engine->EndScene();
    EXPECT_TRUE(Calls(Kind::DrawPrimitives).empty());
    EXPECT_TRUE(Calls(Kind::DrawBatch).empty());
    texture->Drop();
}

TEST_F(DrawingTest, StateChangesReachTheDeviceOnlyWhenTheyDiffer) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ITexture* a = engine->TextureCreate(4, 4);
    ITexture* b = engine->TextureCreate(4, 4);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    Recorder().ClearCalls();
    TQQuad qa = Quad(0, 0, 4, 4, 0xFFFFFFFFu, BLEND_DEFAULT, a);
    TQQuad qb = Quad(0, 0, 4, 4, 0xFFFFFFFFu, BLEND_DEFAULT, b);
    engine->RenderQuad(&qa);
    engine->RenderQuad(&qa);
    engine->RenderQuad(&qa);
    engine->RenderQuad(&qb);
    engine->RenderFillRect(0, 0, 1, 1, 0xFFFFFFFFu, 0); // no texture, same blend
    engine->RenderLine(0, 0, 1, 1, 0xFFFFFFFFu, 0);     // blend 2
    engine->RenderLine(0, 0, 1, 1, 0xFFFFFFFFu, 0);
    engine->EndScene();
    auto textures = Calls(Kind::SetTexture);
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[0].texture, a->GetHandle());
    EXPECT_EQ(textures[1].texture, b->GetHandle());
    EXPECT_EQ(textures[2].texture, nullptr);
    auto blends = Calls(Kind::SetBlendMode);
    ASSERT_EQ(blends.size(), 2u);
    EXPECT_EQ(blends[0].value, BLEND_DEFAULT);
    EXPECT_EQ(blends[1].value, BLEND_ALPHABLEND);
    // Each quad was drawn on its own, but the device streamed the quads of a
    // and b, small textures on one atlas page, into one call, and the fill
    // with them (drawn from the page's white texel): calls follow the
    // changes of what is sampled only, here the lines of another blend.
    EXPECT_EQ(Calls(Kind::DrawPrimitives).size(), 6u);
    EXPECT_EQ(a->GetHandle()->Surface(), b->GetHandle()->Surface());
    platform::gfx::FrameStats stats = engine->GetFrameStats();
    auto batches = Calls(Kind::DrawBatch);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].texture, a->GetHandle()->Surface());
    EXPECT_EQ(batches[1].primitive, platform::gfx::PrimitiveType::Lines);
    EXPECT_EQ(stats.drawCalls, 2u);
    EXPECT_EQ(stats.drawCalls, stats.stateChanges + 1);
    a->Drop();
    b->Drop();
}

TEST_F(DrawingTest, StartBatchHandsOutTheBatchAndFinishBatchQueuesIt) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ITexture* texture = engine->TextureCreate(2, 2);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    Recorder().ClearCalls();
    struct Case {
        int type;
        int maxPrim;
    };
    // Two lines, one triangle or one quad: each is what fits into four vertices.
    for (Case c : {Case{TQPRIM_LINES, 2}, Case{TQPRIM_TRIPLES, 1}, Case{TQPRIM_QUADS, 1}}) {
        int maxPrim = 0;
        // Starting a batch of another type first sends the one before it to the device, which is
        // how three separate draws come about.
        TQVertex* v = engine->StartBatch(c.type, texture, 3, &maxPrim);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(maxPrim, c.maxPrim);
        // The whole buffer of four vertices is written for each type, though a triangle uses
        // three. The x values carry the type's number: 23 is vertex 3 of type 2, 43 is vertex 3 of
        // type 4.
        for (int i = 0; i < 4; ++i)
            v[i] = TQVertex{static_cast<float>(c.type * 10 + i), 0, 0, 0xFFFFFFFFu, 0, 0};
        engine->FinishBatch(99); // never more than the batch holds
    }
    int maxPrim = 5;
    // 5 is no primitive type. The count is set to 0, so a caller that looks only at the count
    // writes nothing.
    EXPECT_EQ(engine->StartBatch(5, nullptr, 2, &maxPrim), nullptr);
    EXPECT_EQ(maxPrim, 0);
    // This draws the quad still waiting; the refused request adds no draw.
    engine->EndScene();
    auto draws = Calls(Kind::DrawPrimitives);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].primitive, PrimitiveType::Lines);
    EXPECT_EQ(draws[0].count, 2);
    EXPECT_EQ(draws[0].vertices[3].x, 23.0f);
    EXPECT_EQ(draws[1].primitive, PrimitiveType::Triangles);
    EXPECT_EQ(draws[1].count, 1);
    EXPECT_EQ(draws[2].primitive, PrimitiveType::Quads);
    EXPECT_EQ(draws[2].vertices[3].x, 43.0f);
    auto blends = Calls(Kind::SetBlendMode);
    // Texture and blend are the same for all three batches, so the blend reaches the device once.
    ASSERT_EQ(blends.size(), 1u);
    EXPECT_EQ(blends[0].value, 3);
    texture->Drop();
}

TEST_F(DrawingTest, ClippingIsCutToTheScreenAndKeepsScreenCoordinates) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    // The rectangle asked for, then the viewport that must result on the 160 × 120 screen.
    struct Case {
        int x, y, w, h;
        int vx, vy, vw, vh;
    };
    // The edges are cut, not the size. From -10 with width 60 the right edge is 50, so x 0 and
    // width 50 remain; from 100 with width 200 only 160 - 100 = 60 remain. A rectangle wholly to
    // the right ends as width 0 at x 160.
    const Case cases[] = {
        {10, 20, 50, 40, 10, 20, 50, 40},       {-10, -5, 60, 30, 0, 0, 50, 25},
        {-50, -50, 1000, 1000, 0, 0, 160, 120}, {100, 100, 200, 200, 100, 100, 60, 20},
        {0, 0, 0, 0, 0, 0, 160, 120},           {170, 10, 20, 20, 160, 10, 0, 20},
        {5, 5, 0, 99, 0, 0, 160, 120}, // a zero width means the whole screen
    };
    for (const Case& c : cases) {
        engine->GfxSetClipping(c.x, c.y, c.w, c.h);
        int x = -1, y = -1, w = -1, h = -1;
        engine->GfxGetClipping(&x, &y, &w, &h);
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{c.vx, c.vy, c.vw, c.vh}))
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
        // An empty viewport has no width to project onto, so there is no pixel to check.
        if (c.vw == 0)
            continue;
        // The clip rectangle's top-left pixel keeps its screen coordinates.
        platform::gfx::Device* device = engine->GetDevice();
        // The corner is given in screen coordinates and must come out as pixel (0, 0) of the
        // clipped viewport. If the projection ignored the clip's offset, drawings would slide
        // along with the clip rectangle.
        float px = static_cast<float>(c.vx), py = static_cast<float>(c.vy);
        ToViewportPixels(device->GetTransform(TransformKind::Projection), device->GetViewport(), px, py);
        EXPECT_NEAR(px, 0.0f, 1e-3);
        EXPECT_NEAR(py, 0.0f, 1e-3);
    }
}

TEST_F(DrawingTest, TransformWithVscaleZeroIsTheIdentity) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    platform::gfx::Device* device = engine->GetDevice();
    // Scaled by 2 about (10, 20), then moved by (5, 0).
    engine->GfxSetTransform(10, 20, 5, 0, 0, 2, 2);
    // x: (11 - 10) × 2 + 10 + 5 = 17; y: (21 - 20) × 2 + 20 + 0 = 22.
    float x = 11, y = 21, z = 0;
    device->GetTransform(TransformKind::View).TransformPoint(x, y, z);
    EXPECT_FLOAT_EQ(x, 17.0f);
    EXPECT_FLOAT_EQ(y, 22.0f);
    // A quarter turn about (10, 20): (11, 20) goes to (10, 19) (y counts down).
    engine->GfxSetTransform(10, 20, 0, 0, 3.14159265f / 2, 1, 1);
    // TransformPoint overwrote the coordinates with its result, so they are set anew.
    x = 11, y = 20;
    device->GetTransform(TransformKind::View).TransformPoint(x, y, z);
    EXPECT_NEAR(x, 10.0f, 1e-5);
    EXPECT_NEAR(y, 19.0f, 1e-5);
    // The zero vertical scale switches the whole transform off: the move, the turn and the
    // horizontal scale given here are dropped as well.
    engine->GfxSetTransform(10, 20, 5, 7, 1.0f, 3, 0);
    EXPECT_TRUE(device->GetTransform(TransformKind::View) == Matrix::Identity());
}

TEST_F(DrawingTest, RectangleOperationsAsLinesAndQuads) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    Recorder().ClearCalls();
    engine->RenderBox(10, 20, 30, 40, 0xFF0000FFu, 2, 0.5f);
    engine->EndScene();
    std::vector<TQVertex> lines;
    // The box's eight lines arrive two to a draw, so the vertices are gathered before they are
    // checked.
    for (const RecordedCall& c : Calls(Kind::DrawPrimitives)) {
        EXPECT_EQ(c.primitive, PrimitiveType::Lines);
        for (const auto& v : c.vertices)
            lines.push_back(TQVertex{v.x, v.y, v.z, v.col, v.tx, v.ty});
    }
    // Two outlines of four lines, the second one pixel inside the first.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0].x, 10.0f);
    EXPECT_EQ(lines[0].y, 20.0f);
    EXPECT_EQ(lines[1].x, 30.0f);
    // Four lines of two vertices come first, so index 8 opens the inner outline at (10 + 1, 20 +
    // 1).
    EXPECT_EQ(lines[8].x, 11.0f);
    EXPECT_EQ(lines[8].y, 21.0f);
    // The inner outline's bottom is 40 - 1 = 39.
    EXPECT_EQ(lines[13].y, 39.0f);
    EXPECT_EQ(lines[15].col, 0xFF0000FFu);
    EXPECT_EQ(lines[15].z, 0.5f);

    ASSERT_TRUE(engine->BeginScene(nullptr));
    Recorder().ClearCalls();
    engine->RenderFrame(0, 0, 8, 6, 0xFF111111u, 0xFF222222u, 0);
    engine->RenderGradient3(0, 10, 20, 30, 1, 2, 3, 4, 0.25f);
    engine->RenderFillRect(1, 2, 3, 4, 0x80FFFFFFu, 0);
    engine->EndScene();
    auto draws = Calls(Kind::DrawPrimitives);
    // Two batches of two lines for the frame, two quads for the split gradient and one for the
    // filled rectangle.
    ASSERT_EQ(draws.size(), 5u);
    // Frame: top and left in the first colour, right and bottom in the second.
    EXPECT_EQ(draws[0].vertices[0].col, 0xFF111111u);
    EXPECT_EQ(draws[0].vertices[2].col, 0xFF111111u);
    EXPECT_EQ(draws[1].vertices[0].col, 0xFF222222u);
    EXPECT_EQ(draws[1].vertices[3].y, 6.0f);
    // The gradients split at half height, top colours first.
    const auto& upper = draws[2].vertices;
    const auto& lower = draws[3].vertices;
    EXPECT_EQ(draws[2].primitive, PrimitiveType::Quads);
    // Clockwise from the top left: colour 1 along the upper edge and 2 at the half height.
    EXPECT_EQ((std::vector<uint32_t>{upper[0].col, upper[1].col, upper[2].col, upper[3].col}),
              (std::vector<uint32_t>{1, 1, 2, 2}));
    // From y 10 to 30 the halves meet at 20. Both quads use the same value, so no gap or overlap
    // shows between them.
    EXPECT_EQ(upper[2].y, 20.0f);
    EXPECT_EQ(lower[0].y, 20.0f);
    EXPECT_EQ(lower[0].col, 3u);
    EXPECT_EQ(lower[3].col, 4u);
    EXPECT_EQ(lower[2].z, 0.25f);
    // The last two coordinates of RenderFillRect name the opposite corner, not a width and height.
    EXPECT_EQ(draws[4].vertices[2].x, 3.0f);
    EXPECT_EQ(draws[4].vertices[2].y, 4.0f);
    // Lines draw with blend 2, the rectangles with 6 (depth writes on).
    auto blends = Calls(Kind::SetBlendMode);
    // The box in the first scene left blend 2 set, so the frame's lines need no change. Only the
    // step to the rectangles is recorded, and the setting thus outlasts a scene.
    ASSERT_EQ(blends.size(), 1u);
    EXPECT_EQ(blends[0].value, BLEND_DEFAULT);
}

TEST_F(DrawingTest, RenderTargetsAreSelectedByTheSceneBracket) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    // The last argument asks for a depth buffer of the target's own. The screen has none here, so
    // the depth flags below can come only from the target.
    HTARGET target = engine->TargetCreate(64, 32, true);
    ASSERT_NE(target, nullptr);
    ITexture* texture = engine->TargetGetTexture(target);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureSize()->width, 64.0f);
    EXPECT_EQ(engine->TargetGetTexture(nullptr), nullptr);

    Recorder().ClearCalls();
    ASSERT_TRUE(engine->BeginScene(target));
    engine->Clear(0xFF00FF00u);
    engine->RenderFillRect(0, 0, 8, 8, 0xFFFFFFFFu, 0);
    engine->EndScene();
    auto clears = Calls(Kind::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_TRUE(clears[0].flag); // the target's depth buffer
    auto batches = Calls(Kind::DrawBatch);
    // The draw itself records which surface it went to. Checking this catches a target that was
    // selected but not drawn into.
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].target, texture->GetHandle());
    EXPECT_EQ(batches[0].viewport.width, 64);
    EXPECT_TRUE(batches[0].flag);              // depth test with the target's depth buffer
    EXPECT_TRUE(Calls(Kind::Present).empty()); // targets are not presented
    // The target's projection: its pixel (0, 0) is the corner of the target.
    float x = 0.5f, y = 0.5f;
    // The scene is over, but the target stays selected until the next BeginScene, so the device
    // still holds its projection. The point keeps its y; a projection turned upside down would
    // give 32.5.
    ToViewportPixels(engine->GetDevice()->GetTransform(TransformKind::Projection),
                     engine->GetDevice()->GetViewport(), x, y);
    EXPECT_NEAR(x, 0.5f, 1e-4);
    EXPECT_NEAR(y, 0.5f, 1e-4);

    // Back to the screen; a pointer the engine did not make is refused.
    ASSERT_TRUE(engine->BeginScene(nullptr));
    engine->EndScene();
    EXPECT_EQ(Calls(Kind::Present).size(), 1u);
    // The viewport has to return to the screen's size too, or later frames would fill only the
    // target's 64 × 32 corner.
    EXPECT_EQ(engine->GetDevice()->GetViewport().width, 160);
    // Readable memory that is no target. The engine has to know its targets by having made them,
    // since the pointer itself cannot be told from a real one.
    int somewhere[8] = {};
    HTARGET forged = reinterpret_cast<HTARGET>(somewhere);
    EXPECT_FALSE(engine->BeginScene(forged));
    EXPECT_EQ(engine->TargetGetTexture(forged), nullptr);
    engine->TargetFree(forged); // nothing
    engine->TargetFree(target);
    // A freed target is refused like a foreign pointer, so a handle kept too long fails instead of
    // reaching released memory.
    EXPECT_EQ(engine->TargetGetTexture(target), nullptr);
    EXPECT_FALSE(engine->BeginScene(target));
}

TEST_F(DrawingTest, SnapshotNumbersFilesAndOverwritesTheLast) {
    testsupport::TempDir dir;
    // Snapshot writes to the folder "screen" below the program directory, so that is pointed at
    // the temporary one first.
    platform::SetProgramDirectory(dir.Path());
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    engine->Clear(0xFF204060u);
    std::filesystem::create_directories(dir.Path() + "screen");
    // Number 0 is taken, so the two snapshots must pick 1 and 2 and leave this file alone.
    dir.Write("screen/0000.bmp", "old");
    engine->Snapshot();
    engine->Snapshot();
    EXPECT_EQ(testsupport::TempDir::Read(dir.Path() + "screen/0000.bmp"), "old");
    std::string first = testsupport::TempDir::Read(dir.Path() + "screen/0001.bmp");
    platform::image::Image image;
    ASSERT_TRUE(platform::image::Decode(first.data(), first.size(), image));
    EXPECT_EQ(image.width, 160);
    // The clear alone made this picture; no scene was opened for it.
    EXPECT_EQ(image.pixels[0], 0xFF204060u);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "screen/0002.bmp"));

    // With 0000 to 0200 present, 0200 is overwritten.
    for (int i = 3; i <= 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "screen/%04d.bmp", i);
        dir.Write(name, "x");
    }
    // All numbers up to 200 are in use now. The last one is replaced, and the numbering neither
    // goes on to 201 nor starts again at the front.
    engine->Snapshot();
    EXPECT_NE(testsupport::TempDir::Read(dir.Path() + "screen/0200.bmp"), "x");
    EXPECT_EQ(testsupport::TempDir::Read(dir.Path() + "screen/0199.bmp"), "x");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "screen/0201.bmp"));
    // The setting belongs to the process and would outlive this test, so it is moved off the
    // temporary directory.
    platform::SetProgramDirectory("");
}

// ---- pixels, on OpenGL ---------------------------------------------------------------------

TEST_F(DrawingTest, FillCoversExactlyItsPixels) {
    CTQEngineImpl* engine = MakeEngine(false);
    REQUIRE_ENGINE(engine);
    engine->Clear(0xFF000000u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    engine->RenderFillRect(0, 0, 100, 60, 0xFFFF8000u, 0);
    engine->EndScene();
    std::vector<uint32_t> p = ReadBack();
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(At(p, x, y), (x < 100 && y < 60) ? 0xFFFF8000u : 0xFF000000u) << x << "," << y;
}

// Colour add against modulate, alpha blend against additive, and the alpha
// test, through textured quads of the engine.
TEST_F(DrawingTest, BlendModesOnPixels) {
    CTQEngineImpl* engine = MakeEngine(false);
    REQUIRE_ENGINE(engine);
    ITexture* texture = engine->TextureCreate(1, 1);
    ASSERT_NE(texture, nullptr);
    // Alpha 0x80 is 128 / 255, a little over one half; the tolerance of 1 takes up the rounding.
    const unsigned texel = 0x80402010u; // half transparent
    ASSERT_TRUE(texture->SetRows(1, 1, &texel));
    struct Case {
        int blend;
        unsigned vertex;
        unsigned background;
        unsigned expected; // ± 1 per channel
    };
    // For the second case, red: (0x40 + 0x20) × ½ = 0x30, blue: (0x10 + 0x60) × ½ = 0x38. For the
    // fourth, red: 0x60 × ½ + 0x40 × ½ = 0x50. In the last one the vertex alpha 0 makes the
    // product 0, so the alpha test drops the pixel before anything is added.
    const Case cases[] = {
        {BLEND_ALPHABLEND, 0xFFFFFFFFu, 0xFF000000u, 0xFF201008u},                  // texel × ½ over black
        {BLEND_ALPHABLEND | BLEND_COLORADD, 0xFF204060u, 0xFF000000u, 0xFF303038u}, // (texel + vertex) × ½
        {BLEND_ALPHAADD, 0xFFFFFFFFu, 0xFF606060u, 0xFF807068u},   // background + texel × ½
        {BLEND_ALPHABLEND, 0xFFFFFFFFu, 0xFF606060u, 0xFF504038u}, // ½ background + ½ texel
        {BLEND_ALPHAADD, 0x00FFFFFFu, 0xFF606060u, 0xFF606060u},   // alpha 0: dropped, even when adding
    };
    int x = 0;
    engine->Clear(0xFF000000u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    for (const Case& c : cases) {
        // Each case gets its own square of background, 4 pixels wide every 8, so neighbours cannot
        // mix.
        engine->RenderFillRect(static_cast<float>(x), 0, static_cast<float>(x + 4), 4, c.background, 0);
        TQQuad q = Quad(static_cast<float>(x), 0, static_cast<float>(x + 4), 4, c.vertex, c.blend, texture);
        engine->RenderQuad(&q);
        x += 8;
    }
    engine->EndScene();
    std::vector<uint32_t> p = ReadBack();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // One pixel in from the square's corner, so the blend is tested and not the edge.
        uint32_t got = At(p, static_cast<int>(i) * 8 + 1, 1);
        // Blue, green and red in turn; the alpha of the back buffer is not compared.
        for (int shift = 0; shift <= 16; shift += 8)
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF),
                        static_cast<int>((cases[i].expected >> shift) & 0xFF), 1)
                << "case " << i << std::hex << " got " << got;
    }
    texture->Drop();
}

TEST_F(DrawingTest, DepthWritesFollowTheBlendWithADepthBuffer) {
    Options options;
    // Off by default in the fixture; without it the order of drawing alone would decide what
    // shows.
    options.zbuffer = true;
    CTQEngineImpl* engine = MakeEngine(false, options);
    REQUIRE_ENGINE(engine);
    engine->Clear(0xFF000000u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    // With depth writes (blend 6) the near red square keeps the far blue one out.
    engine->RenderFillRect(0, 0, 20, 20, 0xFFFF0000u, 0.2f);
    engine->RenderFillRect(10, 10, 30, 30, 0xFF0000FFu, 0.6f);
    // Without them (blend 2) the near square leaves no depth behind.
    TQQuad nearQuad = Quad(40, 0, 60, 20, 0xFFFF0000u, BLEND_ALPHABLEND, nullptr, 0.2f);
    engine->RenderQuad(&nearQuad);
    engine->RenderFillRect(50, 10, 70, 30, 0xFF0000FFu, 0.6f);
    // The alpha test: a transparent square writes no depth even with depth
    // writes on, so the far square behind it still shows.
    engine->RenderFillRect(80, 0, 100, 20, 0x00FF0000u, 0.2f);
    engine->RenderFillRect(90, 10, 110, 30, 0xFF0000FFu, 0.6f);
    engine->EndScene();
    std::vector<uint32_t> p = ReadBack();
    // The overlap of the first pair stays red; (25, 25) is blue, which shows that the second
    // square was drawn at all.
    EXPECT_EQ(At(p, 15, 15), 0xFFFF0000u);
    EXPECT_EQ(At(p, 25, 25), 0xFF0000FFu);
    EXPECT_EQ(At(p, 55, 15), 0xFF0000FFu);
    // Only the transparent square covers this pixel, and it must leave the background as it was.
    EXPECT_EQ(At(p, 85, 5), 0xFF000000u);
    EXPECT_EQ(At(p, 95, 15), 0xFF0000FFu);
    // The next frame's clear resets the depth too.
    engine->Clear(0xFF000000u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    // The far square alone, where the near one stood in the last frame. Had its depth of 0.2
    // stayed, this one at 0.6 would be hidden at (15, 15).
    engine->RenderFillRect(10, 10, 30, 30, 0xFF0000FFu, 0.6f);
    engine->EndScene();
    EXPECT_EQ(At(ReadBack(), 15, 15), 0xFF0000FFu);
}

TEST_F(DrawingTest, ClippingAndTransformOnPixels) {
    CTQEngineImpl* engine = MakeEngine(false);
    REQUIRE_ENGINE(engine);
    engine->Clear(0xFF000000u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    engine->GfxSetClipping(-10, -20, 60, 70); // 0..49 × 0..49
    engine->RenderFillRect(0, 0, 160, 120, 0xFFFF0000u, 0);
    // The clip changes within the scene while the red rectangle still waits in the batch. It has
    // to be drawn under the old clip first, or it would show up in the new one.
    engine->GfxSetClipping(100, 100, 500, 500); // 100..159 × 100..119, screen coordinates kept
    engine->RenderFillRect(90, 90, 110, 110, 0xFF00FF00u, 0);
    // A zero size lifts the clip, so the next fills can reach the top of the screen again.
    engine->GfxSetClipping(0, 0, 0, 0);
    engine->GfxSetTransform(60, 0, 0, 0, 0, 2, 2); // doubled about (60, 0)
    engine->RenderFillRect(60, 0, 65, 5, 0xFF0000FFu, 0);
    engine->GfxSetTransform(0, 0, 0, 0, 0, 2, 0); // vscale 0: identity
    engine->RenderFillRect(80, 0, 85, 5, 0xFFFFFFFFu, 0);
    engine->EndScene();
    std::vector<uint32_t> p = ReadBack();
    EXPECT_EQ(At(p, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(p, 49, 49), 0xFFFF0000u);
    EXPECT_EQ(At(p, 50, 49), 0xFF000000u);
    EXPECT_EQ(At(p, 49, 50), 0xFF000000u);
    // (99, 105) lies inside the green rectangle but outside the clip; (110, 100) below is the
    // reverse.
    EXPECT_EQ(At(p, 99, 105), 0xFF000000u);
    EXPECT_EQ(At(p, 100, 100), 0xFF00FF00u);
    EXPECT_EQ(At(p, 109, 109), 0xFF00FF00u);
    EXPECT_EQ(At(p, 110, 100), 0xFF000000u);
    // Doubled about (60, 0), the columns 60 to 65 become 60 to 70 and the rows 0 to 5 become 0 to
    // 10, so (69, 9) is the last blue pixel.
    EXPECT_EQ(At(p, 69, 9), 0xFF0000FFu);
    EXPECT_EQ(At(p, 70, 9), 0xFF000000u);
    // The white square keeps its own size and place, so the doubling before it has been undone.
    EXPECT_EQ(At(p, 84, 4), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 85, 4), 0xFF000000u);
    EXPECT_EQ(At(p, 84, 5), 0xFF000000u);
}

// A 100 × 60 image sits in a 128 × 64 texture; drawn with point filtering its
// texel (i, j) lands on pixel (x + i, y + j) and the padding is not drawn.
TEST_F(DrawingTest, TexelsOfAPaddedImageLandOnTheirPixels) {
    CTQEngineImpl* engine = MakeEngine(false);
    REQUIRE_ENGINE(engine);
    // A colour of its own for each pixel: 99 × 2 = 198 and 59 × 4 = 236 both fit a byte, so a
    // shift by a single texel is noticed.
    std::vector<uint32_t> image = Pattern(100, 60);
    std::vector<uint8_t> png = Png(100, 60, image);
    ITexture* texture =
        engine->TextureLoadMemory(u"pattern.png", png.data(), static_cast<unsigned>(png.size()), false);
    ASSERT_NE(texture, nullptr);
    // GetSize is the image, GetTextureSize the padded surface; the texture coordinates must stop
    // at 100 / 128 and 60 / 64.
    EXPECT_EQ(texture->GetSize()->width, 100.0f);
    EXPECT_EQ(texture->GetTextureSize()->width, 128.0f);
    EXPECT_EQ(texture->GetTextureSize()->height, 64.0f);
    engine->Clear(0xFF000000u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    EXPECT_TRUE(engine->TextureRender(texture, 7, 5, 0, 0xFFFFFFFFu));
    engine->EndScene();
    std::vector<uint32_t> p = ReadBack();
    for (int j = 0; j < 60; ++j)
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(At(p, 7 + i, 5 + j), image[static_cast<size_t>(j) * 100 + i]) << i << "," << j;
    // The first pixels past the image: 7 + 100 = 107 to the right and 5 + 60 = 65 below. Padding
    // would show here.
    EXPECT_EQ(At(p, 107, 5), 0xFF000000u);
    EXPECT_EQ(At(p, 7, 65), 0xFF000000u);
    EXPECT_EQ(At(p, 6, 5), 0xFF000000u);
}

TEST_F(DrawingTest, RenderTargetDrawnIntoThenDrawnAsATexture) {
    CTQEngineImpl* engine = MakeEngine(false);
    REQUIRE_ENGINE(engine);
    HTARGET target = engine->TargetCreate(32, 16, false);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(engine->BeginScene(target));
    // Red must not survive: the second clear turns the target black, and the later checks expect
    // black around the green.
    engine->Clear(0xFFFF0000u);
    engine->RenderFillRect(4, 2, 8, 6, 0xFF00FF00u, 0);
    engine->EndScene();
    engine->Clear(0xFF000000u); // the target is still selected: it is cleared again
    ASSERT_TRUE(engine->BeginScene(target));
    engine->RenderFillRect(4, 2, 8, 6, 0xFF00FF00u, 0);
    engine->EndScene();

    ASSERT_TRUE(engine->BeginScene(nullptr));
    // With the screen selected the clear reaches the screen only; the target keeps its picture,
    // which is drawn over the blue.
    engine->Clear(0xFF0000FFu);
    ITexture* texture = engine->TargetGetTexture(target);
    EXPECT_TRUE(engine->TextureRender(texture, 50, 40, 0, 0xFFFFFFFFu));
    engine->EndScene();
    // The target can be read back as a texture, with y counted from the top.
    EXPECT_EQ(texture->GetPixel(4, 2), 0xFF00FF00u);
    EXPECT_EQ(texture->GetPixel(0, 0), 0xFF000000u);
    std::vector<uint32_t> p = ReadBack();
    // The 32 × 16 target at (50, 40) covers columns 50 to 81 and rows 40 to 55.
    EXPECT_EQ(At(p, 49, 40), 0xFF0000FFu);
    EXPECT_EQ(At(p, 50, 40), 0xFF000000u);
    // The target's (4, 2) lands on (54, 42). Drawn upside down, the green rows would be 50 to 53
    // and this pixel black.
    EXPECT_EQ(At(p, 54, 42), 0xFF00FF00u);
    EXPECT_EQ(At(p, 57, 45), 0xFF00FF00u);
    EXPECT_EQ(At(p, 58, 45), 0xFF000000u);
    EXPECT_EQ(At(p, 81, 55), 0xFF000000u);
    EXPECT_EQ(At(p, 82, 55), 0xFF0000FFu);
    // Freed only after the last look at its texture.
    engine->TargetFree(target);
}

TEST_F(DrawingTest, SaveScreenWritesThePngOfTheFrame) {
    testsupport::TempDir dir;
    CTQEngineImpl* engine = MakeEngine(false);
    REQUIRE_ENGINE(engine);
    engine->Clear(0xFF102030u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    engine->RenderGradientRect(10, 10, 90, 70, 0xFFFF0000u, 0xFF0000FFu, 0);
    engine->RenderLine(0, 100, 160, 100, 0xFFFFFF00u, 0);
    engine->EndScene();
    std::u16string path = platform::Utf8ToWide(dir.Path() + "shot.png");
    engine->SaveScreen(path.c_str());
    std::string file = testsupport::TempDir::Read(dir.Path() + "shot.png");
    platform::image::Image image;
    ASSERT_TRUE(platform::image::Decode(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 160);
    EXPECT_EQ(image.height, 120);
    // The file matches the frame pixel for pixel, alpha included, so the picture is neither
    // flipped nor resampled.
    EXPECT_EQ(image.pixels, ReadBack());
    EXPECT_EQ(image.pixels[100 * 160 + 50], 0xFFFFFF00u); // the line lies on its row

    // Taken inside the frame bracket (as the host's closing screenshot is),
    // the picture holds the quads still waiting in the batch.
    engine->Clear(0xFF000000u);
    // The same path is written again, so the second picture has to replace the first.
    ASSERT_TRUE(engine->BeginScene(nullptr));
    engine->RenderFillRect(20, 20, 40, 40, 0xFF00FF00u, 0);
    engine->SaveScreen(path.c_str());
    engine->EndScene();
    file = testsupport::TempDir::Read(dir.Path() + "shot.png");
    ASSERT_TRUE(platform::image::Decode(file.data(), file.size(), image));
    EXPECT_EQ(image.pixels[30 * 160 + 30], 0xFF00FF00u);
}

// Pictures taken inside the frame, before EndScene, hold the frame's last
// primitive, which still waits in the batch: a hall whose backdrop is one quad
// must not come out black.
TEST_F(DrawingTest, ReadBacksInsideTheFrameHoldItsLastPrimitive) {
    testsupport::TempDir dir;
    platform::SetProgramDirectory(dir.Path());
    CTQEngineImpl* engine = MakeEngine(false);
    REQUIRE_ENGINE(engine);
    // On a failed decode the EXPECT lets the test go on with whatever was decoded; the size check
    // in the loop then stops it.
    auto decode = [](const std::string& file) {
        platform::image::Image image;
        EXPECT_TRUE(platform::image::Decode(file.data(), file.size(), image));
        return image.pixels;
    };
    // Each case takes its picture in its own way and hands back the bytes of the file it made.
    struct Case {
        const char* what;
        std::function<std::string(CTQEngineImpl*)> take;
    };
    const Case cases[] = {
        {"SaveScreen",
         [&](CTQEngineImpl* e) {
             std::u16string path = platform::Utf8ToWide(dir.Path() + "shot.png");
             e->SaveScreen(path.c_str());
             return testsupport::TempDir::Read(dir.Path() + "shot.png");
         }},
        {"Snapshot",
         [&](CTQEngineImpl* e) {
             // The folder "screen" is not made beforehand here, so Snapshot has to create it; the
             // first free number is then 0000.
             e->Snapshot();
             return testsupport::TempDir::Read(dir.Path() + "screen/0000.bmp");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->Clear(0xFF000000u);
        ASSERT_TRUE(engine->BeginScene(nullptr));
        // One quad fills the batch without drawing it, and nothing follows that would push it out.
        // Only the picture-taking itself can.
        engine->RenderFillRect(0, 0, 160, 120, 0xFF3060A0u, 0); // the only primitive
        std::vector<uint32_t> pixels = decode(c.take(engine));
        // Closed before the first ASSERT, so a failure does not leave the scene open.
        engine->EndScene();
        ASSERT_EQ(pixels.size(), 160u * 120u);
        // The first, a middle and the last pixel: the quad covers the whole picture.
        EXPECT_EQ(pixels[0], 0xFF3060A0u);
        EXPECT_EQ(pixels[60 * 160 + 80], 0xFF3060A0u);
        EXPECT_EQ(pixels[119 * 160 + 159], 0xFF3060A0u);
    }
    platform::SetProgramDirectory("");
}

} // namespace

namespace {

// The full-screen setup exists where the display has a mode of the back
// buffer's size; switching to it and back keeps drawing and the window's place.
// Needs a display with modes: the test run gives it one under xvfb-run.
TEST_F(DrawingTest, FullScreenSetupAndBack) {
    if (!platform::gfx::HasDisplayMode(1024, 768))
        SKIP_WITHOUT("display-modes", "a 1024 x 768 display mode (run under xvfb-run)");
    Options options;
    options.width = 1024;
    options.height = 768;
    CTQEngineImpl* engine = MakeEngine(false, options);
    REQUIRE_ENGINE(engine);
    RECT before{};
    platform::GetWindowRect(m_host, &before);
    engine->SetState(TQS_WINDOWED, false);
    EXPECT_FALSE(engine->GetStateBool(TQS_WINDOWED));
    EXPECT_TRUE(engine->GetDevice()->Setup().fullScreen);
    EXPECT_EQ(engine->GetStateInt(TQS_SCREENBPP), 32);
    engine->Clear(0xFF000000u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    engine->RenderFillRect(0, 0, 10, 10, 0xFFFF0000u, 0);
    engine->EndScene();
    std::vector<uint32_t> p = ReadBack();
    EXPECT_EQ(At(p, 9, 9), 0xFFFF0000u);
    EXPECT_EQ(At(p, 10, 9), 0xFF000000u);
    engine->SetState(TQS_WINDOWED, true);
    EXPECT_TRUE(engine->GetStateBool(TQS_WINDOWED));
    EXPECT_FALSE(engine->GetDevice()->Setup().fullScreen);
    RECT after{};
    platform::GetWindowRect(m_host, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

} // namespace
