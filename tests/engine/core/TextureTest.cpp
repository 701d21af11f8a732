#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>

#include "DrawingFixture.h"
#include "PackageWriter.h"
#include "platform/Os.h"
#include "platform/Text.h"
#include "support/MissingPart.h"
#include "support/TempDir.h"
#include "tessel/core/ObjectRegistry.h"
#include "tessel/core/TQGraphics.h"

// Textures: the registry, loading, formats, pixel operations, script handles
// and the texture drawing operations.

namespace {

using platform::gfx::RecordedCall;
using platform::gfx::TextureFormat;
using Kind = RecordedCall::Kind;

// Looks the address up without reading through it, so it can be asked about a texture that has
// been destroyed.
bool Alive(ITexture* texture) {
    return tessel::ObjectRegistry::Contains(reinterpret_cast<uintptr_t>(texture), "Texture");
}

// A DDS file of one DXT5 level.
std::vector<uint8_t> Dxt5File(int width, int height) {
    // The four-byte signature and the 124-byte header take up the first 128 bytes, so the blocks
    // are appended right behind them. Fields not written below stay zero.
    std::vector<uint8_t> out(128, 0);
    // Offsets count from the start of the file, signature included. The value is copied in the
    // host's byte order, which has to be little-endian to match the format.
    auto put = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    std::memcpy(out.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1007);
    put(12, static_cast<uint32_t>(height));
    put(16, static_cast<uint32_t>(width));
    put(76, 32);
    put(80, 0x4);
    std::memcpy(out.data() + 84, "DXT5", 4);
    // A block covers 4 × 4 texels and a partly filled one still counts: 16 × 8 gives 4 * 2 = 8
    // blocks, or 128 bytes, and 12 × 8 gives 3 * 2 = 6.
    size_t blocks = static_cast<size_t>((width + 3) / 4) * ((height + 3) / 4);
    for (size_t i = 0; i < blocks; ++i) {
        // Opaque (alpha 255 everywhere), all texels the first colour: pure red.
        const uint8_t block[16] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
        out.insert(out.end(), block, block + 16);
    }
    return out;
}

class TextureTest : public DrawingFixture {};

TEST_F(TextureTest, TheRegistryKeepsOneTexturePerName) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    std::vector<uint8_t> png = Png(3, 2, Pattern(3, 2));
    unsigned size = static_cast<unsigned>(png.size());
    ITexture* first = engine->TextureLoadMemory(u"a.png", png.data(), size, false);
    ASSERT_NE(first, nullptr);
    // Loading a known name returns the texture already there. No reference is added, so a caller
    // who wants to keep it beyond the registry has to Grab it.
    EXPECT_EQ(engine->TextureLoadMemory(u"a.png", png.data(), size, false), first);
    EXPECT_EQ(engine->TextureFind(u"a.png"), first);
    EXPECT_EQ(engine->TextureFind(u"A.png"), nullptr); // names compare exactly
    EXPECT_EQ(first->GetReferenceCount(), 1);          // the registry's reference, none added
    EXPECT_TRUE(Alive(first));
    // A failed load must not leave its name behind, or later loads of that name would find an
    // entry without a picture.
    EXPECT_EQ(engine->TextureLoadMemory(u"junk", "not an image", 12, false), nullptr);
    EXPECT_EQ(engine->TextureFind(u"junk"), nullptr);
    EXPECT_EQ(engine->TextureLoadMemory(nullptr, png.data(), size, false), nullptr);

    // TextureFree while a script still holds the texture: the name goes, the
    // texture stays, and loading the name again makes a second texture.
    first->Grab();
    // Grab made the count 2; TextureFree removes the name and the registry's reference, which
    // leaves the one taken here.
    engine->TextureFree(u"a.png");
    EXPECT_EQ(engine->TextureFind(u"a.png"), nullptr);
    EXPECT_TRUE(Alive(first));
    EXPECT_EQ(first->GetSize()->width, 3.0f);
    ITexture* second = engine->TextureLoadMemory(u"a.png", png.data(), size, false);
    ASSERT_NE(second, nullptr);
    // The first texture is still alive, so the second cannot have been given its address and the
    // comparison is meaningful.
    EXPECT_NE(second, first);
    first->Drop();
    EXPECT_FALSE(Alive(first));

