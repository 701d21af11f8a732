#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Gfx.h"

// The device's state and batching, seen through the recording device.

namespace {

using namespace platform::gfx;
using Kind = RecordedCall::Kind;

Vertex V(float x, float y, uint32_t col = 0xFFFFFFFFu) {
    return Vertex{x, y, 0.0f, col, 0.0f, 0.0f};
}

struct Quad {
    Vertex v[4];
};
Quad MakeQuad(float x1, float y1, float x2, float y2, uint32_t col) {
    return Quad{{V(x1, y1, col), V(x2, y1, col), V(x2, y2, col), V(x1, y2, col)}};
}

// Vertex coordinates in pixels of a target of w × h, rows from the top.
Matrix PixelSpace(int w, int h) {
    return Matrix::OrthoOffCenterLH(0, static_cast<float>(w), static_cast<float>(h), 0, 0, 1);
}

std::vector<Kind> Kinds(const RecordingDevice& d) {
    std::vector<Kind> out;
    for (const RecordedCall& c : d.Calls())
        out.push_back(c.kind);
    return out;
}

TEST(RecordingDevice, RecordsCallsInOrderAndBatchesUntilStateChanges) {
    auto device = CreateRecordingDevice(DeviceSetup{64, 48, false, false, true});
    ASSERT_NE(device, nullptr);
    Quad a = MakeQuad(0, 0, 10, 10, 0xFFFF0000u), b = MakeQuad(10, 0, 20, 10, 0xFF00FF00u);
    device->Clear(0xFF000000u, false);
    ASSERT_TRUE(device->BeginScene());
    device->DrawPrimitives(PrimitiveType::Quads, a.v, 1);
    device->DrawPrimitives(PrimitiveType::Quads, b.v, 1); // same state: same batch
    device->SetBlendMode(kBlendDefault);                  // no change
    device->SetBlendMode(6);                              // change: a batch of its own
    device->DrawPrimitives(PrimitiveType::Quads, a.v, 1);
    Vertex line[2] = {V(0, 0), V(5, 5)};
    device->DrawPrimitives(PrimitiveType::Lines, line, 1); // other primitive kind: another
    device->EndScene();
    device->Present();

    // The batches are issued, in order, when the scene ends.
    std::vector<Kind> expected = {Kind::Clear,          Kind::BeginScene,     Kind::DrawPrimitives,
                                  Kind::DrawPrimitives, Kind::SetBlendMode,   Kind::SetBlendMode,
                                  Kind::DrawPrimitives, Kind::DrawPrimitives, Kind::EndScene,
                                  Kind::DrawBatch,      Kind::DrawBatch,      Kind::DrawBatch,
                                  Kind::Present};
    EXPECT_EQ(Kinds(*device), expected);

    auto batches = device->CallsOf(Kind::DrawBatch);
    ASSERT_EQ(batches.size(), 3u);
    // Quads stay quads, four vertices each.
    EXPECT_EQ(batches[0].primitive, PrimitiveType::Quads);
    ASSERT_EQ(batches[0].count, 8);
    EXPECT_EQ(batches[0].value, kBlendDefault);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(batches[0].vertices[i].x, a.v[i].x);
        EXPECT_EQ(batches[0].vertices[4 + i].col, b.v[i].col);
    }
    EXPECT_EQ(batches[1].value, 6);
    EXPECT_EQ(batches[1].count, 4);
    EXPECT_EQ(batches[2].primitive, PrimitiveType::Lines);
    EXPECT_EQ(batches[2].count, 2);

    FrameStats stats = device->LastFrameStats();
    EXPECT_EQ(stats.drawCalls, 3u);
    EXPECT_EQ(stats.primitives, 4u);
    EXPECT_EQ(stats.vertices, 14u);
}

// Quads of one state share a draw call until the stream is full.
TEST(RecordingDevice, ManyQuadsOfOneStateAreOneDrawCall) {
    struct Case {
        int quads;
        uint32_t drawCalls;
    };
    const int full = static_cast<int>(kMaxBatchVertices / 4);
    for (Case c : {Case{1000, 1}, Case{full, 1}, Case{full + 1, 2}}) {
        auto device = CreateRecordingDevice(DeviceSetup{});
        ASSERT_TRUE(device->BeginScene());
        Quad q = MakeQuad(0, 0, 1, 1, 0xFFFFFFFFu);
        for (int i = 0; i < c.quads; ++i)
            device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
        device->EndScene();
        EXPECT_EQ(device->LastFrameStats().drawCalls, c.drawCalls) << c.quads;
        EXPECT_EQ(device->LastFrameStats().primitives, static_cast<uint32_t>(c.quads));
        EXPECT_EQ(device->LastFrameStats().stateChanges, 0u);
    }
}

