#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "core/LuaScript.h"
#include "core/TQEngineImpl.h"
#include "platform/Text.h"
#include "tessel/core/IAnimation.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ITexture.h"
#include "tessel/core/LuaHost.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/foundation/TQRandom.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/resources/TQScriptFile.h"

// The "TQEngine" table. Every function reads its arguments from the top of the
// stack (the last at -1), so method-call syntax works unchanged, and looks the
// engine up at call time: after the engine is gone a call does nothing and
// answers its neutral value. Object handles go through the live-object registry
// (Args::Texture and friends): a handle that names no live object of the
// expected type reads as null.

namespace tessel::lua {

int DropScriptReference(IReferenceCounted* object, uintptr_t handle) {
    const ObjectRegistry::Reference taken =
        ObjectRegistry::TakeScriptReference(reinterpret_cast<const void*>(handle));
    if (taken == ObjectRegistry::Reference::None)
        return -1;
    CTQEngineImpl* e = CTQEngineImpl::Instance();
    if (taken == ObjectRegistry::Reference::Creator && e != nullptr) {
        if (ITexture* texture = ObjectRegistry::Find<ITexture>(handle, "Texture"))
            e->ForgetTexture(texture);
        else if (IAnimation* animation = ObjectRegistry::Find<IAnimation>(handle, "Animation"))
            e->ForgetAnimation(animation);
    }
    int remaining = object->GetReferenceCount() - 1;
    if (object->Drop())
        remaining = 0;
    return remaining;
}

} // namespace tessel::lua