    // TextureRemove forgets the name only; a texture released to nothing leaves
    // the registry with it.
    engine->TextureRemove(u"a.png");
    // The registry's reference is not released by TextureRemove. It passes to the caller in
    // effect, which is why second needs a Drop below although it was never grabbed.
    EXPECT_EQ(engine->TextureFind(u"a.png"), nullptr);
    EXPECT_TRUE(Alive(second));
    ITexture* third = engine->TextureLoadMemory(u"b.png", png.data(), size, false);
    // This releases the registry's own reference, the only one. The name has to go in the same
    // step, or TextureFind would return a pointer to a destroyed texture.
    third->Drop();
    EXPECT_EQ(engine->TextureFind(u"b.png"), nullptr);
    second->Drop();

    // TextureAllFree takes the registry's references; holders keep theirs.
    ITexture* kept = engine->TextureLoadMemory(u"c.png", png.data(), size, false);
    ITexture* gone = engine->TextureLoadMemory(u"d.png", png.data(), size, false);
    kept->Grab();
    // kept goes from 2 references to 1 and lives on without a name; gone goes from 1 to 0 and is
    // destroyed.
    engine->TextureAllFree();
    EXPECT_EQ(engine->GetTextureCount(), 0u);
    EXPECT_FALSE(Alive(gone));
    EXPECT_TRUE(Alive(kept));
    kept->Drop();
}

TEST_F(TextureTest, LoadingLooksInThePackagesBeforeTheDisk) {
    testsupport::TempDir dir;
    platform::SetProgramDirectory(dir.Path());
    // The two pictures differ in width and colour, so the loaded size alone tells whether the
    // package or the disk supplied it.
    std::vector<uint8_t> red = Png(1, 1, {0xFFFF0000u}), green = Png(2, 1, {0xFF00FF00u, 0xFF00FF00u});
    CTQPackageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddData("Img\\a.png", std::string(red.begin(), red.end()), error));
    ASSERT_TRUE(writer.Write(dir.Path() + "img.tqp", error)) << error;
    dir.Write("Img/a.png", std::string(green.begin(), green.end()));
    // b.png is on the disk only, so finding it shows that the search goes on after the package has
    // no such entry.
    dir.Write("Img/b.png", std::string(green.begin(), green.end()));

    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->PacketOpen(u"img.tqp"));
    ITexture* a = engine->TextureLoad(u"Img\\a.png", false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetSize()->width, 1.0f); // the package's
    EXPECT_EQ(a->GetPixel(0, 0), 0xFFFF0000u);
    ITexture* b = engine->TextureLoad(u"img\\B.PNG", false); // the disk, any letter case
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetSize()->width, 2.0f);
    EXPECT_EQ(engine->TextureLoad(u"Img\\missing.png", false), nullptr);
    EXPECT_EQ(engine->TextureLoad(nullptr, false), nullptr);
    platform::SetProgramDirectory("");
}