// A quad drawn in a state queued earlier joins that batch, past batches of
// other states, when none of them can reach its pixels; otherwise it opens a
// batch of its own after them. Here: quad a (alpha blend), then b in another
// state (additive, or a line), then quad c in a's state.
TEST(RecordingDevice, BatchesOfOneStateMergeAcrossOthersOnlyWherePixelsCannotTell) {
    struct Case {
        const char* what;
        float c[4];   // c's rectangle
        bool bIsLine; // b a line from (b[0], b[1]) to (b[2], b[3]), else a quad
        float b[4];   //
        bool turned;  // every primitive drawn through a slightly turned view
        bool merges;  // c joins a's batch
    };
    const Case cases[] = {
        {"b far from c", {30, 0, 40, 10}, false, {10, 0, 20, 10}, false, true},
        {"b overlaps c", {15, 5, 25, 15}, false, {10, 0, 20, 10}, false, false},
        {"b and c share an edge", {20, 0, 30, 10}, false, {10, 0, 20, 10}, false, true},
        {"b and c share a corner", {20, 10, 30, 20}, false, {10, 0, 20, 10}, false, true},
        {"b overlaps c by a fraction of a pixel", {19.9f, 0, 30, 10}, false, {10, 0, 20, 10}, false, false},
        {"b overlaps a only", {30, 30, 40, 40}, false, {5, 5, 15, 15}, false, true},
        {"a line a pixel beside c", {20, 0, 30, 10}, true, {19, 0, 19, 10}, false, false},
        {"a line well away from c", {20, 0, 30, 10}, true, {15, 0, 15, 10}, false, true},
        {"a line on the pixels before c", {20, 0, 30, 10}, true, {18.5f, 0, 18.5f, 10}, false, true},
        {"a line on c's first pixels", {20, 0, 30, 10}, true, {19.5f, 0, 19.5f, 10}, false, false},
        {"a line above c's first row", {0, 20, 10, 30}, true, {0, 18.5f, 10, 18.5f}, false, true},
        {"a line on c's first row", {0, 20, 10, 30}, true, {0, 19.5f, 10, 19.5f}, false, false},
        {"a line below c", {0, 20, 10, 30}, true, {0, 30.5f, 10, 30.5f}, false, true},
        {"a line on c's last row", {0, 20, 10, 30}, true, {0, 28.5f, 10, 28.5f}, false, false},
        {"a line ending before c", {20, 0, 30, 10}, true, {10, 5, 18.5f, 5}, false, true},
        {"a line ending on c", {20, 0, 30, 10}, true, {10, 5, 19.5f, 5}, false, false},
        {"a shared edge under a turned view", {20, 0, 30, 10}, false, {10, 0, 20, 10}, true, false},
        {"far apart under a turned view", {40, 0, 50, 10}, false, {10, 0, 20, 10}, true, true},
    };
    for (const Case& t : cases) {
        auto device = CreateRecordingDevice(DeviceSetup{64, 48, false, false, true});
        device->SetTransform(TransformKind::Projection, PixelSpace(64, 48));
        if (t.turned)
            device->SetTransform(TransformKind::View, Matrix::RotationZ(0.01f));
        ASSERT_TRUE(device->BeginScene());
        Quad a = MakeQuad(0, 0, 10, 10, 0xFFFF0000u);
        Quad c = MakeQuad(t.c[0], t.c[1], t.c[2], t.c[3], 0xFF0000FFu);
        device->DrawPrimitives(PrimitiveType::Quads, a.v, 1);
        if (t.bIsLine) {
            Vertex line[2] = {V(t.b[0], t.b[1]), V(t.b[2], t.b[3])};
            device->DrawPrimitives(PrimitiveType::Lines, line, 1);
        } else {
            device->SetBlendMode(0);
            Quad b = MakeQuad(t.b[0], t.b[1], t.b[2], t.b[3], 0xFF00FF00u);
            device->DrawPrimitives(PrimitiveType::Quads, b.v, 1);
            device->SetBlendMode(kBlendDefault);
        }
        device->DrawPrimitives(PrimitiveType::Quads, c.v, 1);
        device->EndScene();
        auto batches = device->CallsOf(Kind::DrawBatch);
        ASSERT_EQ(batches.size(), t.merges ? 2u : 3u) << t.what;
        // Within a batch the primitives keep the order they were drawn in.
        ASSERT_EQ(batches[0].count, t.merges ? 8 : 4) << t.what;
        EXPECT_EQ(batches[0].vertices[0].col, 0xFFFF0000u) << t.what;
        EXPECT_EQ(batches.back().vertices.back().col,
                  t.merges ? (t.bIsLine ? 0xFFFFFFFFu : 0xFF00FF00u) : 0xFF0000FFu)
            << t.what;
        EXPECT_EQ(device->LastFrameStats().drawCalls, batches.size()) << t.what;
    }
}

// A queue of many batches: each element of a row (fill, line, fill of another
// blend) lies apart from the others, so a hundred of them draw in three calls,
// and a primitive drawn over all of them ends the merging.
TEST(RecordingDevice, SideBySideElementsDrawInOneCallPerState) {
    auto device = CreateRecordingDevice(DeviceSetup{800, 600, false, false, true});
    device->SetTransform(TransformKind::Projection, PixelSpace(800, 600));
    ASSERT_TRUE(device->BeginScene());
    for (int i = 0; i < 100; ++i) {
        const float x = static_cast<float>(i % 10) * 80, y = static_cast<float>(i / 10) * 60;
        Quad fill = MakeQuad(x, y, x + 70, y + 50, 0x80102030u);
        device->DrawPrimitives(PrimitiveType::Quads, fill.v, 1);
        Vertex line[2] = {V(x + 5, y + 5), V(x + 65, y + 5)};
        device->DrawPrimitives(PrimitiveType::Lines, line, 1);
        device->SetBlendMode(0);
        Quad glow = MakeQuad(x + 10, y + 10, x + 60, y + 40, 0xFF203040u);
        device->DrawPrimitives(PrimitiveType::Quads, glow.v, 1);
        device->SetBlendMode(kBlendDefault);
    }
    Quad cover = MakeQuad(0, 0, 800, 600, 0x40FFFFFFu);
    device->DrawPrimitives(PrimitiveType::Quads, cover.v, 1);
    device->EndScene();
    auto batches = device->CallsOf(Kind::DrawBatch);
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_EQ(batches[0].count, 400);
    EXPECT_EQ(batches[1].primitive, PrimitiveType::Lines);
    EXPECT_EQ(batches[2].value, 0);
    EXPECT_EQ(batches[3].count, 4); // over everything: after everything
    EXPECT_EQ(batches[3].vertices[0].col, 0x40FFFFFFu);
}

TEST(RecordingDevice, SceneBracketAndDrawingOutsideIt) {
    auto device = CreateRecordingDevice(DeviceSetup{32, 32, false, false, true});
    Quad q = MakeQuad(0, 0, 1, 1, 0xFFFFFFFFu);
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1); // no scene: ignored
    EXPECT_TRUE(device->BeginScene());
    EXPECT_FALSE(device->BeginScene());
    EXPECT_TRUE(device->InScene());
    device->EndScene();
    EXPECT_FALSE(device->InScene());
    EXPECT_TRUE(device->CallsOf(Kind::DrawBatch).empty());
    EXPECT_TRUE(device->BeginScene());
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 0);
    device->DrawPrimitives(PrimitiveType::Quads, nullptr, 3);
    device->EndScene();
    EXPECT_TRUE(device->CallsOf(Kind::DrawBatch).empty());
}