namespace engine_table {
namespace {

using tessel::lua::Args;

CTQEngineImpl* Engine() {
    return CTQEngineImpl::Instance();
}

int PushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

int PushNumbers(lua_State* L, std::initializer_list<double> values) {
    for (double v : values)
        lua_pushnumber(L, static_cast<lua_Number>(v));
    return static_cast<int>(values.size());
}

// A handle result: nothing when the operation gave no object.
template <class T> int PushHandle(lua_State* L, T* object) {
    return object != nullptr && object->ToScriptHandler(L) ? 1 : 0;
}

// The result of a create or load function: the script receives the creator's
// reference with the handle, which it may later drop with "ObjRelease". For a
// named texture or animation that reference is the one the engine's registry
// keeps (tessel::ObjectRegistry says how the two share it). An object handed
// out again (a texture loaded twice) carries no second one.
template <class T> int PushCreated(lua_State* L, T* object) {
    int pushed = PushHandle(L, object);
    if (pushed != 0)
        tessel::ObjectRegistry::HandCreatorReference(object);
    return pushed;
}

unsigned Colour(double value) {
    // 0xAARRGGBB as a script number; values past 32 bits wrap as the 32-bit
    // integer they were written as.
    if (!(value >= -2147483648.0 && value < 4294967296.0))
        return 0;
    return value < 0 ? static_cast<unsigned>(static_cast<int>(value)) : static_cast<unsigned>(value);
}

// ---- input, timer, drawing state ----

int InputGetMousePos(lua_State* L) {
    float x = 0.0f, y = 0.0f;
    if (CTQEngineImpl* e = Engine())
        e->InputGetMousePos(&x, &y);
    return PushNumbers(L, {x, y});
}

int SetCursor(lua_State* L) {
    Args a(L, 1);
    CTQEngineImpl* e = Engine();
    if (e != nullptr && a.Text(0) != nullptr)
        e->SetCursor(a.Text(0));
    return 0;
}

int TimerGetMilliseconds(lua_State* L) {
    CTQEngineImpl* e = Engine();
    return PushNumbers(L, {e != nullptr ? static_cast<double>(e->TimerGetMilliseconds()) : 0.0});
}

int TimerGetTime(lua_State* L) {
    CTQEngineImpl* e = Engine();
    return PushNumbers(L, {e != nullptr ? e->TimerGetTime() : 0.0});
}

int TimerGetDelta(lua_State* L) {
    CTQEngineImpl* e = Engine();
    return PushNumbers(L, {e != nullptr ? e->TimerGetDelta() : 0.0});
}

int TimerGetFPS(lua_State* L) {
    CTQEngineImpl* e = Engine();
    return PushNumbers(L, {e != nullptr ? static_cast<double>(e->TimerGetFPS()) : 0.0});
}

int GfxSetClipping(lua_State* L) {
    Args a(L, 4);
    if (CTQEngineImpl* e = Engine())
        e->GfxSetClipping(a.Int(0), a.Int(1), a.Int(2), a.Int(3));
    return 0;
}

int GfxSetTransform(lua_State* L) {
    Args a(L, 7);
    if (CTQEngineImpl* e = Engine())
        e->GfxSetTransform(a.Float(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5),
                           a.Float(6));
    return 0;
}

// ---- textures ----

int TextureCreate(lua_State* L) {
    Args a(L, 2);
    CTQEngineImpl* e = Engine();
    return e != nullptr ? PushCreated(L, e->TextureCreate(a.Int(0), a.Int(1))) : 0;
}

int TextureLoad(lua_State* L) {
    Args a(L, 1);
    CTQEngineImpl* e = Engine();
    if (e == nullptr || a.Text(0) == nullptr)
        return 0;
    return PushCreated(L, e->TextureLoad(a.Wide(0).c_str(), false));
}

int TextureFind(lua_State* L) {
    Args a(L, 1);
    CTQEngineImpl* e = Engine();
    if (e == nullptr || a.Text(0) == nullptr)
        return 0;
    return PushHandle(L, e->TextureFind(a.Wide(0).c_str()));
}

int TextureFree(lua_State* L) {
    Args a(L, 1);
    CTQEngineImpl* e = Engine();
    if (e != nullptr && a.Text(0) != nullptr)
        e->TextureFree(a.Wide(0).c_str());
    return 0;
}

int TextureAllFree(lua_State*) {
    if (CTQEngineImpl* e = Engine())
        e->TextureAllFree();
    return 0;
}

int TextureRender(lua_State* L) {
    Args a(L, 5);
    CTQEngineImpl* e = Engine();
    return PushBool(L, e != nullptr && e->TextureRender(a.Texture(0), a.Float(1), a.Float(2), a.Float(3),
                                                        Colour(a.Number(4))));
}

int GetTextureSize(lua_State* L) {
    Args a(L, 1);
    ITexture* t = Engine() != nullptr ? a.Texture(0) : nullptr;
    if (t == nullptr)
        return PushNumbers(L, {0.0, 0.0});
    return PushNumbers(L, {t->GetSize()->width, t->GetSize()->height});
}

int TextureRenderClip(lua_State* L) {
    Args a(L, 12);
    CTQEngineImpl* e = Engine();
    return PushBool(L, e != nullptr &&
                           e->TextureRenderClip(a.Texture(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4),
                                                a.Float(5), a.Float(6), a.Float(7), a.Float(8), a.Float(9),
                                                a.Float(10), Colour(a.Number(11))));
}

int TextureRenderEx(lua_State* L) {
    Args a(L, 8);
    CTQEngineImpl* e = Engine();
    return PushBool(L, e != nullptr &&
                           e->TextureRenderEx(a.Texture(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4),
                                              a.Float(5), a.Float(6), Colour(a.Number(7))));
}

int TextureRenderStretch(lua_State* L) {
    Args a(L, 7);
    CTQEngineImpl* e = Engine();
    return PushBool(L,
                    e != nullptr && e->TextureRenderStretch(a.Texture(0), a.Float(1), a.Float(2), a.Float(3),
                                                            a.Float(4), a.Float(5), Colour(a.Number(6))));
}

// The whole image onto four free corners. The call also carries two last
// values (their meaning was never settled: a source position or z and colour);
// they are taken in their place and ignored, and the quad is drawn at z 0.5 in
// its own colours (white).
int TextureRender4V(lua_State* L) {
    Args a(L, 11);
    CTQEngineImpl* e = Engine();
    ITexture* t = e != nullptr ? a.Texture(0) : nullptr;
    if (t == nullptr)
        return PushBool(L, false);
    const CTQSize* size = t->GetSize();
    return PushBool(L, e->TextureRender4V(t, a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5),
                                          a.Float(6), a.Float(7), a.Float(8), 0.0f, 0.0f, size->width,
                                          size->height, 0.5f, 0xFFFFFFFFu));
}

// ---- log ----

// "LogMessage"(text[, level]): the level is the last argument when it is a
// number following text; a call with the text alone logs at level 1.
int LogMessage(lua_State* L) {
    if (Engine() == nullptr || lua_gettop(L) < 1)
        return 0;
    int textIndex = -1;
    int level = LML_NORMAL;
    if (lua_gettop(L) >= 2 && lua_type(L, -1) == LUA_TNUMBER && lua_type(L, -2) == LUA_TSTRING) {
        textIndex = -2;
        double v = lua_tonumber(L, -1);
        level = v >= 1.0 && v <= 3.0 ? static_cast<int>(v) : LML_NORMAL;
    }
    if (lua_type(L, textIndex) != LUA_TSTRING && lua_type(L, textIndex) != LUA_TNUMBER)
        return 0;
    CTQLogManager* manager = CTQLogManager::GetSingletonPtr();
    CTQLogger* log = manager != nullptr ? manager->GetDefaultLog() : nullptr;
    if (log != nullptr)
        log->LogMessage(platform::AnsiToWide(lua_tostring(L, textIndex)).c_str(),
                        static_cast<LogMessageLevel>(level));
    return 0;
}

// ---- sprites ----

int SpriteCreate(lua_State* L) {
    Args a(L, 5);
    CTQEngineImpl* e = Engine();
    if (e == nullptr)
        return 0;
    return PushCreated(L, e->SpriteCreate(a.Texture(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4)));
}

int SpriteLoad(lua_State* L) {
    Args a(L, 5);
    CTQEngineImpl* e = Engine();
    if (e == nullptr || a.Text(0) == nullptr)
        return 0;
    return PushCreated(L, e->SpriteLoad(a.Wide(0).c_str(), a.Float(1), a.Float(2), a.Float(3), a.Float(4)));
}

int SpriteRender(lua_State* L) {
    Args a(L, 3);
    CTQEngineImpl* e = Engine();
    return PushBool(L, e != nullptr && e->SpriteRender(a.Sprite(0), a.Float(1), a.Float(2)));
}

int SpriteRenderEx(lua_State* L) {
    Args a(L, 6);
    CTQEngineImpl* e = Engine();
    return PushBool(L, e != nullptr && e->SpriteRenderEx(a.Sprite(0), a.Float(1), a.Float(2), a.Float(3),
                                                         a.Float(4), a.Float(5)));
}

int SpriteRenderStretch(lua_State* L) {
    Args a(L, 5);
    CTQEngineImpl* e = Engine();
    return PushBool(L, e != nullptr && e->SpriteRenderStretch(a.Sprite(0), a.Float(1), a.Float(2), a.Float(3),
                                                              a.Float(4)));
}

int SpriteRender4V(lua_State* L) {
    Args a(L, 9);
    CTQEngineImpl* e = Engine();
    return PushBool(L, e != nullptr &&
                           e->SpriteRender4V(a.Sprite(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4),
                                             a.Float(5), a.Float(6), a.Float(7), a.Float(8)));
}

// ---- animations ----

int AnimationCreateGIF(lua_State* L) {
    Args a(L, 1);
    CTQEngineImpl* e = Engine();
    if (e == nullptr || a.Text(0) == nullptr)
        return 0;
    return PushCreated(L, e->AnimationCreateGIF(a.Wide(0).c_str()));
}

// A description script from the packages; anything else (a GIF, or a script on
// the disk) through AnimationCreateGIF.
int AnimationCreateLua(lua_State* L) {
    Args a(L, 1);
    CTQEngineImpl* e = Engine();
    if (e == nullptr || a.Text(0) == nullptr)
        return 0;
    std::u16string name = a.Wide(0);
    void* data = nullptr;
    unsigned size = 0;
    if (name.find(u".gif") == std::u16string::npos && e->PacketLoadFile(name.c_str(), &data, &size))
        return PushCreated(L, e->AnimationCreateScript(name.c_str(), data, size));
    return PushCreated(L, e->AnimationCreateGIF(name.c_str()));
}

// "AnimationCreate"(name, count, texture name or table of names, columns, rows,
// speed, loop). The engine takes several names as fixed slots of
// kTextureNameSlot units.
int AnimationCreate(lua_State* L) {
    Args a(L, 7);
    CTQEngineImpl* e = Engine();
    if (e == nullptr || a.Text(0) == nullptr)
        return 0;
    const int count = a.Int(1);
    std::u16string names;
    const int texIndex = a.Index(2);
    if (texIndex != 0 && lua_type(L, texIndex) == LUA_TTABLE) {
        // As many names as the count asks for and the table holds.
        const int available = static_cast<int>(lua_objlen(L, texIndex));
        const int n = std::clamp(count, 0, std::min(available, kMaxAnimationTextures));
        names.assign(static_cast<size_t>(std::max(n, 1)) * kTextureNameSlot, u'\0');
        for (int i = 0; i < n; ++i) {
            lua_rawgeti(L, texIndex, i + 1);
            const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
            std::u16string wide = text != nullptr ? platform::AnsiToWide(text) : std::u16string();
            wide.resize(std::min(wide.size(), static_cast<size_t>(kTextureNameSlot - 1)));
            std::copy(wide.begin(), wide.end(), names.begin() + static_cast<ptrdiff_t>(i) * kTextureNameSlot);
            lua_pop(L, 1);
        }
        return PushCreated(L, e->AnimationCreate(a.Wide(0).c_str(), n, names.data(), a.Int(3), a.Int(4),
                                                 a.Float(5), a.Bool(6)));
    }
    // One sheet texture.
    names = a.Wide(2);
    return PushCreated(L, e->AnimationCreate(a.Wide(0).c_str(), std::min(count, 1), names.c_str(), a.Int(3),
                                             a.Int(4), a.Float(5), a.Bool(6)));
}

// ---- references ----

// The registry counts what scripts hold on each object (the handle is the
// address the object was entered under), so that a script can drop only the
// references it took.
int ObjAddRef(lua_State* L) {
    Args a(L, 2);
    const uintptr_t handle = a.Handle(1);
    IReferenceCounted* object = Engine() != nullptr ? tessel::lua::CountedObject(a.Text(0), handle) : nullptr;
    if (object == nullptr)
        return PushNumbers(L, {0.0});
    object->Grab();
    tessel::ObjectRegistry::AddScriptReference(reinterpret_cast<const void*>(handle));
    return PushNumbers(L, {static_cast<double>(object->GetReferenceCount())});
}

// A release beyond what scripts hold does nothing and answers the count as it
// stands: it would otherwise free an object that its owner still uses. A
// script that drops the creator's reference of a named texture or animation
// takes it out of the registry, which held that same reference.
int ObjRelease(lua_State* L) {
    Args a(L, 2);
    const uintptr_t handle = a.Handle(1);
    CTQEngineImpl* e = Engine();
    IReferenceCounted* object = e != nullptr ? tessel::lua::CountedObject(a.Text(0), handle) : nullptr;
    if (object == nullptr)
        return PushNumbers(L, {0.0});
    const int remaining = tessel::lua::DropScriptReference(object, handle);
    return PushNumbers(L, {static_cast<double>(remaining < 0 ? object->GetReferenceCount() : remaining)});
}

// ---- clipboard and packages ----

int CopyToClipboard(lua_State* L) {
    Args a(L, 1);
    CTQEngineImpl* e = Engine();
    if (e != nullptr && a.Text(0) != nullptr)
        e->CopyToClipboard(a.Text(0));
    return 0;
}

int GetTextFromClipboard(lua_State* L) {
    CTQEngineImpl* e = Engine();
    const char* text = e != nullptr ? e->GetTextFromClipboard() : nullptr;
    if (text == nullptr)
        return 0;
    lua_pushstring(L, text);
    return 1;
}

template <bool (CTQEngineImpl::*Op)(const char16_t*)> int PackageOp(lua_State* L) {
    Args a(L, 1);
    CTQEngineImpl* e = Engine();
    return PushBool(L, e != nullptr && a.Text(0) != nullptr && (e->*Op)(a.Wide(0).c_str()));
}

int PackeAllRemove(lua_State*) {
    if (CTQEngineImpl* e = Engine())
        e->PackeAllRemove();
    return 0;
}

// ---- random numbers and parsing: no engine state involved ----

int RandomIntRange(lua_State* L) {
    Args a(L, 2);
    return PushNumbers(L, {static_cast<double>(CTQRandom::Random_Int(a.Int(0), a.Int(1)))});
}

int RandomFloatRange(lua_State* L) {
    Args a(L, 2);
    return PushNumbers(L, {CTQRandom::Random_Float(a.Float(0), a.Float(1))});
}

int RandomInt(lua_State* L) {
    return PushNumbers(L, {static_cast<double>(CTQRandom::Random_Int())});
}

// x, y, width, height: the parsed rectangle's right and bottom less its origin.
int GetRect(lua_State* L) {
    if (lua_gettop(L) < 1 || lua_type(L, -1) != LUA_TSTRING)
        return 0;
    CTQRect r(0, 0, 0, 0);
    CTQScriptFile::GetRect(lua_tostring(L, -1), r);
    return PushNumbers(L, {r.x1, r.y1, r.GetWidth(), r.GetHeight()});
}

int GetSize(lua_State* L) {
    if (lua_gettop(L) < 1 || lua_type(L, -1) != LUA_TSTRING)
        return 0;
    CTQSize s(0, 0);
    CTQScriptFile::GetSize(lua_tostring(L, -1), s);
    return PushNumbers(L, {s.width, s.height});
}

// ---- drawing ----

int RenderLine(lua_State* L) {
    Args a(L, 5);
    CTQEngineImpl* e = Engine();
    if (e == nullptr || a.Text(4) == nullptr)
        return 0;
    CTQColor colour;
    CTQScriptFile::GetColor(a.Text(4), colour);
    e->RenderLine(static_cast<float>(a.Int(0)), static_cast<float>(a.Int(1)), static_cast<float>(a.Int(2)),
                  static_cast<float>(a.Int(3)), colour.GetHWColor(), 1.0f);
    return 0;
}

int Clear(lua_State*) {
    if (CTQEngineImpl* e = Engine())
        e->Clear(0xFFFFFFFFu);
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"InputGetMousePos", &InputGetMousePos},
    {"SetCursor", &SetCursor},
    {"TimerGetMilliseconds", &TimerGetMilliseconds},
    {"TimerGetTime", &TimerGetTime},
    {"TimerGetDelta", &TimerGetDelta},
    {"TimerGetFPS", &TimerGetFPS},
    {"GfxSetClipping", &GfxSetClipping},
    {"GfxSetTransform", &GfxSetTransform},
    {"TextureCreate", &TextureCreate},
    {"TextureLoad", &TextureLoad},
    {"TextureFind", &TextureFind},
    {"TextureFree", &TextureFree},
    {"TextureAllFree", &TextureAllFree},
    {"TextureRender", &TextureRender},
    {"GetTextureSize", &GetTextureSize},
    {"TextureRenderClip", &TextureRenderClip},
    {"TextureRenderEx", &TextureRenderEx},
    {"TextureRenderStretch", &TextureRenderStretch},
    {"TextureRender4V", &TextureRender4V},
    {"LogMessage", &LogMessage},
    {"SpriteCreate", &SpriteCreate},
    {"SpriteLoad", &SpriteLoad},
    {"SpriteRender", &SpriteRender},
    {"SpriteRenderEx", &SpriteRenderEx},
    {"SpriteRenderStretch", &SpriteRenderStretch},
    {"SpriteRender4V", &SpriteRender4V},
    {"AnimationCreateGIF", &AnimationCreateGIF},
    {"AnimationCreateLua", &AnimationCreateLua},
    {"AnimationCreate", &AnimationCreate},
    {"ObjAddRef", &ObjAddRef},
    {"ObjRelease", &ObjRelease},
    {"CopyToClipboard", &CopyToClipboard},
    {"GetTextFromClipboard", &GetTextFromClipboard},
    {"PacketOpen", &PackageOp<&CTQEngineImpl::PacketOpen>},
    {"PacketRemove", &PackageOp<&CTQEngineImpl::PacketRemove>},
    {"PackeAllRemove", &PackeAllRemove},
    {"PacketFreeFile", &PackageOp<&CTQEngineImpl::PacketFreeFile>},
    {"PacketFreeAllFile", &PackageOp<&CTQEngineImpl::PacketFreeAllFile>},
    {"RandomIntRange", &RandomIntRange},
    {"RandomFloatRange", &RandomFloatRange},
    {"RandomInt", &RandomInt},
    {"GetRect", &GetRect},
    {"GetSize", &GetSize},
    {"RenderLine", &RenderLine},
    {"Clear", &Clear},
};