TEST_F(TextureTest, FormatsAndSizes) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    // Created textures: exactly the size asked for, A8R8G8B8, named "Temp", not registered.
    ITexture* created = engine->TextureCreate(100, 60);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetTextureSize()->width, 100.0f);
    EXPECT_EQ(created->GetHandle()->Format(), TextureFormat::A8R8G8B8);
    EXPECT_EQ(engine->TextureFind(u"Temp"), nullptr);
    // A size with a zero side makes no texture.
    EXPECT_EQ(engine->TextureCreate(0, 5), nullptr);
    created->Drop();

    // Images: A8R8G8B8, rounded up to powers of two.
    std::vector<uint8_t> png = Png(5, 3, Pattern(5, 3));
    ITexture* image = engine->TextureLoadMemory(u"p", png.data(), static_cast<unsigned>(png.size()), true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetHandle()->Format(), TextureFormat::A8R8G8B8);
    EXPECT_EQ(image->GetTextureSize()->width, 8.0f);
    EXPECT_EQ(image->GetTextureSize()->height, 4.0f);
    // The last argument of the load asks for mip levels. They halve the rounded size down to one
    // texel: 8 × 4, 4 × 2, 2 × 1 and 1 × 1.
    EXPECT_EQ(image->GetHandle()->Levels(), 4); // the mip chain asked for

    // DDS: compressed blocks kept where the device draws them...
    std::vector<uint8_t> dds = Dxt5File(16, 8);
    ITexture* kept =
        engine->TextureLoadMemory(u"k.dds", dds.data(), static_cast<unsigned>(dds.size()), false);
    ASSERT_NE(kept, nullptr);
    // Both sides are powers of two, so nothing forces a decode. The price is that such a texture
    // has no pixels to hand out: Lock gives null and GetPixel 0.
    EXPECT_EQ(kept->GetHandle()->Format(), TextureFormat::Dxt5);
    EXPECT_EQ(kept->GetTextureSize()->width, 16.0f);
    EXPECT_EQ(kept->Lock(true, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(kept->GetPixel(0, 0), 0u);
    // ...and decoded to A8R8G8B8 where it cannot, or where the size needs rounding.
    std::vector<uint8_t> odd = Dxt5File(12, 8);
    ITexture* rounded =
        engine->TextureLoadMemory(u"o.dds", odd.data(), static_cast<unsigned>(odd.size()), false);
    ASSERT_NE(rounded, nullptr);
    EXPECT_EQ(rounded->GetHandle()->Format(), TextureFormat::A8R8G8B8);
    EXPECT_EQ(rounded->GetTextureSize()->width, 16.0f);
    EXPECT_EQ(rounded->GetSize()->width, 12.0f);
    // The last pixel of the 12 × 8 image; columns 12 to 15 of the texture are padding.
    EXPECT_EQ(rounded->GetPixel(11, 7), 0xFFFF0000u);
    platform::gfx::DeviceSetup setup = engine->GetDevice()->Setup();
    setup.compressedTextures = false;
    // With compression switched off, the same bytes that were kept as blocks above must now be
    // decoded on loading.
    ASSERT_TRUE(engine->GetDevice()->Reset(setup));
    ITexture* decoded =
        engine->TextureLoadMemory(u"d.dds", dds.data(), static_cast<unsigned>(dds.size()), false);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetHandle()->Format(), TextureFormat::A8R8G8B8);
    EXPECT_EQ(decoded->GetPixel(15, 7), 0xFFFF0000u);
    // A damaged DDS fails both ways.
    dds.resize(dds.size() - 1);
    EXPECT_EQ(engine->TextureLoadMemory(u"bad.dds", dds.data(), static_cast<unsigned>(dds.size()), false),
              nullptr);
}