TEST(RecordingDevice, ViewportMustLieInsideTheBackBuffer) {
    auto device = CreateRecordingDevice(DeviceSetup{100, 80, false, false, true});
    int x, y, w, h;
    float zn, zf;
    device->GetViewport(x, y, w, h, zn, zf);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 80);
    struct Case {
        int x, y, w, h;
        float zn, zf;
        bool ok;
    };
    const Case cases[] = {{10, 20, 50, 40, 0, 1, true},   {0, 0, 100, 80, 0, 1, true},
                          {0, 0, 0, 0, 0, 1, true},       {60, 0, 50, 10, 0, 1, false},
                          {-1, 0, 10, 10, 0, 1, false},   {0, 0, 10, 10, 0.5f, 0.2f, false},
                          {0, 0, 10, 10, 0, 1.5f, false}, {0, 79, 10, 2, 0, 1, false}};
    for (const Case& c : cases) {
        device->SetViewport(1, 2, 3, 4, 0, 1);
        EXPECT_EQ(device->SetViewport(c.x, c.y, c.w, c.h, c.zn, c.zf), c.ok);
        device->GetViewport(x, y, w, h, zn, zf);
        EXPECT_EQ(x, c.ok ? c.x : 1);
        EXPECT_EQ(w, c.ok ? c.w : 3);
    }
}

TEST(RecordingDevice, BatchCarriesViewTimesProjection) {
    auto device = CreateRecordingDevice(DeviceSetup{});
    Matrix view = Matrix::Translation(5, 0, 0);
    Matrix projection = Matrix::Scaling(2, 2, 1);
    device->SetTransform(TransformKind::View, view);
    device->SetTransform(TransformKind::Projection, projection);
    ASSERT_TRUE(device->BeginScene());
    Quad q = MakeQuad(0, 0, 1, 1, 0xFFFFFFFFu);
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
    device->SetTransform(TransformKind::View, Matrix::Identity()); // flushes first
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
    device->EndScene();
    auto batches = device->CallsOf(Kind::DrawBatch);
    ASSERT_EQ(batches.size(), 2u);
    float px = 1, py = 1, pz = 0;
    batches[0].matrix.TransformPoint(px, py, pz);
    EXPECT_FLOAT_EQ(px, 12.0f); // (1 + 5) × 2
    EXPECT_FLOAT_EQ(py, 2.0f);
    EXPECT_TRUE(batches[1].matrix == projection);
}

