#include <gtest/gtest.h>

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
    device->SetBlendMode(kBlendDefault);                  // no change: no flush
    device->SetBlendMode(6);                              // change: the two quads go out
    device->DrawPrimitives(PrimitiveType::Quads, a.v, 1);
    Vertex line[2] = {V(0, 0), V(5, 5)};
    device->DrawPrimitives(PrimitiveType::Lines, line, 1); // other primitive kind: flush
    device->EndScene();
    device->Present();

    std::vector<Kind> expected = {
        Kind::Clear,        Kind::BeginScene, Kind::DrawPrimitives, Kind::DrawPrimitives, Kind::SetBlendMode,
        Kind::SetBlendMode, Kind::DrawBatch,  Kind::DrawPrimitives, Kind::DrawPrimitives, Kind::DrawBatch,
        Kind::EndScene,     Kind::DrawBatch,  Kind::Present};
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
    auto device = CreateRecordingDevice(DeviceSetup{64, 48, false, false, true});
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