TEST_F(TextureTest, PixelOperations) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    // The second row holds 4, 5 and 6, pixels with an alpha of 0, so the test also relies on the
    // loader keeping colours under full transparency.
    std::vector<uint8_t> png = Png(3, 2, {0xFF010203u, 0x80FFFFFFu, 0xFF010203u, 4, 5, 6});
    ITexture* t = engine->TextureLoadMemory(u"t", png.data(), static_cast<unsigned>(png.size()), false);
    ASSERT_NE(t, nullptr); // 3 × 2 in 4 × 2

    // GetPixel answers 0 outside the image, the padding included.
    EXPECT_EQ(t->GetPixel(2, 1), 6u);
    // Column 3 exists in the texture, which is 4 wide, but not in the image, which is 3 wide.
    EXPECT_EQ(t->GetPixel(3, 0), 0u); // at the width
    EXPECT_EQ(t->GetPixel(0, 2), 0u);
    EXPECT_EQ(t->GetPixel(-1, 0), 0u);

    // The colour key matches the low 24 bits, whatever the alpha.
    EXPECT_TRUE(t->SetColorKey(0x00010203u));
    // The key is given with alpha 0 and the pixel had alpha 0xFF; it matches all the same and is
    // set to 0 whole, alpha included.
    EXPECT_EQ(t->GetPixel(0, 0), 0u);
    EXPECT_EQ(t->GetPixel(2, 0), 0u);
    EXPECT_EQ(t->GetPixel(1, 0), 0x80FFFFFFu);

    // Rows from memory into the top-left corner; what does not fit is left out.
    ITexture* d = engine->TextureCreate(4, 3);
    const unsigned rows[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_FALSE(d->SetRows(5, 2, nullptr));
    // The source rows are 5 long and the texture 4 wide, so 5 and 10 are left out. The second row
    // still starts at the 6: reading steps by the source's width, not by the texture's.
    EXPECT_TRUE(d->SetRows(5, 2, rows));
    EXPECT_EQ(d->GetPixel(3, 0), 4u);
    EXPECT_EQ(d->GetPixel(0, 1), 6u);
    EXPECT_EQ(d->GetPixel(3, 1), 9u);

    // Blocks are copied as far as both textures reach.
    ITexture* e = engine->TextureCreate(4, 3);
    // The target has room for columns 2 and 3 and rows 1 and 2 only, so a 2 × 2 part of the 4 × 4
    // block arrives. Its last pixel, (3, 2), comes from (1, 1) of d, which is 7.
    EXPECT_TRUE(e->CopyRect(2, 1, d, 0, 0, 4, 4));
    EXPECT_EQ(e->GetPixel(2, 1), 1u);
    EXPECT_EQ(e->GetPixel(3, 2), 7u);
    EXPECT_EQ(e->GetPixel(1, 1), 0u);
    EXPECT_TRUE(e->CopyRect(-1, 0, d, 0, 0, 2, 1)); // starts left of the texture
    // The block's first pixel would land at column -1 and is dropped; the second, a 2, lands at
    // column 0.
    EXPECT_EQ(e->GetPixel(0, 0), 2u);
    EXPECT_TRUE(e->CopyFrom(0, 0, d));
    EXPECT_EQ(e->GetPixel(3, 1), 9u);
    EXPECT_FALSE(e->CopyFrom(0, 0, nullptr));
    EXPECT_FALSE(e->CopyFrom(0, 0, e)); // a texture cannot be locked twice

    // Scaled copies take the nearest pixel.
    ITexture* big = engine->TextureCreate(8, 6);
    EXPECT_TRUE(big->StretchRect(0, 0, 8, 2, d, 0, 0, 4, 1)); // row 0 of d, twice as wide
    // Each target column times 4 / 8 is rounded, halves upwards: column 1 gives 0.5, so source
    // column 1, the value 2. Column 7 gives 3.5, so source column 4, which d does not have, and
    // the pixel becomes 0.
    const unsigned expected[8] = {1, 2, 2, 3, 3, 4, 4, 0};    // rounding; the last reaches past the row
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(big->GetPixel(x, 0), expected[x]) << x;
    // Rows round the same way: row 1 times 1 / 2 gives row 1 of d. That lies below the one-row
    // source rectangle but inside the texture, so it is read.
    EXPECT_EQ(big->GetPixel(0, 1), 6u);
    EXPECT_TRUE(big->StretchFrom(4, 3, 2, 3, d, 0, 0)); // all of d, halved across
    EXPECT_EQ(big->GetPixel(4, 3), 1u);
    // Across, 4 source columns go into 2, so the second target column reads column 2 of d, the
    // value 3.
    EXPECT_EQ(big->GetPixel(5, 3), 3u);
    EXPECT_EQ(big->GetPixel(5, 4), 8u);
    EXPECT_TRUE(big->StretchRect(-4, 0, 8, 1, d, 0, 1, 4, 1)); // clipping does not shift the picture
    // Column 0 is the fifth of the eight target columns, since four lie left of the texture. It
    // reads source column 4 * 4 / 8 = 2 of row 1, which is 8.
    EXPECT_EQ(big->GetPixel(0, 0), 8u);
    EXPECT_FALSE(big->StretchRect(0, 0, 2, 2, nullptr, 0, 0, 1, 1));

    // Locks: a rectangle from its corner, rows one texture row apart.
    unsigned* p = d->Lock(false, 1, 1, 2, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 7u);
    // The lock above is still held, and a second one is refused rather than shared.
    EXPECT_EQ(d->Lock(true, 0, 0, 0, 0), nullptr);
    p[0] = 99;
    d->Unlock();
    EXPECT_EQ(d->GetPixel(1, 1), 99u);
    // Columns 3 and 4 are asked for and the texture ends at 3. Unlock has already been called, so
    // the refusal comes from the rectangle, which is not clipped as the copies are.
    EXPECT_EQ(d->Lock(true, 3, 0, 2, 1), nullptr);
    // These three came from TextureCreate and are the test's to release; t belongs to the
    // registry.
    for (ITexture* x : {d, e, big})
        x->Drop();
}