TEST(RecordingDevice, ReadBackAnswersTheClearColourAndResetRestoresDefaults) {
    auto device = CreateRecordingDevice(DeviceSetup{8, 4, true, false, true});
    EXPECT_TRUE(device->GetDepthTest()); // on with a depth buffer
    device->Clear(0x00336699u, true);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(device->ReadBackBuffer(pixels, w, h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(pixels, std::vector<uint32_t>(32, 0xFF336699u));

    device->SetBlendMode(5);
    device->SetViewport(1, 1, 2, 2, 0, 1);
    device->SetTransform(TransformKind::View, Matrix::Scaling(3, 3, 3));
    ASSERT_TRUE(device->Reset(DeviceSetup{16, 16, false, false, false}));
    EXPECT_EQ(device->GetBlendMode(), kBlendDefault);
    EXPECT_FALSE(device->GetDepthTest());
    EXPECT_TRUE(device->GetTransform(TransformKind::View) == Matrix::Identity());
    EXPECT_EQ(device->GetViewport().width, 16);
    EXPECT_FALSE(device->Reset(DeviceSetup{0, 16, false, false, false}));
    EXPECT_EQ(device->Setup().width, 16);
    EXPECT_EQ(CreateRecordingDevice(DeviceSetup{-1, 5, false, false, false}), nullptr);
}

// Textures, render targets and other state changes split the stream only when
// they change something, and each split is counted.
TEST(RecordingDevice, TexturesAndTargetsSplitBatchesOnlyWhenTheyChange) {
    DeviceSetup setup{64, 48, false, false, true};
    setup.textureAtlas = false; // textures of their own (atlas pages have tests of their own)
    auto device = CreateRecordingDevice(setup);
    auto a = device->CreateTexture(4, 4, TextureFormat::A8R8G8B8, 1);
    auto b = device->CreateTexture(4, 4, TextureFormat::A8R8G8B8, 1);
    auto target = device->CreateRenderTarget(16, 8, false);
    ASSERT_TRUE(a && b && target);
    Quad q = MakeQuad(0, 0, 1, 1, 0xFFFFFFFFu);
    ASSERT_TRUE(device->BeginScene());
    device->SetTexture(a.get()); // nothing queued yet: no batch to end
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
    device->SetTexture(a.get());
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
    device->SetTexture(b.get()); // split 1
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
    ASSERT_TRUE(device->SetRenderTarget(target.get())); // split 2
    EXPECT_EQ(device->GetViewport().width, 16);
    EXPECT_FALSE(device->SetViewport(0, 0, 17, 8, 0, 1)); // the target's size is the limit
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
    device->SetTexture(nullptr); // split 3
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
    device->EndScene();

    auto batches = device->CallsOf(Kind::DrawBatch);
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_EQ(batches[0].texture, a.get());
    EXPECT_EQ(batches[0].count, 8);
    EXPECT_EQ(batches[1].texture, b.get());
    EXPECT_EQ(batches[1].target, nullptr);
    EXPECT_EQ(batches[2].target, target.get());
    EXPECT_EQ(batches[2].viewport.width, 16);
    EXPECT_EQ(batches[3].texture, nullptr);
    FrameStats stats = device->LastFrameStats();
    EXPECT_EQ(stats.drawCalls, 4u);
    EXPECT_EQ(stats.stateChanges, 3u);
    EXPECT_EQ(stats.drawCalls, stats.stateChanges + 1);

    // A plain texture is no target; a reset returns to the back buffer.
    EXPECT_FALSE(device->SetRenderTarget(a.get()));
    EXPECT_EQ(device->GetRenderTarget(), target.get());
    ASSERT_TRUE(device->Reset(DeviceSetup{64, 48, false, false, true}));
    EXPECT_EQ(device->GetRenderTarget(), nullptr);
    EXPECT_EQ(device->GetTexture(), nullptr);
    EXPECT_EQ(device->GetViewport().width, 64);
}

TEST(RecordingDevice, TextureLocks) {
    auto device = CreateRecordingDevice(DeviceSetup{});
    auto texture = device->CreateTexture(8, 4, TextureFormat::X8R8G8B8, 1);
    ASSERT_NE(texture, nullptr);
    struct Case {
        int x, y, w, h;
        bool ok;
        size_t offset; // from the first pixel
    };
    const Case cases[] = {
        {0, 0, 0, 0, true, 0},  {2, 1, 3, 2, true, 10},  {7, 3, 1, 1, true, 31}, {5, 0, 4, 1, false, 0},
        {0, 3, 1, 2, false, 0}, {-1, 0, 1, 1, false, 0}, {0, 0, 0, 5, true, 0}, // a zero size locks
                                                                                // everything
    };
    uint32_t* base = texture->Lock(true, 0, 0, 0, 0);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(texture->Lock(true, 0, 0, 0, 0), nullptr); // already locked
    texture->Unlock();
    for (const Case& c : cases) {
        uint32_t* p = texture->Lock(false, c.x, c.y, c.w, c.h);
        EXPECT_EQ(p != nullptr, c.ok) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        if (p != nullptr) {
            EXPECT_EQ(p - base, static_cast<ptrdiff_t>(c.offset));
            texture->Unlock();
        }
    }
    // New textures are transparent black; a compressed one has no pixels to lock.
    EXPECT_EQ(base[0], 0u);
    auto compressed = device->CreateTexture(8, 8, TextureFormat::Dxt5, 1);
    ASSERT_NE(compressed, nullptr);
    EXPECT_EQ(compressed->Lock(true, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(device->CreateTexture(0, 4, TextureFormat::A8R8G8B8, 1), nullptr);
    EXPECT_EQ(device->CreateTexture(16385, 4, TextureFormat::A8R8G8B8, 1), nullptr);
    EXPECT_EQ(device->CreateTexture(8, 8, TextureFormat::A8R8G8B8, 40)->Levels(), 4);
}

// A texture written to (or destroyed) while primitives drawn with it wait in
// the stream: those primitives go out first, as they were drawn.
TEST(RecordingDevice, WritingOrDestroyingTheCurrentTextureDrawsFirst) {
    auto device = CreateRecordingDevice(DeviceSetup{});
    auto texture = device->CreateTexture(2, 2, TextureFormat::A8R8G8B8, 1);
    auto other = device->CreateTexture(2, 2, TextureFormat::A8R8G8B8, 1);
    Quad q = MakeQuad(0, 0, 1, 1, 0xFFFFFFFFu);
    ASSERT_TRUE(device->BeginScene());
    device->SetTexture(texture.get());
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
    other->Lock(false, 0, 0, 0, 0);
    other->Unlock(); // not in use: the stream stays
    texture->Lock(true, 0, 0, 0, 0);
    texture->Unlock(); // read only: the stream stays
    EXPECT_TRUE(device->CallsOf(Kind::DrawBatch).empty());
    texture->Lock(false, 0, 0, 0, 0);
    texture->Unlock();
    EXPECT_EQ(device->CallsOf(Kind::DrawBatch).size(), 1u);
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
    texture.reset();
    auto batches = device->CallsOf(Kind::DrawBatch);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(device->GetTexture(), nullptr);
    device->EndScene();
}

TEST(RecordingDevice, TexturesOutliveTheirDeviceAndCompressedFormatsFollowTheSetup) {
    DeviceSetup setup;
    setup.compressedTextures = false;
    auto device = CreateRecordingDevice(setup);
    EXPECT_FALSE(device->SupportsFormat(TextureFormat::Dxt1));
    EXPECT_TRUE(device->SupportsFormat(TextureFormat::A8R8G8B8));
    EXPECT_EQ(device->CreateTexture(4, 4, TextureFormat::Dxt1, 1), nullptr);
    ASSERT_TRUE(device->Reset(DeviceSetup{}));
    auto compressed = device->CreateTexture(8, 4, TextureFormat::Dxt1, 2);
    ASSERT_NE(compressed, nullptr);
    std::vector<uint8_t> blocks(16);
    EXPECT_TRUE(compressed->SetCompressedLevel(0, blocks.data(), 16));
    EXPECT_TRUE(compressed->SetCompressedLevel(1, blocks.data(), 8)); // 4 × 2: one block
    EXPECT_FALSE(compressed->SetCompressedLevel(1, blocks.data(), 16));
    EXPECT_FALSE(compressed->SetCompressedLevel(2, blocks.data(), 8));

    auto texture = device->CreateTexture(2, 1, TextureFormat::A8R8G8B8, 1);
    texture->Lock(false, 0, 0, 0, 0)[1] = 0xFF123456u;
    texture->Unlock();
    device->SetTexture(texture.get());
    device.reset();
    EXPECT_FALSE(texture->IsAlive());
    EXPECT_FALSE(compressed->SetCompressedLevel(0, blocks.data(), 16));
    const uint32_t* p = texture->Lock(true, 1, 0, 1, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 0xFF123456u);
    texture->Unlock();
}

// ---- atlas pages ---------------------------------------------------------------------------

// A textured quad showing coordinates (u0, v0)-(u1, v1).
Quad TexturedQuad(float x, float y, float u0, float v0, float u1, float v1) {
    return Quad{{Vertex{x, y, 0, 0xFFFFFFFFu, u0, v0}, Vertex{x + 8, y, 0, 0xFFFFFFFFu, u1, v0},
                 Vertex{x + 8, y + 8, 0, 0xFFFFFFFFu, u1, v1}, Vertex{x, y + 8, 0, 0xFFFFFFFFu, u0, v1}}};
}

// The cell (texture and border) of a texture on its page.
struct Cell {
    const Texture* page;
    int x0, y0, x1, y1; // half open
};
Cell CellOf(const Texture& t) {
    return Cell{t.Surface(), t.PageX() - 1, t.PageY() - 1, t.PageX() + t.Width() + 1,
                t.PageY() + t.Height() + 1};
}
bool Overlap(const Cell& a, const Cell& b) {
    return a.page == b.page && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

TEST(RecordingDeviceAtlas, OnlySmallPlainTexturesOfOneLevelGoOnAPage) {
    auto device = CreateRecordingDevice(DeviceSetup{});
    struct Case {
        const char* what;
        int w, h;
        TextureFormat format;
        int levels;
        bool onPage;
    };
    // The first texture opens the device's first page, which must hold it.
    const Case cases[] = {
        {"a strip of looks, the first texture", kAtlasMaxStripSide, kAtlasMaxSide, TextureFormat::A8R8G8B8, 1,
         true},
        {"a glyph", 9, 14, TextureFormat::A8R8G8B8, 1, true},
        {"one pixel", 1, 1, TextureFormat::A8R8G8B8, 1, true},
        {"the largest square", kAtlasMaxSide, kAtlasMaxSide, TextureFormat::A8R8G8B8, 1, true},
        {"a column of frames", kAtlasMaxSide, kAtlasMaxStripSide, TextureFormat::A8R8G8B8, 1, true},
        {"a thin strip", kAtlasMaxSide + 1, 4, TextureFormat::A8R8G8B8, 1, true},
        {"a strip too long", kAtlasMaxStripSide + 1, 4, TextureFormat::A8R8G8B8, 1, false},
        {"a column too long", 4, kAtlasMaxStripSide + 1, TextureFormat::A8R8G8B8, 1, false},
        {"a strip too wide", kAtlasMaxStripSide, kAtlasMaxSide + 1, TextureFormat::A8R8G8B8, 1, false},
        {"too large a square", kAtlasMaxSide + 1, kAtlasMaxSide + 1, TextureFormat::A8R8G8B8, 1, false},
        {"mipmapped", 16, 16, TextureFormat::A8R8G8B8, 2, false},
        {"no alpha", 16, 16, TextureFormat::X8R8G8B8, 1, false},
        {"compressed", 16, 16, TextureFormat::Dxt5, 1, false},
    };
    std::vector<std::unique_ptr<Texture>> keep;
    for (const Case& c : cases) {
        auto t = device->CreateTexture(c.w, c.h, c.format, c.levels);
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(t->OnAtlasPage(), c.onPage) << c.what;
        EXPECT_EQ(t->Surface() != t.get(), c.onPage) << c.what;
        EXPECT_EQ(t->Width(), c.w) << c.what; // its own size, whatever its storage
        if (keep.empty()) {
            // The page opened for the strip is as wide as it must be, half as high.
            EXPECT_EQ(t->Surface()->Width(), kAtlasPageSide);
            EXPECT_EQ(t->Surface()->Height(), kAtlasPageSide / 2);
        }
        keep.push_back(std::move(t));
    }
    auto target = device->CreateRenderTarget(16, 16, false);
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(target->OnAtlasPage());
    EXPECT_EQ(device->AtlasPages(), 1);
    // With the atlas off, textures created from then on get storage of their own.
    DeviceSetup off;
    off.textureAtlas = false;
    ASSERT_TRUE(device->Reset(off));
    auto own = device->CreateTexture(8, 8, TextureFormat::A8R8G8B8, 1);
    EXPECT_FALSE(own->OnAtlasPage());
    EXPECT_TRUE(keep[0]->OnAtlasPage());
}

// Textures of one page draw in one call, each quad's coordinates moved onto its
// cell; a texture of its own, a blend change or an unplaced texture split it.
TEST(RecordingDeviceAtlas, QuadsOfOnePageShareADrawCallWithCoordinatesOnTheirCells) {
    auto device = CreateRecordingDevice(DeviceSetup{});
    auto a = device->CreateTexture(10, 12, TextureFormat::A8R8G8B8, 1);
    auto b = device->CreateTexture(7, 5, TextureFormat::A8R8G8B8, 1);
    auto c = device->CreateTexture(64, 64, TextureFormat::A8R8G8B8, 1);
    auto big = device->CreateTexture(256, 256, TextureFormat::A8R8G8B8, 1);
    ASSERT_TRUE(a->OnAtlasPage() && b->OnAtlasPage() && c->OnAtlasPage());
    ASSERT_FALSE(big->OnAtlasPage());
    ASSERT_EQ(a->Surface(), b->Surface());
    ASSERT_EQ(a->Surface(), c->Surface());
    EXPECT_FALSE(Overlap(CellOf(*a), CellOf(*b)));
    EXPECT_FALSE(Overlap(CellOf(*a), CellOf(*c)));
    EXPECT_FALSE(Overlap(CellOf(*b), CellOf(*c)));
    const Texture* page = a->Surface();

    ASSERT_TRUE(device->BeginScene());
    Quad whole = TexturedQuad(0, 0, 0, 0, 1, 1);
    Quad part = TexturedQuad(0, 0, 0.5f, 0.25f, 1, 0.75f);
    for (const Texture* t : {a.get(), b.get(), c.get(), a.get()}) {
        device->SetTexture(t);
        device->DrawPrimitives(PrimitiveType::Quads, (t == b.get() ? part : whole).v, 1);
    }
    device->SetTexture(big.get()); // split 1
    device->DrawPrimitives(PrimitiveType::Quads, whole.v, 1);
    device->SetTexture(b.get()); // split 2
    device->DrawPrimitives(PrimitiveType::Quads, whole.v, 1);
    device->SetBlendMode(kBlendAlpha | kBlendColourAdd); // split 3
    device->SetTexture(a.get());
    device->DrawPrimitives(PrimitiveType::Quads, whole.v, 1);
    device->EndScene();

    auto batches = device->CallsOf(Kind::DrawBatch);
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_EQ(batches[0].texture, page);
    EXPECT_EQ(batches[0].count, 16);
    EXPECT_EQ(batches[1].texture, big.get());
    EXPECT_EQ(batches[1].vertices[2].tx, 1.0f); // a texture of its own keeps its coordinates
    EXPECT_EQ(batches[2].texture, page);
    EXPECT_EQ(batches[3].texture, page);
    EXPECT_EQ(device->LastFrameStats().drawCalls, 4u);
    // Texel (i, j) of a texture is texel (PageX + i, PageY + j) of the page.
    const float side = static_cast<float>(page->Width());
    auto expectOn = [&](const Vertex& v, const Texture& t, float u, float vv, const char* what) {
        EXPECT_FLOAT_EQ(v.tx * side, static_cast<float>(t.PageX()) + u * static_cast<float>(t.Width()))
            << what;
        EXPECT_FLOAT_EQ(v.ty * side, static_cast<float>(t.PageY()) + vv * static_cast<float>(t.Height()))
            << what;
    };
    const auto& v = batches[0].vertices;
    expectOn(v[0], *a, 0, 0, "a top left");
    expectOn(v[2], *a, 1, 1, "a bottom right");
    expectOn(v[4], *b, 0.5f, 0.25f, "b part top left");
    expectOn(v[6], *b, 1, 0.75f, "b part bottom right");
    expectOn(v[10], *c, 1, 1, "c bottom right");
    expectOn(batches[2].vertices[1], *b, 1, 0, "b top right");
    // What the engine was given is recorded as given.
    auto draws = device->CallsOf(Kind::DrawPrimitives);
    EXPECT_EQ(draws[0].vertices[2].tx, 1.0f);
}

// Each cell holds its texture with a border of the opposite edges, as a
// texture of its own wraps; writes reach only the cell.
TEST(RecordingDeviceAtlas, CellsHoldTheTextureBorderedByItsOppositeEdges) {
    auto device = CreateRecordingDevice(DeviceSetup{});
    auto a = device->CreateTexture(3, 2, TextureFormat::A8R8G8B8, 1);
    auto b = device->CreateTexture(2, 2, TextureFormat::A8R8G8B8, 1);
    const std::vector<uint32_t>& page = RecordingDevice::SurfacePixels(*a->Surface());
    const size_t side = static_cast<size_t>(a->Surface()->Width());
    ASSERT_EQ(page.size(), side * side);
    auto at = [&](const Texture& t, int i, int j) {
        return page[static_cast<size_t>(t.PageY() + j) * side + static_cast<size_t>(t.PageX() + i)];
    };
    // A new texture's cell is transparent black, whatever was there.
    for (int j = -1; j <= 2; ++j)
        for (int i = -1; i <= 3; ++i)
            EXPECT_EQ(at(*a, i, j), 0u);
    uint32_t* p = a->Lock(false, 0, 0, 0, 0);
    const uint32_t texels[6] = {1, 2, 3, 4, 5, 6}; // rows {1 2 3}, {4 5 6}
    std::copy(texels, texels + 6, p);
    a->Unlock();
    const uint32_t expected[4][5] = {{6, 4, 5, 6, 4}, {3, 1, 2, 3, 1}, {6, 4, 5, 6, 4}, {3, 1, 2, 3, 1}};
    for (int j = -1; j <= 2; ++j)
        for (int i = -1; i <= 3; ++i)
            EXPECT_EQ(at(*a, i, j), expected[j + 1][i + 1]) << i << "," << j;
    // A lock of one pixel updates it and the border that repeats it.
    a->Lock(false, 2, 1, 1, 1)[0] = 9;
    a->Unlock();
    EXPECT_EQ(at(*a, 2, 1), 9u);
    EXPECT_EQ(at(*a, -1, 1), 9u);
    EXPECT_EQ(at(*a, -1, -1), 9u);
    // The neighbour's cell is untouched; the texture's own pixels are as written.
    for (int j = -1; j <= 2; ++j)
        for (int i = -1; i <= 2; ++i)
            EXPECT_EQ(at(*b, i, j), 0u);
    EXPECT_EQ(a->Lock(true, 0, 0, 0, 0)[5], 9u);
    a->Unlock();
    // The page itself is no one's to lock.
    EXPECT_EQ(const_cast<Texture*>(a->Surface())->Lock(true, 0, 0, 0, 0), nullptr);
}

// Cells never overlap and stay on their page, through many sizes, releases
// and new textures; freed room is reused, pages that empty go (the last one
// stays for the next small texture).
TEST(RecordingDeviceAtlas, CellsArePackedWithoutOverlapAndFreedRoomIsReused) {
    auto device = CreateRecordingDevice(DeviceSetup{});
    std::vector<std::unique_ptr<Texture>> textures;
    uint32_t seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
    };
    auto check = [&](const char* when) {
        for (size_t i = 0; i < textures.size(); ++i) {
            Cell c = CellOf(*textures[i]);
            ASSERT_TRUE(textures[i]->OnAtlasPage()) << when;
            ASSERT_TRUE(c.x0 >= 0 && c.y0 >= 0 && c.x1 <= c.page->Width() && c.y1 <= c.page->Height())
                << when;
            for (size_t k = 0; k < i; ++k)
                ASSERT_FALSE(Overlap(c, CellOf(*textures[k]))) << when << ": " << i << " and " << k;
        }
    };
    for (int i = 0; i < 1500; ++i)
        textures.push_back(
            device->CreateTexture(1 + next(kAtlasMaxSide), 1 + next(32), TextureFormat::A8R8G8B8, 1));
    check("filled");
    int pages = device->AtlasPages();
    EXPECT_GE(pages, 2);
    for (size_t i = 0; i < textures.size(); i += 2)
        textures[i].reset();
    textures.erase(std::remove(textures.begin(), textures.end(), nullptr), textures.end());
    for (int i = 0; i < 700; ++i)
        textures.push_back(
            device->CreateTexture(1 + next(kAtlasMaxSide), 1 + next(32), TextureFormat::A8R8G8B8, 1));
    check("after releases");
    EXPECT_LE(device->AtlasPages(), pages + 1);

    textures.clear();
    EXPECT_EQ(device->AtlasPages(), 1);

    // 64 × 64 icons: whole pages fill (15 × 15 cells each), a hole is filled
    // before a page opens, and empty pages go.
    for (int i = 0; i < 225; ++i)
        textures.push_back(device->CreateTexture(64, 64, TextureFormat::A8R8G8B8, 1));
    EXPECT_EQ(device->AtlasPages(), 1);
    Cell hole = CellOf(*textures[100]);
    textures[100].reset();
    textures[100] = device->CreateTexture(64, 64, TextureFormat::A8R8G8B8, 1);
    Cell filled = CellOf(*textures[100]);
    EXPECT_EQ(device->AtlasPages(), 1);
    EXPECT_EQ(filled.page, hole.page);
    EXPECT_EQ(filled.x0, hole.x0);
    EXPECT_EQ(filled.y0, hole.y0);
    for (int i = 225; i < 600; ++i)
        textures.push_back(device->CreateTexture(64, 64, TextureFormat::A8R8G8B8, 1));
    EXPECT_EQ(device->AtlasPages(), 3);
    const Texture* last = textures.back()->Surface();
    for (auto& t : textures)
        if (t->Surface() == last)
            t.reset();
    EXPECT_EQ(device->AtlasPages(), 2);
    textures.clear();
    EXPECT_EQ(device->AtlasPages(), 1);
}

// A page opens small and doubles when full, up to the largest side, before a
// second page opens. Its cells keep their places and pixels; primitives queued
// before it grew are drawn with coordinates on the smaller page, later ones on
// the larger.
TEST(RecordingDeviceAtlas, APageGrowsBeforeAnotherOpensAndItsCellsKeepTheirPlaces) {
    auto device = CreateRecordingDevice(DeviceSetup{});
    auto a = device->CreateTexture(3, 2, TextureFormat::A8R8G8B8, 1);
    const Texture* page = a->Surface();
    ASSERT_EQ(page->Width(), kAtlasFirstPageSide);
    EXPECT_EQ(device->AtlasBytes(), static_cast<size_t>(kAtlasFirstPageSide) * kAtlasFirstPageSide * 4);
    uint32_t* p = a->Lock(false, 0, 0, 0, 0);
    const uint32_t texels[6] = {1, 2, 3, 4, 5, 6};
    std::copy(texels, texels + 6, p);
    a->Unlock();
    const int x = a->PageX(), y = a->PageY();

    ASSERT_TRUE(device->BeginScene());
    Quad whole = TexturedQuad(0, 0, 0, 0, 1, 1);
    device->SetTexture(a.get());
    device->DrawPrimitives(PrimitiveType::Quads, whole.v, 1);
    std::vector<std::unique_ptr<Texture>> icons;
    while (page->Width() == kAtlasFirstPageSide && icons.size() < 100)
        icons.push_back(device->CreateTexture(64, 64, TextureFormat::A8R8G8B8, 1));
    ASSERT_EQ(page->Width(), 2 * kAtlasFirstPageSide);
    EXPECT_EQ(page->Height(), 2 * kAtlasFirstPageSide);
    EXPECT_EQ(device->AtlasPages(), 1);
    EXPECT_EQ(device->AtlasBytes(), static_cast<size_t>(page->Width()) * page->Width() * 4);
    EXPECT_EQ(a->Surface(), page);
    EXPECT_EQ(a->PageX(), x);
    EXPECT_EQ(a->PageY(), y);
    // The queued quad went out before the page grew; the current texture
    // draws on the larger page from then on.
    device->DrawPrimitives(PrimitiveType::Quads, whole.v, 1);
    device->EndScene();
    auto batches = device->CallsOf(Kind::DrawBatch);
    ASSERT_EQ(batches.size(), 2u);
    const float small = static_cast<float>(kAtlasFirstPageSide), large = 2 * small;
    EXPECT_FLOAT_EQ(batches[0].vertices[2].tx * small, static_cast<float>(x + 3));
    EXPECT_FLOAT_EQ(batches[0].vertices[2].ty * small, static_cast<float>(y + 2));
    EXPECT_FLOAT_EQ(batches[1].vertices[2].tx * large, static_cast<float>(x + 3));
    EXPECT_FLOAT_EQ(batches[1].vertices[2].ty * large, static_cast<float>(y + 2));

    // The new storage holds every cell again, border included.
    const std::vector<uint32_t>& pixels = RecordingDevice::SurfacePixels(*page);
    const size_t side = static_cast<size_t>(page->Width());
    ASSERT_EQ(pixels.size(), side * side);
    const uint32_t expected[4][5] = {{6, 4, 5, 6, 4}, {3, 1, 2, 3, 1}, {6, 4, 5, 6, 4}, {3, 1, 2, 3, 1}};
    for (int j = -1; j <= 2; ++j)
        for (int i = -1; i <= 3; ++i)
            EXPECT_EQ(pixels[static_cast<size_t>(y + j) * side + static_cast<size_t>(x + i)],
                      expected[j + 1][i + 1])
                << i << "," << j;
    for (size_t i = 0; i + 1 < icons.size(); ++i)
        for (size_t k = i + 1; k < icons.size(); ++k)
            ASSERT_FALSE(Overlap(CellOf(*icons[i]), CellOf(*icons[k])));

    // A second page opens only once the first has the largest side.
    // Its last growth takes the width first (1,024 x 512: half the memory).
    bool wide = false;
    while (device->AtlasPages() == 1 && icons.size() < 1000) {
        icons.push_back(device->CreateTexture(64, 64, TextureFormat::A8R8G8B8, 1));
        wide = wide || (page->Width() == kAtlasPageSide && page->Height() == kAtlasPageSide / 2);
    }
    EXPECT_TRUE(wide);
    ASSERT_EQ(device->AtlasPages(), 2);
    EXPECT_EQ(page->Width(), kAtlasPageSide);
    EXPECT_EQ(icons.back()->Surface()->Width(), kAtlasFirstPageSide);
    EXPECT_EQ(device->AtlasBytes(), (static_cast<size_t>(kAtlasPageSide) * kAtlasPageSide +
                                     static_cast<size_t>(kAtlasFirstPageSide) * kAtlasFirstPageSide) *
                                        4);
    for (size_t i = 0; i + 1 < icons.size(); ++i)
        ASSERT_TRUE(CellOf(*icons[i]).page == page);
}

// A texture on a page is in the stream only once drawn: writing or releasing a
// neighbour leaves the draw call open, writing or releasing it ends it first.
TEST(RecordingDeviceAtlas, WritesAndReleasesFlushOnlyTexturesWaitingInTheStream) {
    auto device = CreateRecordingDevice(DeviceSetup{});
    auto a = device->CreateTexture(4, 4, TextureFormat::A8R8G8B8, 1);
    auto b = device->CreateTexture(4, 4, TextureFormat::A8R8G8B8, 1);
    auto c = device->CreateTexture(4, 4, TextureFormat::A8R8G8B8, 1);
    Quad q = TexturedQuad(0, 0, 0, 0, 1, 1);
    ASSERT_TRUE(device->BeginScene());
    device->SetTexture(a.get());
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
    b->Lock(false, 0, 0, 0, 0);
    b->Unlock();
    c.reset();
    auto d = device->CreateTexture(4, 4, TextureFormat::A8R8G8B8, 1); // c's cell, written on creation
    d->Lock(false, 0, 0, 0, 0);
    d->Unlock();
    EXPECT_TRUE(device->CallsOf(Kind::DrawBatch).empty());
    device->SetTexture(b.get());
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
    a->Lock(false, 0, 0, 0, 0);
    a->Unlock(); // a waits in the stream: drawn first, with its old pixels
    EXPECT_EQ(device->CallsOf(Kind::DrawBatch).size(), 1u);
    device->DrawPrimitives(PrimitiveType::Quads, q.v, 1);
    b.reset(); // the current texture, waiting: drawn first, and no texture is current
    EXPECT_EQ(device->CallsOf(Kind::DrawBatch).size(), 2u);
    EXPECT_EQ(device->GetTexture(), nullptr);
    device->EndScene();
    EXPECT_EQ(device->CallsOf(Kind::DrawBatch).size(), 2u);
}

// Coordinates past the cell's border (a tiled texture) would read the
// neighbours: the texture moves to storage of its own first and keeps its
// pixels; coordinates that overshoot by a rounding error do not move it.
TEST(RecordingDeviceAtlas, TilingCoordinatesMoveATextureOffItsPage) {
    auto device = CreateRecordingDevice(DeviceSetup{});
    auto a = device->CreateTexture(8, 8, TextureFormat::A8R8G8B8, 1);
    auto b = device->CreateTexture(8, 8, TextureFormat::A8R8G8B8, 1);
    a->Lock(false, 0, 0, 0, 0)[63] = 0xFF00FF00u;
    a->Unlock();
    ASSERT_TRUE(device->BeginScene());
    device->SetTexture(b.get());
    device->DrawPrimitives(PrimitiveType::Quads, TexturedQuad(0, 0, 0, 0, 1, 1).v, 1);
    device->SetTexture(a.get());
    device->DrawPrimitives(PrimitiveType::Quads, TexturedQuad(0, 0, -0.01f, 0, 1.01f, 1).v, 1);
    EXPECT_TRUE(a->OnAtlasPage());
    device->DrawPrimitives(PrimitiveType::Quads, TexturedQuad(0, 0, 0, 0, 2, 3).v, 1);
    EXPECT_FALSE(a->OnAtlasPage());
    EXPECT_EQ(a->Surface(), a.get());
    device->DrawPrimitives(PrimitiveType::Quads, TexturedQuad(0, 0, 0, 0, 1, 1).v, 1);
    device->EndScene();
    auto batches = device->CallsOf(Kind::DrawBatch);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].texture, b->Surface());
    EXPECT_EQ(batches[0].count, 8);
    EXPECT_EQ(batches[1].texture, a.get());
    EXPECT_EQ(batches[1].count, 8);
    EXPECT_EQ(batches[1].vertices[2].tx, 2.0f);
    EXPECT_EQ(batches[1].vertices[2].ty, 3.0f);
    EXPECT_EQ(a->Lock(true, 7, 7, 1, 1)[0], 0xFF00FF00u);
    a->Unlock();
}

TEST(RecordingDeviceAtlas, TexturesOnAPageOutliveTheirDevice) {
    auto device = CreateRecordingDevice(DeviceSetup{});
    auto t = device->CreateTexture(2, 1, TextureFormat::A8R8G8B8, 1);
    ASSERT_TRUE(t->OnAtlasPage());
    t->Lock(false, 0, 0, 0, 0)[1] = 0xFF123456u;
    t->Unlock();
    device.reset();
    EXPECT_FALSE(t->IsAlive());
    EXPECT_FALSE(t->OnAtlasPage());
    EXPECT_EQ(t->Surface(), t.get());
    EXPECT_EQ(t->Lock(false, 1, 0, 1, 1)[0], 0xFF123456u);
    t->Unlock();
}

TEST(GfxMatrix, RowVectorConventions) {
    // Translation then scaling: (1 + 2) × 3.
    float x = 1, y = 0, z = 0;
    (Matrix::Translation(2, 0, 0) * Matrix::Scaling(3, 1, 1)).TransformPoint(x, y, z);
    EXPECT_FLOAT_EQ(x, 9.0f);
    // A quarter turn takes x to y.
    x = 1, y = 0, z = 0;
    Matrix::RotationZ(3.14159265f / 2).TransformPoint(x, y, z);
    EXPECT_NEAR(x, 0.0f, 1e-6);
    EXPECT_NEAR(y, 1.0f, 1e-6);
    // The orthographic projection maps its box onto -1..1 and depth onto 0..1.
    Matrix ortho = Matrix::OrthoOffCenterLH(0, 200, 0, 100, 0, 1);
    x = 200, y = 0, z = 1;
    ortho.TransformPoint(x, y, z);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, -1.0f);
    EXPECT_FLOAT_EQ(z, 1.0f);
}

} // namespace

