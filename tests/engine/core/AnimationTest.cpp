#include <gif_lib.h>
#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <string>

#include "DrawingFixture.h"
#include "platform/Gif.h"
#include "platform/Os.h"
#include "platform/Text.h"
#include "tessel/core/IAnimation.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ObjectRegistry.h"

// Animations: sheets, one texture per frame, description scripts, GIF files,
// the registry and the "TQAnim" table; and the GIF decoder under them.

namespace {

// ---- GIF files made here with giflib's encoder ----

struct GifFrame {
    int left, top, width, height;
    // One of giflib's disposal modes: what becomes of this frame's area before the next frame is
    // drawn.
    int disposal;
    // giflib writes the transparency flag for any value but -1, its NO_TRANSPARENT_COLOR, so index
    // 0 can be transparent too.
    int transparent; // colour index, or -1
    // In hundredths of a second, the unit of the GIF format: 5 is 50 ms.
    int delay;
    // One palette index per pixel, row after row. MakeGif reads width × height of them without a
    // check, so a shorter list would be read past its end.
    std::vector<uint8_t> indices;
};

// giflib's output callback. UserData is the vector handed to EGifOpen, and the returned count must
// equal the length asked for, or giflib takes the write as failed.
int WriteToVector(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// A GIF89a of the given screen and frames over a palette of four colours:
// 0 black, 1 red, 2 green, 3 blue.
std::vector<uint8_t> MakeGif(int width, int height, const std::vector<GifFrame>& frames) {
    std::vector<uint8_t> bytes;
    int error = 0;
    // giflib keeps the address of the vector and writes through it until the file is closed, so
    // the vector must stay in place for that long.
    GifFileType* gif = EGifOpen(&bytes, &WriteToVector, &error);
    EXPECT_NE(gif, nullptr);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // The colour count of a giflib map must be a power of two. The screen descriptor takes its own
    // copy, so this map remains ours to free.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Graphics control blocks belong to GIF89a. The version has to be chosen before the screen
    // descriptor, since that call writes the signature.
    EGifSetGifVersion(gif, true);
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 2, 0, map), GIF_OK);
    for (const GifFrame& f : frames) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = f.disposal;
        gcb.UserInputFlag = false;
        gcb.DelayTime = f.delay;
        gcb.TransparentColor = f.transparent;
        GifByteType ext[4];
        size_t n = EGifGCBToExtension(&gcb, ext);
        // A graphics control block applies to the image that follows it, so it goes out before the
        // image descriptor.
        EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext), GIF_OK);
        // No local palette, so the indices refer to the global one; not interlaced, so the rows
        // follow from top to bottom.
        EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr), GIF_OK);
        // EGifPutLine takes a pointer it may write through, hence a copy of the const frame's
        // indices.
        std::vector<uint8_t> line(f.indices);
        for (int y = 0; y < f.height; ++y)
            EXPECT_EQ(EGifPutLine(gif, line.data() + static_cast<size_t>(y) * f.width, f.width), GIF_OK);
    }
    // Closing writes the trailer byte and releases the encoder; the bytes are a complete file only
    // from here on.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

// A frame of one colour. By default it has no transparent index, no stated disposal and a delay of
// 50 ms.
GifFrame Solid(int left, int top, int w, int h, uint8_t index, int disposal = DISPOSAL_UNSPECIFIED,
               int transparent = NO_TRANSPARENT_COLOR, int delay = 5) {
    return GifFrame{left,     top,         w,     h,
                    disposal, transparent, delay, std::vector<uint8_t>(static_cast<size_t>(w) * h, index)};
}

// Pixels are 0xAARRGGBB. Opaque black is therefore not 0, which stands for a cleared, fully
// transparent pixel.
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

