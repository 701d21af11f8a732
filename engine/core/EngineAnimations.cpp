/*
 * Builds animations and owns the registry that finds them by name. The builders share one order:
 * add the frames, set the layout, add the "loop" sequence, which reads the frame count, and
 * register last. Registering hands the reference from creation to m_animations, so the pointers
 * returned here are borrowed. A frame whose texture is missing is still added, without a texture,
 * which keeps the later frame numbers in place. AnimationCreateGIF and AnimationCreateScript both
 * end in AnimationFromDescription when they are given a script.
 */
#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/LuaScript.h"
#include "core/TQAnimation.h"
#include "core/TQEngineImpl.h"
#include "core/TQSprite.h"
#include "core/TQTexture.h"
#include "platform/Gif.h"
#include "platform/Text.h"
#include "tessel/core/ITexture.h"
#include "tessel/resources/TQScriptFile.h"

// Animations: built from a sheet texture, from one texture per frame, from a
// description script ("SPRITE_ANIM") on the disk or in memory, or from an
// animated GIF; kept in the engine's registry by name.

namespace {

// Most frames an animation may have, whatever its description claims.
constexpr int kMaxFrames = kMaxAnimationTextures;

// The null rectangle stands where CutSheet passes a cell. The texture may be null too:
// DrawSpriteAt skips such a sprite.
CTQSprite* WholeImageSprite(ITexture* texture) {
    return new CTQSprite(texture, nullptr);
}

// Folds only the ASCII capitals and looks anywhere in the name, so "Fire.GIF" matches and so does
// "fire.gif.bak".
bool ContainsGif(const std::u16string& name) {
    std::u16string lower = name;
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return lower.find(u".gif") != std::u16string::npos;
}

// The numbers of a comma-separated list, at most `count` of them.
std::vector<int> CustomFrames(const std::string& text, int count) {
    std::vector<int> frames;
    size_t pos = 0;
    // An empty piece counts as 0, since strtol finds no digits: "7,,9" with count 3 gives 7, 0, 9.
    // A comma at the very end adds nothing, because pos then equals the text's size.
    while (static_cast<int>(frames.size()) < count && pos < text.size()) {
        size_t comma = text.find(',', pos);
        std::string piece = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        frames.push_back(static_cast<int>(std::strtol(piece.c_str(), nullptr, 10)));
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return frames;
}

// Call this after the frames are added: the sequence takes the frame count of that moment.
void AddLoop(CTQAnimation& animation, int mode, float speed) {
    TQAnimSequence loop;
    loop.startFrame = 0;
    loop.frameCount = animation.GetFrameCount();
    loop.direction = ANIM_DIR_RIGHT;
    loop.mode = mode;
    // The bounds come before the cast because converting a float outside int's range is undefined.
    // As a float the upper bound is 2147483648, and the next float below it fits an int. NaN fails
    // both comparisons and gives 0; 66.7 becomes 66.
    loop.speed = speed > 0.0f && speed < 2147483647.0f ? static_cast<int>(speed) : 0;
    animation.AddSequence(u"loop", loop, {});
}

} // namespace

void CTQEngineImpl::RegisterAnimation(CTQAnimation* animation) {
    // A later animation of the same name takes the entry; the earlier one loses
    // the registry's reference (scripts that added their own keep it alive).
    auto it = m_animations.find(animation->GetName());
    if (it != m_animations.end()) {
        CTQAnimation* previous = it->second;
        // The entry goes first and Drop comes last, since Drop may destroy the animation.
        m_animations.erase(it);
        previous->LeaveRegistry();
        previous->Drop();
    }
    // The key is kept on the animation because OnAnimationDestroyed looks the entry up by it.
    animation->SetRegistryKey(animation->GetName());
    m_animations[animation->GetName()] = animation;
}

void CTQEngineImpl::OnAnimationDestroyed(CTQAnimation* animation) {
    // An animation named "" is registered under the empty key: whether it is in
    // the registry is its own flag, not the key's emptiness.
    if (!animation->InRegistry())
        return;
    const std::u16string& key = animation->GetRegistryKey();
    // The entry may by now belong to a later animation of the same name, so it is erased only when
    // it still points to this one.
    auto it = m_animations.find(key);
    if (it != m_animations.end() && it->second == animation)
        m_animations.erase(it);
}

// Adds no reference; null means that there is no such name.
IAnimation* CTQEngineImpl::AnimationFind(const char16_t* name) {
    if (name == nullptr)
        return nullptr;
    auto it = m_animations.find(name);
    return it != m_animations.end() ? it->second : nullptr;
}

// The cast is unchecked: the pointer must really be a CTQAnimation.
void CTQEngineImpl::ForgetAnimation(IAnimation* animation) {
    ForgetRegistryEntry(m_animations, static_cast<CTQAnimation*>(animation));
}

void CTQEngineImpl::AnimationAllFree() {
    std::map<std::u16string, CTQAnimation*> animations;
    // The map is emptied before any Drop, so an animation destroyed in the loop cannot change the
    // map being walked.
    animations.swap(m_animations);
    for (auto& entry : animations) {
        entry.second->LeaveRegistry();
        entry.second->Drop();
    }
}

// Cuts cells row by row in whole pixels. A 256 x 100 sheet in 3 columns and 3 rows has cells of 85
// x 33, and the one at row 1, column 2 runs from (170, 33) to (255, 66); the pixels left over at
// the right and bottom belong to no frame. Both callers check that cols and rows are positive. A
// null sheet still gives cols x rows frames, all of size zero.
void CTQEngineImpl::CutSheet(CTQAnimation& animation, ITexture* sheet, int cols, int rows) {
    const float w = sheet != nullptr ? sheet->GetSize()->width / static_cast<float>(cols) : 0.0f;
    const float h = sheet != nullptr ? std::floor(sheet->GetSize()->height / static_cast<float>(rows)) : 0.0f;
    const float fw = std::floor(w);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            CTQRect cell(c * fw, r * h, c * fw + fw, r * h + h);
            animation.AddFrame(new CTQSprite(sheet, &cell));
        }
    animation.SetLayout(rows, cols, CTQSize(fw, h), false);
}