TEST_F(TextureTest, ScriptHandleCarriesTheTexturesFields) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    std::vector<uint8_t> png = Png(100, 60, Pattern(100, 60));
    ITexture* t =
        engine->TextureLoadMemory(u"图\\bg.png", png.data(), static_cast<unsigned>(png.size()), false);
    ASSERT_NE(t, nullptr);
    // The Name check further down shows that the null left the name as it was.
    t->SetName(nullptr); // ignored
    EXPECT_FALSE(t->ToScriptHandler(nullptr));
    lua_State* L = luaL_newstate();
    ASSERT_TRUE(t->ToScriptHandler(L));
    ASSERT_TRUE(lua_istable(L, -1));
    // Both helpers expect the handle's table on top of the stack and pop what they push, so they
    // can be called one after another. The text is copied before the pop, after which Lua may
    // collect the string, and a field that is not text reads as empty instead of handing a null to
    // std::string.
    auto field = [&](const char* name) {
        lua_getfield(L, -1, name);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    };
    auto number = [&](const char* name) {
        lua_getfield(L, -1, name);
        double n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return n;
    };
    // Lua carries the address as a double, so it goes back through HandleFromNumber, which gives 0
    // for a number that cannot be an address.
    uintptr_t pointer = tessel::ObjectRegistry::HandleFromNumber(number("Pointer"));
    EXPECT_EQ(pointer, reinterpret_cast<uintptr_t>(t));
    EXPECT_EQ(tessel::ObjectRegistry::Find<ITexture>(pointer, "Texture"), t);
    EXPECT_EQ(static_cast<uintptr_t>(number("Htexture")), reinterpret_cast<uintptr_t>(t->GetHandle()));
    EXPECT_EQ(field("Name"), platform::WideToAnsi(u"图\\bg.png"));
    // Size is the image's and OriginalSize the texture's after rounding up, each written with six
    // decimals.
    EXPECT_EQ(field("Size"), "100.000000,60.000000");
    EXPECT_EQ(field("OriginalSize"), "128.000000,64.000000");
    lua_close(L);
    // Once destroyed, the handle reads as nothing.
    engine->TextureFree(u"图\\bg.png");
    // The number a script kept outlives the texture. Looking it up by address and type turns it
    // into null instead of a pointer to freed memory.
    EXPECT_EQ(tessel::ObjectRegistry::Find<ITexture>(pointer, "Texture"), nullptr);
}