TEST(GifDecoderTest, FramesAreComposedAtScreenSize) {
    // Frame 0 fills the 4 × 4 screen red; frame 1 draws a green 2 × 2 at (1, 1)
    // and is restored to the background; frame 2 draws blue at (0, 0) with index
    // 1 transparent and is restored to what was before; frame 3 draws one black
    // pixel at (3, 3).
    GifFrame transparentFrame = Solid(0, 0, 2, 1, 3, DISPOSE_PREVIOUS, 1);
    // The left pixel is blue; the right one carries the transparent index, so it must leave the
    // canvas as it was.
    transparentFrame.indices = {3, 1};
    std::vector<GifFrame> frames = {Solid(0, 0, 4, 4, 1, DISPOSE_DO_NOT),
                                    Solid(1, 1, 2, 2, 2, DISPOSE_BACKGROUND), transparentFrame,
                                    Solid(3, 3, 1, 1, 0, DISPOSAL_UNSPECIFIED, -1, 7)};
    std::vector<uint8_t> file = MakeGif(4, 4, frames);
    platform::image::GifAnimation gif;
    ASSERT_TRUE(platform::image::DecodeGif(file.data(), file.size(), gif));
    // Each decoded frame is the whole 4 × 4 canvas after its drawing, not just the rectangle
    // stored in the file.
    ASSERT_EQ(gif.frames.size(), 4u);
    EXPECT_EQ(gif.width, 4);
    EXPECT_EQ(gif.height, 4);
    // The delays stay in the file's hundredths of a second.
    EXPECT_EQ(gif.delays, (std::vector<int>{5, 5, 5, 7}));
    auto at = [&](int frame, int x, int y) { return gif.frames[static_cast<size_t>(frame)][y * 4 + x]; };
    EXPECT_EQ(at(0, 2, 2), kRed);
    EXPECT_EQ(at(1, 1, 1), kGreen);
    EXPECT_EQ(at(1, 0, 0), kRed);
    EXPECT_EQ(at(2, 1, 1), 0u);    // restored to the background
    EXPECT_EQ(at(2, 0, 0), kBlue); // drawn
    EXPECT_EQ(at(2, 1, 0), kRed);  // transparent: what was under it shows
    EXPECT_EQ(at(3, 0, 0), kRed);  // frame 2 undone
    EXPECT_EQ(at(3, 1, 1), 0u);
    // Opaque black from palette index 0, told apart from the cleared 0 at (1, 1) by its alpha.
    EXPECT_EQ(at(3, 3, 3), kBlack);
}

// The same result object is used again after a success, so a failed decode also has to empty what
// the earlier one left.
TEST(GifDecoderTest, TruncatedAndLyingFilesFailCleanly) {
    std::vector<uint8_t> file = MakeGif(8, 8, {Solid(0, 0, 8, 8, 1), Solid(2, 2, 4, 4, 2)});
    platform::image::GifAnimation gif;
    ASSERT_TRUE(platform::image::DecodeGif(file.data(), file.size(), gif));
    // Every shorter prefix is refused (the trailer byte alone may go missing).
    for (size_t n = 0; n + 1 < file.size(); ++n) {
        EXPECT_FALSE(platform::image::DecodeGif(file.data(), n, gif)) << n;
        EXPECT_TRUE(gif.frames.empty());
    }
    // A screen far larger than the decoders accept, and an image that claims
    // more rows than its data holds.
    std::vector<uint8_t> huge = file;
    // Bytes 6 to 9 hold the screen's width and height, low byte first: both become 65535.
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
    EXPECT_FALSE(platform::image::DecodeGif(huge.data(), huge.size(), gif));
    std::vector<uint8_t> tall = MakeGif(8, 8, {Solid(0, 0, 8, 8, 1)});
    size_t descriptor = 0;
    // The signature and screen descriptor take 13 bytes. The palette holds only 0 and 255 and the
    // control block no 0x2C, so the first 0x2C found is the separator that opens the image
    // descriptor.
    for (size_t i = 13; i < tall.size(); ++i)
        if (tall[i] == 0x2C) {
            descriptor = i;
            break;
        }
    ASSERT_NE(descriptor, 0u);
    tall[descriptor + 7] = 0x20; // height 8 → 8200
    EXPECT_FALSE(platform::image::DecodeGif(tall.data(), tall.size(), gif));
    // A screen of millions of pixels that a few dozen bytes cannot describe is
    // refused before its canvas exists; a whole screen of one colour, which
    // compresses well, still decodes.
    std::vector<uint8_t> vast = MakeGif(4096, 2048, {Solid(0, 0, 1, 1, 1)});
    // 4096 × 2048 is 8,388,608 pixels, while the file stores an image of a single one.
    EXPECT_FALSE(platform::image::DecodeGif(vast.data(), vast.size(), gif));
    std::vector<uint8_t> plain = MakeGif(600, 600, {Solid(0, 0, 600, 600, 1)});
    // The file size is printed on failure because the refusal above turns on how few bytes stand
    // for how many pixels.
    ASSERT_TRUE(platform::image::DecodeGif(plain.data(), plain.size(), gif)) << plain.size();
    // Index 359,999, the last of the 360,000 pixels: the image was filled to its end.
    EXPECT_EQ(gif.frames[0][599 * 600 + 599], kRed);
    // No frame at all, and not a GIF.
    std::vector<uint8_t> empty = MakeGif(8, 8, {});
    EXPECT_FALSE(platform::image::DecodeGif(empty.data(), empty.size(), gif));
    // The signature is right, so the refusal has to come from what follows it.
    EXPECT_FALSE(platform::image::DecodeGif("GIF89a nonsense", 15, gif));
    EXPECT_FALSE(platform::image::DecodeGif(nullptr, 100, gif));
}