IAnimation* CTQEngineImpl::AnimationCreate(const char16_t* name, int frameCount, const char16_t* textureNames,
                                           int cols, int rows, float speed, bool loop) {
    if (name == nullptr || textureNames == nullptr)
        return nullptr;
    auto* animation = new CTQAnimation(name);
    if (frameCount >= 2) {
        // One texture per frame, the names in fixed slots.
        const int count = std::min(frameCount, kMaxFrames);
        // Ends as the size of the last texture that loaded, whatever the sizes of the others.
        CTQSize size;
        for (int i = 0; i < count; ++i) {
            // The search stops at the slot's end, so a name that fills its slot needs no
            // terminator. The buffer must hold a full slot for each frame counted.
            const char16_t* slot = textureNames + static_cast<size_t>(i) * kTextureNameSlot;
            std::u16string textureName(slot, std::find(slot, slot + kTextureNameSlot, u'\0'));
            ITexture* texture = TextureLoad(textureName.c_str(), false);
            if (texture != nullptr)
                size = *texture->GetSize();
            animation->AddFrame(WholeImageSprite(texture));
        }
        animation->SetLayout(1, count, size, true);
    } else {
        // The product is taken in 64 bits: 65536 x 65536 would overflow an int. The animation is
        // not registered yet, so Drop gives up its only reference.
        if (cols <= 0 || rows <= 0 || static_cast<long long>(cols) * rows > kMaxFrames) {
            animation->Drop();
            return nullptr;
        }
        CutSheet(*animation, TextureLoad(textureNames, false), cols, rows);
    }
    AddLoop(*animation, loop ? ANIM_MODE_LOOP : ANIM_MODE_STOP, speed);
    RegisterAnimation(animation);
    return animation;
}