// The quads the texture drawing operations make: corners and texture
// coordinates (against the texture size) for a 100 × 60 image in 128 × 64.
TEST_F(TextureTest, DrawingOperationsMakeTheirQuads) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    std::vector<uint8_t> png = Png(100, 60, Pattern(100, 60));
    ITexture* t = engine->TextureLoadMemory(u"q", png.data(), static_cast<unsigned>(png.size()), false);
    ASSERT_NE(t, nullptr);
    const float u = 100.0f / 128.0f, v = 60.0f / 64.0f;
    const float halfPi = 1.5707963f;
    struct Case {
        const char* what;
        std::function<bool()> draw;
        float corners[8];
        float uv[4]; // u0, v0, u1, v1
    };
    // In the turned RenderClip the 40 × 30 target size plays no part: the 32 × 16 source is
    // turned, so its far corner (32, 16) goes to (-16, 32), which from (5, 6) is (-11, 38).
    // RenderRotate centres the image on (50, 30), so half a turn swaps opposite corners and the
    // first lands at (100, 60). RenderClip and Render4V take the source as a corner and a size,
    // hence u1 = (16 + 32) / 128 and v1 = (20 + 40) / 64.
    const Case cases[] = {
        {"Render",
         [&] { return engine->TextureRender(t, 10, 20, 0.5f, 0xFF0000FFu); },
         {10, 20, 110, 20, 110, 80, 10, 80},
         {0, 0, u, v}},
        {"RenderEx, vscale 0 takes hscale",
         [&] { return engine->TextureRenderEx(t, 10, 20, 0, 2, 0, 0.5f, 1); },
         {10, 20, 210, 20, 210, 140, 10, 140},
         {0, 0, u, v}},
        {"RenderEx, turned a quarter about its corner",
         [&] { return engine->TextureRenderEx(t, 10, 20, halfPi, 1, 0.5f, 0.5f, 1); },
         {10, 20, 10, 120, -20, 120, -20, 20},
         {0, 0, u, v}},
        {"RenderClip",
         [&] { return engine->TextureRenderClip(t, 5, 6, 40, 30, 16, 8, 32, 16, 0, 0.5f, 1); },
         {5, 6, 45, 6, 45, 36, 5, 36},
         {16 / 128.0f, 8 / 64.0f, 48 / 128.0f, 24 / 64.0f}},
        {"RenderClip, turned: the source's size about (x, y)",
         [&] { return engine->TextureRenderClip(t, 5, 6, 40, 30, 16, 8, 32, 16, halfPi, 0.5f, 1); },
         {5, 6, 5, 38, -11, 38, -11, 6},
         {16 / 128.0f, 8 / 64.0f, 48 / 128.0f, 24 / 64.0f}},
        {"RenderRotate, degrees about (x + px, y + py)",
         [&] { return engine->TextureRenderRotate(t, 50, 30, 0, 0, 180, 1, 0, 0.5f, 1); },
         {100, 60, 0, 60, 0, 0, 100, 0},
         {0, 0, u, v}},
        {"RenderStretch",
         [&] { return engine->TextureRenderStretch(t, 1, 2, 3, 4, 0.5f, 1); },
         {1, 2, 3, 2, 3, 4, 1, 4},
         {0, 0, u, v}},
        {"Render4V",
         [&] { return engine->TextureRender4V(t, 0, 0, 9, 1, 8, 7, 1, 9, 10, 20, 30, 40, 0.5f, 1); },
         {0, 0, 9, 1, 8, 7, 1, 9},
         {10 / 128.0f, 20 / 64.0f, 40 / 128.0f, 60 / 64.0f}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->BeginScene(nullptr));
        Recorder().ClearCalls();
        EXPECT_TRUE(c.draw()) << c.what;
        engine->EndScene();
        auto draws = Calls(Kind::DrawPrimitives);
        ASSERT_EQ(draws.size(), 1u) << c.what;
        const auto& q = draws[0].vertices;
        ASSERT_EQ(q.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q[i].x, c.corners[2 * i], 1e-3) << c.what << " corner " << i;
            EXPECT_NEAR(q[i].y, c.corners[2 * i + 1], 1e-3) << c.what << " corner " << i;
            EXPECT_EQ(q[i].z, 0.5f);
        }
        // Spreads the two edges in each direction over four vertices, in the same order as the
        // corners, clockwise from the top left.
        const float us[4] = {c.uv[0], c.uv[2], c.uv[2], c.uv[0]},
                    vs[4] = {c.uv[1], c.uv[1], c.uv[3], c.uv[3]};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(q[i].tx, us[i]) << c.what << " vertex " << i;
            EXPECT_FLOAT_EQ(q[i].ty, vs[i]) << c.what << " vertex " << i;
        }
    }
    // Colour on every vertex, blend 6, the texture selected.
    ASSERT_TRUE(engine->BeginScene(nullptr));
    Recorder().ClearCalls();
    engine->TextureRender(t, 0, 0, 0, 0x80FF00FFu);
    engine->EndScene();
    auto batches = Calls(Kind::DrawBatch);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].texture, t->GetHandle()->Surface());
    EXPECT_EQ(batches[0].value, BLEND_DEFAULT);
    // The last vertex is checked because a colour set on the first one alone would pass a look at
    // vertex 0.
    EXPECT_EQ(batches[0].vertices[3].col, 0x80FF00FFu);
    // A missing texture draws nothing and answers false.
    ASSERT_TRUE(engine->BeginScene(nullptr));
    Recorder().ClearCalls();
    EXPECT_FALSE(engine->TextureRender(nullptr, 0, 0, 0, 1));
    EXPECT_FALSE(engine->TextureRenderEx(nullptr, 0, 0, 0, 1, 1, 0, 1));
    EXPECT_FALSE(engine->TextureRenderClip(nullptr, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_FALSE(engine->TextureRenderRotate(nullptr, 0, 0, 0, 0, 0, 1, 1, 0, 1));
    EXPECT_FALSE(engine->TextureRenderStretch(nullptr, 0, 0, 1, 1, 0, 1));
    EXPECT_FALSE(engine->TextureRender4V(nullptr, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1));
    engine->EndScene();
    EXPECT_TRUE(Calls(Kind::DrawPrimitives).empty());
}

// Glyph-sized textures made, filled, keyed, copied and drawn as a page of text
// is: one draw call, and each shows exactly its own pixels, after releases and
// new textures in the freed room too.
TEST_F(TextureTest, SmallTexturesDrawTogetherEachWithItsOwnPixels) {
    CTQEngineImpl* engine = MakeEngine(false);
    if (engine == nullptr)
        SKIP_WITHOUT("gl", "an OpenGL 3.3 core context");
    constexpr int kCount = 30;
    std::vector<ITexture*> glyphs;
    std::vector<std::vector<uint32_t>> pixels;
    auto make = [&](int i) {
        int w = 3 + i % 9, h = 5 + (i * 7) % 8;
        ITexture* t = engine->TextureCreate(w, h);
        std::vector<uint32_t> p(static_cast<size_t>(w) * h);
        for (size_t k = 0; k < p.size(); ++k)
            p[k] =
                0xFF000000u | static_cast<uint32_t>(i * 8) << 16 | static_cast<uint32_t>(k * 5) << 8 | 0x33u;
        p[0] = 0xFF123456u; // the key colour, keyed out below
        EXPECT_TRUE(t->SetRows(w, h, p.data()));
        EXPECT_TRUE(t->SetColorKey(0x123456u));
        p[0] = 0;
        return std::make_pair(t, p);
    };
    for (int i = 0; i < kCount; ++i) {
        auto [t, p] = make(i);
        glyphs.push_back(t);
        pixels.push_back(p);
    }
    // A copy from one glyph into another reads and writes the textures' own pixels.
    EXPECT_TRUE(glyphs[1]->CopyRect(0, 0, glyphs[2], 1, 1, 2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            pixels[1][static_cast<size_t>(y) * 4 + x] = pixels[2][static_cast<size_t>(y + 1) * 5 + x + 1];
    auto drawAndCheck = [&](const char* when) {
        engine->Clear(0xFF000000u);
        ASSERT_TRUE(engine->BeginScene(nullptr));
        for (int i = 0; i < kCount; ++i)
            engine->TextureRender(glyphs[i], static_cast<float>(i % 10 * 15), static_cast<float>(i / 10 * 15),
                                  0, 0xFFFFFFFFu);
        engine->EndScene();
        EXPECT_EQ(engine->GetFrameStats().drawCalls, 1u) << when;
        std::vector<uint32_t> back = ReadBack();
        for (int i = 0; i < kCount; ++i) {
            int w = static_cast<int>(glyphs[i]->GetSize()->width),
                h = static_cast<int>(glyphs[i]->GetSize()->height);
            for (int y = -1; y <= h; ++y)
                for (int x = -1; x <= w; ++x) {
                    int px = i % 10 * 15 + x, py = i / 10 * 15 + y;
                    if (px < 0 || py < 0)
                        continue;
                    bool inside = x >= 0 && y >= 0 && x < w && y < h;
                    uint32_t expected = inside ? pixels[i][static_cast<size_t>(y) * w + x] : 0u;
                    ASSERT_EQ(At(back, px, py), expected | 0xFF000000u)
                        << when << ": glyph " << i << " at " << x << "," << y;
                    if (inside) {
                        ASSERT_EQ(glyphs[i]->GetPixel(x, y), expected);
                    }
                }
        }
    };
    drawAndCheck("first");
    for (int i = 0; i < kCount; i += 3) {
        glyphs[i]->Drop();
        auto [t, p] = make(i + 100);
        glyphs[i] = t;
        pixels[i] = p;
    }
    drawAndCheck("after releases");
    for (ITexture* t : glyphs)
        t->Drop();
}

// A texture destroyed while its quad waits in the engine's batch: the quad is
// drawn first, with the texture it was given.
TEST_F(TextureTest, DestroyingATextureDrawsItsQueuedQuadFirst) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ITexture* t = engine->TextureCreate(2, 2);
    const platform::gfx::Texture* surface = t->GetHandle()->Surface();
    ASSERT_TRUE(engine->BeginScene(nullptr));
    Recorder().ClearCalls();
    engine->TextureRender(t, 0, 0, 0, 0xFFFFFFFFu);
    t->Drop();
    engine->RenderFillRect(0, 0, 1, 1, 0xFFFFFFFFu, 0);
    engine->EndScene();
    auto batches = Calls(Kind::DrawBatch);
    // The quad went out before its texture was given back; the fill follows
    // in a call of its own (drawn from the page's white texel, where the
    // page stayed).
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].texture, surface);
    EXPECT_EQ(batches[0].count, 4);
    EXPECT_TRUE(batches[1].texture == nullptr || batches[1].texture == surface);
}

} // namespace