// Adds named images and temporary files to the drawing fixture.
class AnimationTest : public DrawingFixture {
protected:
    // gtest runs this even when an ASSERT ended the test early, so the files do not stay behind
    // for the next run.
    void TearDown() override {
        for (const std::string& path : m_files)
            std::remove(path.c_str());
        DrawingFixture::TearDown();
    }

    // A file in the program directory, named relative to it.
    std::u16string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = platform::ProgramDirectory() + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // The full path is kept for the removal, while the caller gets the relative name that the
        // engine is to resolve.
        m_files.push_back(path);
        return platform::AnsiToWide(name);
    }

    // Registers a patterned PNG under the name. The ASSERT leaves only this helper, so after a
    // failure the calling test still runs on.
    void LoadImage(CTQEngineImpl* engine, const char16_t* name, int w, int h) {
        std::vector<uint8_t> png = Png(w, h, Pattern(w, h));
        ASSERT_NE(engine->TextureLoadMemory(name, png.data(), static_cast<unsigned>(png.size()), false),
                  nullptr);
    }

    std::vector<std::string> m_files;
};

TEST_F(AnimationTest, SheetsAreCutRowByRow) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    LoadImage(engine, u"sheet.png", 256, 128);
    // 256 / 4 by 128 / 2 gives frames of 64 × 64.
    IAnimation* a = engine->AnimationCreate(u"walk", 1, u"sheet.png", 4, 2, 120, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetFrameCount(), 8);
    EXPECT_EQ(a->GetCols(), 4);
    EXPECT_EQ(a->GetRows(), 2);
    EXPECT_EQ(a->GetFrameSize().width, 64.0f);
    EXPECT_EQ(a->GetFrameSize().height, 64.0f);
    EXPECT_FALSE(a->IsImagePerFrame());
    // Frame 5 of four columns is column 5 % 4 = 1 and row 5 / 4 = 1, so its corner is (64, 64).
    const CTQRect& five = a->GetFrame(5)->GetClipRect();
    EXPECT_EQ(five.x1, 64.0f);
    EXPECT_EQ(five.y1, 64.0f);
    EXPECT_EQ(five.GetWidth(), 64.0f);
    // Valid indices run from 0 to 7; outside them there is no frame, rather than the nearest one.
    EXPECT_EQ(a->GetFrame(8), nullptr);
    EXPECT_EQ(a->GetFrame(-1), nullptr);
    TQAnimSequence loop;
    // AnimationCreate makes the sequence "loop" by itself: all frames, at the speed given.
    ASSERT_TRUE(a->GetSequence(u"loop", &loop));
    EXPECT_EQ(loop.startFrame, 0);
    EXPECT_EQ(loop.frameCount, 8);
    EXPECT_EQ(loop.direction, ANIM_DIR_RIGHT);
    EXPECT_EQ(loop.mode, ANIM_MODE_LOOP);
    EXPECT_EQ(loop.speed, 120);
    EXPECT_EQ(loop.customFrames, nullptr);
    EXPECT_FALSE(a->GetSequence(u"run", &loop));
    EXPECT_FALSE(a->GetSequence(nullptr, &loop));
    // A sheet frame's texture is not replaced one at a time.
    EXPECT_FALSE(a->SetTexture(0, engine->TextureFind(u"sheet.png")));

    IAnimation* once = engine->AnimationCreate(u"once", 0, u"sheet.png", 2, 1, 50, false);
    ASSERT_TRUE(once->GetSequence(u"loop", &loop));
    // The last argument picks the mode of "loop": true repeats, false stops at the end.
    EXPECT_EQ(loop.mode, ANIM_MODE_STOP);
    EXPECT_EQ(once->GetFrame(1)->GetClipRect().x1, 128.0f);
    // No layout: nothing is made.
    EXPECT_EQ(engine->AnimationCreate(u"bad", 0, u"sheet.png", 0, 2, 50, false), nullptr);
    // A missing sheet leaves frames without texture.
    IAnimation* blank = engine->AnimationCreate(u"blank", 0, u"none.png", 2, 2, 50, false);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->GetFrameCount(), 4);
    // The layout alone decides the frame count, so callers have to expect frames without a
    // texture.
    EXPECT_EQ(blank->GetFrame(3)->GetTexture(), nullptr);
}