// A description script read through a script file whose chunk has run.
IAnimation* CTQEngineImpl::AnimationFromDescription(const char16_t* name, IScriptFile& script) {
    lua_State* L = script.GetLua();
    if (L == nullptr)
        return nullptr;
    // Each exit below returns the Lua stack to this height.
    const int top = lua_gettop(L);
    if (!script.Findglobal("SPRITE_ANIM") || !lua_istable(L, -1)) {
        lua_settop(L, top);
        return nullptr;
    }
    const int table = lua_gettop(L);
    const bool perFrame = script.Getfieldint("ANIM_IMAGETYPE", 0) != 0;
    const int cols = script.Getfieldint("ANIM_COLS", 0);
    const int rows = script.Getfieldint("ANIM_ROWS", 0);
    const int allFrames = std::clamp(script.Getfieldint("ANIM_ALLFRAME", 0), 0, kMaxFrames);
    CTQSize frameSize(0, 0);
    script.GetfieldSize("ANIM_FRAMESIZE", frameSize);

    auto* animation = new CTQAnimation(name);
    lua_getfield(L, table, "ANIM_TEXTURE");
    if (perFrame) {
        CTQSize size = frameSize;
        if (lua_istable(L, -1)) {
            const int count = std::min(static_cast<int>(lua_objlen(L, -1)), kMaxFrames);
            for (int i = 1; i <= count; ++i) {
                lua_rawgeti(L, -1, i);
                ITexture* texture = nullptr;
                // Tests the exact type, because lua_isstring would also accept a number. Any other
                // entry becomes a frame without a texture.
                if (lua_type(L, -1) == LUA_TSTRING)
                    texture = TextureLoad(platform::AnsiToWide(lua_tostring(L, -1)).c_str(), false);
                if (texture != nullptr)
                    size = *texture->GetSize();
                animation->AddFrame(WholeImageSprite(texture));
                lua_pop(L, 1);
            }
        }
        // Frames the description counts but names no texture for are empty.
        while (animation->GetFrameCount() < allFrames)
            animation->AddFrame(WholeImageSprite(nullptr));
        animation->SetLayout(1, animation->GetFrameCount(), size, true);
    } else {
        ITexture* sheet = lua_type(L, -1) == LUA_TSTRING
                              ? TextureLoad(platform::AnsiToWide(lua_tostring(L, -1)).c_str(), false)
                              : nullptr;
        int c = cols, r = rows;
        // Without a layout, the frame size gives it.
        if ((c <= 0 || r <= 0) && sheet != nullptr && frameSize.width >= 1.0f && frameSize.height >= 1.0f) {
            // A 256 x 128 sheet with frames of 64 x 64 gives 4 columns and 2 rows. The test for at
            // least 1.0 above keeps zero out of the divisors.
            c = static_cast<int>(sheet->GetSize()->width / frameSize.width);
            r = static_cast<int>(sheet->GetSize()->height / frameSize.height);
        }
        // A layout that is missing or too large is no failure here, unlike in AnimationCreate: the
        // sheet is just not cut.
        if (c > 0 && r > 0 && static_cast<long long>(c) * r <= kMaxFrames)
            CutSheet(*animation, sheet, c, r);
    }
    // Takes ANIM_TEXTURE off, leaving SPRITE_ANIM on top for the walk through ANIM_LIST.
    lua_settop(L, table);
    AddLoop(*animation, ANIM_MODE_LOOP, 0.0f);

    // The sequences.
    if (script.GetfieldFirst("ANIM_LIST")) {
        do {
            // In a do-while, continue jumps to the condition, so GetfieldNext still moves on to
            // the next entry.
            if (!lua_istable(L, -1))
                continue;
            std::string sequenceName = script.Getfieldchar("ANIM_NAME", "");
            TQAnimSequence values;
            values.mode = script.Getfieldint("ANIM_MODE", 0);
            values.direction = script.Getfieldint("ANIM_DIR", 0);
            values.speed = script.Getfieldint("ANIM_SPEED", 0);
            values.startFrame = script.Getfieldint("ANIM_STARTFRAME", 0);
            // A negative count must not get through: the cast to size_t in the resize below would
            // make it huge.
            values.frameCount = std::clamp(script.Getfieldint("ANIM_FRAMECOUNT", 0), 0, kMaxFrames);
            std::vector<int> custom;
            std::string customText = script.Getfieldchar("ANIM_CUSTOMFRAME", "");
            if (!customText.empty()) {
                custom = CustomFrames(customText, values.frameCount);
                // Pads with frame 0, so that "2,5" with a count of 4 becomes 2, 5, 0, 0.
                // CopyAnimSequence reads as many custom frames as the count says, so the list must
                // not be shorter.
                custom.resize(static_cast<size_t>(values.frameCount), 0);
            }
            animation->AddSequence(platform::AnsiToWide(sequenceName), values, std::move(custom));
        } while (script.GetfieldNext());
    }
    lua_settop(L, top);
    RegisterAnimation(animation);
    return animation;
}