namespace {

// Large textures leave their pixels to the GPU after an upload; whatever is
// locked later reads what was written, and a texture locked again keeps its
// pixels from then on. Small ones, render targets and textures that outlive
// the device keep theirs.
TEST(RecordingDevice, LargeTexturesLeaveTheirPixelsToTheGpuAndGetThemBack) {
    auto device = CreateRecordingDevice(DeviceSetup{});
    auto large = device->CreateTexture(256, 256, TextureFormat::A8R8G8B8, 1);
    auto small = device->CreateTexture(128, 64, TextureFormat::A8R8G8B8, 1);
    auto target = device->CreateRenderTarget(256, 256, false);
    ASSERT_TRUE(large && small && target);
    for (Texture* t : {large.get(), small.get()}) {
        uint32_t* p = t->Lock(false, 0, 0, 0, 0);
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < t->Width() * t->Height(); ++i)
            p[i] = 0xFF000000u | static_cast<uint32_t>(i);
        t->Unlock();
    }
    EXPECT_FALSE(large->HoldsPixels());
    EXPECT_TRUE(small->HoldsPixels());
    target->Lock(false, 0, 0, 0, 0);
    target->Unlock();
    EXPECT_TRUE(target->HoldsPixels());

    // A read of one pixel brings the whole level back, as it was written.
    const uint32_t* p = large->Lock(true, 5, 3, 1, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 0xFF000000u | (3 * 256 + 5));
    large->Unlock();
    EXPECT_TRUE(large->HoldsPixels());
    // A rectangle written now reaches the GPU and the pixels stay.
    uint32_t* q = large->Lock(false, 10, 10, 2, 2);
    ASSERT_NE(q, nullptr);
    q[0] = 0x12345678u;
    large->Unlock();
    EXPECT_TRUE(large->HoldsPixels());

    // A second large texture outlives the device with its pixels.
    auto kept = device->CreateTexture(512, 128, TextureFormat::X8R8G8B8, 1);
    ASSERT_NE(kept, nullptr);
    uint32_t* k = kept->Lock(false, 0, 0, 0, 0);
    ASSERT_NE(k, nullptr);
    k[512 * 127 + 511] = 0x00ABCDEFu; // the fourth byte as given
    kept->Unlock();
    EXPECT_FALSE(kept->HoldsPixels());
    device.reset();
    EXPECT_FALSE(kept->IsAlive());
    const uint32_t* last = kept->Lock(true, 511, 127, 1, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(*last, 0x00ABCDEFu);
    kept->Unlock();
    const uint32_t* written = large->Lock(true, 10, 10, 1, 1);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(*written, 0x12345678u);
    large->Unlock();
}

} // namespace