TEST_F(AnimationTest, OneTexturePerFrameAndTheRegistry) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    LoadImage(engine, u"a.png", 10, 10);
    LoadImage(engine, u"b.png", 20, 12);
    // The names are passed in slots of 255 characters, starting at 0, 255 and 510. The zero fill
    // ends each name inside its slot.
    std::u16string slots(3 * 255, u'\0');
    slots.replace(0, 5, u"a.png");
    slots.replace(255, 5, u"b.png");
    slots.replace(510, 5, u"x.png");
    // With one texture per frame the count comes from the second argument, and columns and rows
    // may be 0.
    IAnimation* a = engine->AnimationCreate(u"frames", 3, slots.data(), 0, 0, 40, true);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsImagePerFrame());
    EXPECT_EQ(a->GetFrameCount(), 3);
    // The clip follows the frame's own image, 20 pixels wide here against 10 for frame 0.
    EXPECT_EQ(a->GetFrame(1)->GetClipRect().GetWidth(), 20.0f);
    // x.png was never loaded: its frame is still made, and SetTexture can fill it later.
    EXPECT_EQ(a->GetFrame(2)->GetTexture(), nullptr);
    EXPECT_TRUE(a->SetTexture(2, engine->TextureFind(u"a.png")));
    EXPECT_EQ(a->GetFrame(2)->GetTexture(), engine->TextureFind(u"a.png"));
    EXPECT_FALSE(a->SetTexture(3, engine->TextureFind(u"a.png")));
    EXPECT_EQ(engine->AnimationFind(u"frames"), a);

    // A later animation of the same name takes the registry's place; the
    // earlier one, held by nobody else, goes.
    IAnimation* b = engine->AnimationCreate(u"frames", 2, slots.data(), 0, 0, 40, true);
    EXPECT_EQ(engine->AnimationFind(u"frames"), b);
    // Alive only looks the address up, so it may be asked about an object that has been destroyed.
    EXPECT_FALSE(Alive(a, "Animation"));
    ISprite* frame = b->GetFrame(0);
    // A second reference besides the registry's. AnimationAllFree gives up only the registry's
    // own, so the animation lives until the Drop below.
    b->Grab();
    engine->AnimationAllFree();
    EXPECT_EQ(engine->AnimationFind(u"frames"), nullptr);
    EXPECT_TRUE(Alive(b, "Animation"));
    b->Drop();
    EXPECT_FALSE(Alive(b, "Animation"));
    EXPECT_FALSE(Alive(frame, "Sprite")); // frames go with their animation
    // The frames of both animations used this texture; a count of 1 shows that their references
    // were given back.
    EXPECT_EQ(engine->TextureFind(u"a.png")->GetReferenceCount(), 1);
}