// ---- the "TQAnim" table ----

int Anim_SetTexture(lua_State* L) {
    Args a(L, 3);
    IAnimation* anim = a.Animation(0);
    ITexture* texture = a.Texture(2);
    const double index = a.Number(1);
    if (anim != nullptr && texture != nullptr && index >= 0 && index < 2147483648.0)
        anim->SetTexture(static_cast<unsigned>(index), texture);
    return 0;
}

int Anim_GetSprite(lua_State* L) {
    Args a(L, 2);
    IAnimation* anim = a.Animation(0);
    return anim != nullptr ? PushHandle(L, anim->GetFrame(a.Int(1))) : 0;
}

} // namespace
} // namespace engine_table

namespace tessel::lua {

void RegisterAnimationTable(lua_State* L) {
    lua_createtable(L, 0, 2);
    lua_pushstring(L, "SetTexture");
    tessel::lua::PushHostFunction(L, &engine_table::Anim_SetTexture);
    lua_rawset(L, -3);
    lua_pushstring(L, "GetSprite");
    tessel::lua::PushHostFunction(L, &engine_table::Anim_GetSprite);
    lua_rawset(L, -3);
    lua_setglobal(L, "TQAnim");
}

void RegisterEngineTable(lua_State* L, CTQEngineImpl* engine) {
    lua_createtable(L, 0, static_cast<int>(std::size(engine_table::kFunctions)) + 1);
    for (const luaL_Reg& f : engine_table::kFunctions) {
        lua_pushstring(L, f.name);
        tessel::lua::PushHostFunction(L, f.func);
        lua_rawset(L, -3);
    }
    lua_pushstring(L, "Pointer");
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(static_cast<ITQEngine*>(engine))));
    lua_rawset(L, -3);
    lua_setglobal(L, "TQEngine");
}

} // namespace tessel::lua