IAnimation* CTQEngineImpl::AnimationFromGif(const char16_t* name) {
    void* data = nullptr;
    unsigned size = 0;
    platform::image::GifAnimation gif;
    bool decoded = false;
    // The disk is tried only when the packet load fails; a packet file that does not decode is not
    // looked for again there.
    if (PacketLoadFile(name, &data, &size)) {
        decoded = platform::image::DecodeGif(data, size, gif);
    } else if ((data = LoadDiskFile(name, &size)) != nullptr) {
        decoded = platform::image::DecodeGif(data, size, gif);
        FreeDiskFile(data);
    }
    if (!decoded)
        return nullptr;
    auto* animation = new CTQAnimation(name);
    const std::string ansiName = platform::WideToAnsi(name);
    for (size_t i = 0; i < gif.frames.size(); ++i) {
        // "fire.gif" names its frames "fire.gif_0", "fire.gif_1" and so on. A texture already
        // known by that name is used as it is, and without a device a new frame gets none.
        std::u16string textureName = platform::AnsiToWide(ansiName + "_" + std::to_string(i));
        ITexture* texture = TextureFind(textureName.c_str());
        if (texture == nullptr && m_device != nullptr) {
            CTQTexture* made = CTQTexture::CreateBlank(*m_device, textureName.c_str(), gif.width, gif.height);
            if (made != nullptr) {
                // The pixels go in before the colour key, which is read back from them.
                made->SetRows(gif.width, gif.height, gif.frames[i].data());
                // The colour of the top-left pixel is the frame's transparent colour.
                made->SetColorKey(made->GetPixel(0, 0));
                made->SetRegistryKey(textureName);
                // Entered under the name searched for above, so that loading the same GIF again
                // can find it.
                m_textures[textureName] = made;
                texture = made;
            }
        }
        animation->AddFrame(WholeImageSprite(texture));
    }
    // The loop below has one speed for all frames, taken from the first delay: 7 hundredths become
    // 70 milliseconds.
    animation->SetLayout(1, static_cast<int>(gif.frames.size()),
                         CTQSize(static_cast<float>(gif.width), static_cast<float>(gif.height)), true);
    // Delays are in hundredths of a second; the speed is in milliseconds.
    AddLoop(*animation, ANIM_MODE_LOOP, static_cast<float>(gif.delays.front()) * 10.0f);
    RegisterAnimation(animation);
    return animation;
}

IAnimation* CTQEngineImpl::AnimationCreateGIF(const char16_t* name) {
    if (name == nullptr)
        return nullptr;
    if (ContainsGif(name))
        return AnimationFromGif(name);
    // A description script on the disk.
    auto* script = new CTQScriptFile();
    IAnimation* animation = nullptr;
    if (script->Open(name, SCRIPTFILE_CHUNK))
        animation = AnimationFromDescription(name, *script);
    // Runs whether or not the script opened; the animation is complete by now and registered on
    // its own.
    script->Drop();
    return animation;
}

IAnimation* CTQEngineImpl::AnimationCreateScript(const char16_t* name, const void* data, unsigned size) {
    if (name == nullptr || data == nullptr || size == 0)
        return nullptr;
    auto* script = new CTQScriptFile();
    IAnimation* animation = nullptr;
    const std::string chunkName = platform::WideToAnsi(name);
    // The name serves both as the chunk's name and as the animation's, and ".gif" in it has no
    // effect here.
    if (script->Load(chunkName.c_str(), static_cast<const char*>(data), size, SCRIPTFILE_CHUNK))
        animation = AnimationFromDescription(name, *script);
    script->Drop();
    return animation;
}