TEST_F(AnimationTest, DescriptionScripts) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    LoadImage(engine, u"sheet.png", 256, 128);
    LoadImage(engine, u"a.png", 10, 10);
    // ANIM_MODE, ANIM_DIR and the rest are plain numbers here; the checks below pair 10 with
    // ping-pong and direction 5 with a custom frame list.
    const std::string sheet = R"(
        SPRITE_ANIM = {
            ANIM_IMAGETYPE = 0, ANIM_COLS = 4, ANIM_ROWS = 2, ANIM_TEXTURE = "sheet.png",
            ANIM_LIST = {
                { ANIM_NAME = "run", ANIM_MODE = 10, ANIM_DIR = 5, ANIM_SPEED = 80,
                  ANIM_STARTFRAME = 2, ANIM_FRAMECOUNT = 3, ANIM_CUSTOMFRAME = "7,6,5,4,3" },
                { ANIM_NAME = "short", ANIM_DIR = 5, ANIM_FRAMECOUNT = 4, ANIM_CUSTOMFRAME = "1" },
                { ANIM_NAME = "plain", ANIM_MODE = 6, ANIM_DIR = 3, ANIM_FRAMECOUNT = 8 },
            },
        })";
    IAnimation* a =
        engine->AnimationCreateScript(u"sheet.lua", sheet.data(), static_cast<unsigned>(sheet.size()));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetFrameCount(), 8);
    EXPECT_EQ(a->GetFrame(5)->GetClipRect().y1, 64.0f);
    TQAnimSequence run;
    ASSERT_TRUE(a->GetSequence(u"run", &run));
    EXPECT_EQ(run.mode, ANIM_MODE_PINGPONG);
    EXPECT_EQ(run.direction, ANIM_DIR_CUSTOM);
    EXPECT_EQ(run.speed, 80);
    EXPECT_EQ(run.startFrame, 2);
    ASSERT_EQ(run.frameCount, 3);
    ASSERT_NE(run.customFrames, nullptr);
    EXPECT_EQ(run.customFrames[0], 7);
    EXPECT_EQ(run.customFrames[2], 5); // the list is cut at the frame count
    TQAnimSequence shortList;
    ASSERT_TRUE(a->GetSequence(u"short", &shortList));
    ASSERT_EQ(shortList.frameCount, 4);
    EXPECT_EQ(shortList.customFrames[0], 1);
    // A list shorter than the frame count is filled with 0: "1" for four frames becomes 1, 0, 0,
    // 0.
    EXPECT_EQ(shortList.customFrames[3], 0);
    TQAnimSequence plain;
    ASSERT_TRUE(a->GetSequence(u"plain", &plain));
    // Only the custom direction brings a frame list; the other sequences leave the pointer null.
    EXPECT_EQ(plain.customFrames, nullptr);
    // The "loop" sequence exists beside those the script lists.
    EXPECT_TRUE(a->GetSequence(u"loop", &plain));

    const std::string perFrame = R"(
        SPRITE_ANIM = { ANIM_IMAGETYPE = 1, ANIM_ALLFRAME = 4, ANIM_TEXTURE = { "a.png", "sheet.png" } })";
    IAnimation* b =
        engine->AnimationCreateScript(u"frames.lua", perFrame.data(), static_cast<unsigned>(perFrame.size()));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetFrameCount(), 4);
    EXPECT_EQ(b->GetFrameSize().width, 256.0f); // the last texture's size
    // ANIM_ALLFRAME sets the count, so with two names for four frames the last two have no
    // texture.
    EXPECT_EQ(b->GetFrame(3)->GetTexture(), nullptr);

    // The same from a file on the disk, through the GIF entry point.
    std::u16string file =
        WriteFile("anim_test_desc.lua", std::vector<uint8_t>(perFrame.begin(), perFrame.end()));
    IAnimation* c = engine->AnimationCreateGIF(file.c_str());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetFrameCount(), 4);

    // Valid Lua that never sets SPRITE_ANIM: the script runs, but describes nothing.
    const std::string none = "OTHER = {}";
    EXPECT_EQ(engine->AnimationCreateScript(u"none.lua", none.data(), static_cast<unsigned>(none.size())),
              nullptr);
    EXPECT_EQ(engine->AnimationCreateScript(u"bad.lua", "this is not lua", 15), nullptr);
    EXPECT_EQ(engine->AnimationCreateGIF(u"no such description.lua"), nullptr);
}

TEST_F(AnimationTest, GifFilesBecomeOneTexturePerFrame) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    std::vector<GifFrame> frames;
    for (int i = 0; i < 10; ++i) {
        // The indices cycle through red, green and blue, so neighbouring frames differ and a
        // texture under the wrong number is noticed.
        GifFrame f = Solid(0, 0, 6, 4, static_cast<uint8_t>(1 + i % 3), DISPOSE_DO_NOT);
        f.indices[0] = 0; // the top-left pixel is the colour key
        frames.push_back(f);
    }
    std::u16string name = WriteFile("anim_test.gif", MakeGif(6, 4, frames));
    IAnimation* a = engine->AnimationCreateGIF(name.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetFrameCount(), 10);
    EXPECT_EQ(a->GetFrameSize().width, 6.0f);
    EXPECT_EQ(a->GetFrameSize().height, 4.0f);
    TQAnimSequence loop;
    ASSERT_TRUE(a->GetSequence(u"loop", &loop));
    // 5 hundredths of a second in the file become 50 ms here.
    EXPECT_EQ(loop.speed, 50);
    EXPECT_EQ(loop.mode, ANIM_MODE_LOOP);
    for (int i = 0; i < 10; ++i) {
        // Each frame's texture is registered as the file name, an underscore and the frame number,
        // counted from 0 without padding.
        std::u16string textureName = name + u"_" + platform::AnsiToWide(std::to_string(i));
        ITexture* t = engine->TextureFind(textureName.c_str());
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(a->GetFrame(i)->GetTexture(), t);
        EXPECT_EQ(t->GetPixel(0, 0), 0u); // keyed out
        EXPECT_EQ(t->GetPixel(1, 0), i % 3 == 0 ? kRed : i % 3 == 1 ? kGreen : kBlue);
    }
    EXPECT_EQ(engine->TextureFind((name + u"_10").c_str()), nullptr);

    // Truncated files and files that are no GIF make nothing.
    std::vector<uint8_t> cut = MakeGif(6, 4, frames);
    cut.resize(cut.size() / 2);
    std::u16string cutName = WriteFile("anim_test_cut.gif", cut);
    EXPECT_EQ(engine->AnimationCreateGIF(cutName.c_str()), nullptr);
    // A file that fails part of the way must not leave the textures of its first frames
    // registered.
    EXPECT_EQ(engine->TextureFind((cutName + u"_0").c_str()), nullptr);
    EXPECT_EQ(engine->AnimationCreateGIF(u"missing.gif"), nullptr);
}

TEST_F(AnimationTest, TheScriptTable) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    LoadImage(engine, u"sheet.png", 256, 128);
    LoadImage(engine, u"a.png", 10, 10);
    lua_State* L = luaL_newstate();
    engine->RegisterScript(L);
    // GetSprite is called with a dot and with a colon; both have to reach the same sprite, so the
    // extra self argument must be skipped.
    ASSERT_EQ(luaL_dostring(L, R"(
        sheet = TQEngine.AnimationCreate("walk", 1, "sheet.png", 4, 2, 100, true)
        frames = TQEngine.AnimationCreate("frames", 2, {"a.png", "sheet.png"}, 0, 0, 100, true)
        s5 = TQAnim.GetSprite(sheet, 5)
        s8 = TQAnim.GetSprite(sheet, 8)
        m5 = TQAnim:GetSprite(sheet, 5)
        TQAnim.SetTexture(frames, 1, TQEngine.TextureFind("a.png"))
        sw, sh = TQEngine.GetTextureSize(TQEngine.TextureFind("a.png"))
        count = TQEngine.ObjAddRef("Animation", sheet)
        back = TQEngine.ObjRelease("Animation", sheet)
        gone = TQEngine.ObjRelease("Animation", frames)
        missing = TQEngine.AnimationCreateLua("nothing.lua")
        ok = s5 ~= nil and s8 == nil and m5 ~= nil and s5.Pointer == m5.Pointer
    )"),
              0)
        << lua_tostring(L, -1);
    lua_getglobal(L, "ok");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_getglobal(L, "count");
    // One reference is the registry's and one was added by the script; the release takes it back
    // to 1.
    EXPECT_EQ(lua_tonumber(L, -1), 2);
    lua_getglobal(L, "back");
    EXPECT_EQ(lua_tonumber(L, -1), 1);
    lua_getglobal(L, "gone");
    EXPECT_EQ(lua_tonumber(L, -1), 0);
    lua_getglobal(L, "missing");
    EXPECT_TRUE(lua_isnil(L, -1));
    // The released animation left the registry with its life.
    EXPECT_EQ(engine->AnimationFind(u"frames"), nullptr);
    IAnimation* sheet = engine->AnimationFind(u"walk");
    ASSERT_NE(sheet, nullptr);
    lua_getglobal(L, "s5");
    lua_getfield(L, -1, "Pointer");
    // Pointer is the sprite's address as a Lua number. A double holds whole numbers exactly up to
    // 2^53, enough for the addresses of a process.
    EXPECT_EQ(static_cast<uintptr_t>(lua_tonumber(L, -1)), reinterpret_cast<uintptr_t>(sheet->GetFrame(5)));
    lua_close(L);
}

// A named texture's creator reference is the one its registry keeps: a script
// handed it and the registry share it, and whichever lets go first takes it.
// Each case is a call sequence in which a script's release and the registry's
// used to drop that one reference twice, so that the texture died while the
// first frame of an animation still showed it (and replacing the animation
// dropped it once more).
TEST_F(AnimationTest, AScriptAndTheTextureRegistryNeverDropOneReferenceTwice) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    for (const char* name : {"f0.png", "f1.png", "f2.png", "sheet.png"})
        WriteFile(name, Png(8, 8, Pattern(8, 8)));
    lua_State* L = luaL_newstate();
    engine->RegisterScript(L);
    struct Case {
        const char* chunk;    // run after t = TextureLoad("f0.png") and an animation of f0..f2
        const char* expected; // its "result"
    } cases[] = {
        {"result = TQEngine.ObjRelease('Texture', t) TQEngine.TextureAllFree()", "1"},
        {"result = TQEngine.ObjRelease('Texture', t) TQEngine.TextureFree('f0.png')", "1"},
        {"TQEngine.TextureAllFree() result = TQEngine.ObjRelease('Texture', t)", "1"},
        {"TQEngine.TextureFree('f0.png') result = TQEngine.ObjRelease('Texture', t)", "1"},
        {"result = TQEngine.ObjRelease('Texture', t) .. TQEngine.ObjRelease('Texture', t) "
         "TQEngine.TextureAllFree()",
         "11"},
        // What the script added goes first; the creator's reference last.
        {"result = TQEngine.ObjAddRef('Texture', t) .. TQEngine.ObjRelease('Texture', t) .. "
         "TQEngine.ObjRelease('Texture', t) TQEngine.TextureAllFree()",
         "321"},
        {"TQEngine.TextureAllFree() result = TQEngine.ObjAddRef('Texture', t) .. "
         "TQEngine.ObjRelease('Texture', t) .. TQEngine.ObjRelease('Texture', t)",
         "211"},
        // Released by the script, the texture left the registry: loading the name
        // again makes a new one, which the registry frees.
        {"result = TQEngine.ObjRelease('Texture', t) .. "
         "tostring(TQEngine.TextureLoad('f0.png').Pointer == t.Pointer) TQEngine.TextureAllFree()",
         "1false"},
    };
    const uint64_t liveBefore = tessel::ObjectRegistry::Count();
    for (const Case& c : cases) {
        ASSERT_EQ(luaL_dostring(L, R"(
            t = TQEngine.TextureLoad("f0.png")
            a = TQEngine.AnimationCreate("a", 3, {"f0.png", "f1.png", "f2.png"}, 0, 0, 50, false)
            first = TQAnim.GetSprite(a, 0)
        )"),
                  0)
            << lua_tostring(L, -1);
        ASSERT_EQ(luaL_dostring(L, c.chunk), 0) << lua_tostring(L, -1);
        lua_getglobal(L, "result");
        EXPECT_STREQ(lua_tostring(L, -1), c.expected) << c.chunk;
        lua_getglobal(L, "t");
        lua_getfield(L, -1, "Pointer");
        const auto texture = static_cast<uintptr_t>(lua_tonumber(L, -1));
        lua_pop(L, 3);
        // The frame still shows the texture, and holds the one reference left.
        ASSERT_TRUE(tessel::ObjectRegistry::Contains(texture, "Texture")) << c.chunk;
        EXPECT_EQ(reinterpret_cast<ITexture*>(texture)->GetReferenceCount(), 1) << c.chunk;
        EXPECT_EQ(engine->TextureFind(u"f0.png"), nullptr) << c.chunk;
        // Replacing the animation lets go of the frames, and with them the texture.
        ASSERT_EQ(luaL_dostring(L, R"(
            TQEngine.AnimationCreate("a", 1, "sheet.png", 4, 2, 100, true)
            TQEngine.ObjRelease("Animation", TQEngine.AnimationCreate("a", 1, "missing.png", 1, 1, 10, true))
            TQEngine.TextureAllFree()
        )"),
                  0)
            << lua_tostring(L, -1);
        EXPECT_FALSE(tessel::ObjectRegistry::Contains(texture, "Texture")) << c.chunk;
        EXPECT_EQ(tessel::ObjectRegistry::Count(), liveBefore) << c.chunk;
    }
    lua_close(L);
}

} // namespace
