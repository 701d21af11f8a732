#pragma once

#include <cstdint>
#include <string>

#include "tessel/core/ObjectRegistry.h"

struct lua_State;
class CTQRect;
class IReferenceCounted;
class ITexture;
class ISprite;
class IAnimation;

// What the engine's Lua functions share: reading arguments counted from the top
// of the stack, and turning script handles back into objects.
namespace tessel::lua {

// The arguments of a function that takes `count` of them: argument i (0-based)
// is at stack index top - count + 1 + i, so extra leading values (the table of a
// method call) are ignored. An argument the call did not give reads as nil.
class Args {
public:
    Args(lua_State* L, int count);
    int Index(int i) const { return m_first + i >= 1 ? m_first + i : 0; }
    bool Present(int i) const;
    double Number(int i) const;
    float Float(int i) const { return static_cast<float>(Number(i)); }
    int Int(int i) const;
    bool Bool(int i) const;
    // The text, or null when the argument is neither text nor a number.
    const char* Text(int i) const;
    std::u16string Wide(int i) const; // the text from the ANSI code page
    // The handle's address: "Pointer" of a table, or a plain number; 0 for
    // anything that cannot be an address.
    uintptr_t Handle(int i) const;
    template <class T> T* Object(int i, const char* type) const {
        return ObjectRegistry::Find<T>(Handle(i), type);
    }
    ITexture* Texture(int i) const { return Object<ITexture>(i, "Texture"); }
    ISprite* Sprite(int i) const { return Object<ISprite>(i, "Sprite"); }
    IAnimation* Animation(int i) const { return Object<IAnimation>(i, "Animation"); }

private:
    lua_State* m_lua;
    int m_first;
};

// A coordinate or size argument: a number that is not finite, or beyond any
// screen, is taken as 0 or clamped, so that geometry stays computable.
float SaneCoord(float v);
float Coord(const Args& a, int i);
// A rectangle from its text ("x1,y1,x2,y2"), coordinates made sane as above;
// false (and `out` untouched) when the argument is no text.
bool RectArg(const Args& a, int i, CTQRect& out);

// Handle of a script value at a stack index: "Pointer" of a table or a plain
// number, checked to be an address (not yet to be a live object).
uintptr_t HandleAt(lua_State* L, int index);
// Pushes {Pointer = address}.
void PushPointerTable(lua_State* L, const void* address);

// The reference-counted object behind a handle of one of the script type names
// ("Texture", "Sprite", "Animation", and those the GUI and scene subsystems
// register), or null when the handle names no live object of that type.
IReferenceCounted* CountedObject(const char* type, uintptr_t handle);
// Subsystems whose objects scripts add and drop references on register how to
// reach the counted base from a registry entry of their type (the registry holds
// interface addresses, and only the subsystem knows its interface).
using CountedResolver = IReferenceCounted* (*)(uintptr_t handle);
void SetCountedResolver(const char* type, CountedResolver resolver);

// Drops one of the references scripts hold on the object behind handle, as a
// script's ObjRelease does: the creator's reference of a named texture or
// animation takes the object out of the engine's registry, which held that
// same reference. The references left, or -1 when scripts held none (nothing
// dropped).
int DropScriptReference(IReferenceCounted* object, uintptr_t handle);

} // namespace tessel::lua

class CTQEngineImpl;
namespace tessel::lua {
// The "TQEngine" table, with "Pointer" = the engine's address.
void RegisterEngineTable(lua_State* L, CTQEngineImpl* engine);
// The "TQAnim" table.
void RegisterAnimationTable(lua_State* L);
} // namespace tessel::lua

// The engine's AnimationCreate takes several texture names as fixed slots of
// this many units (each zero-terminated within its slot), at most this many.
constexpr int kTextureNameSlot = 255;
constexpr int kMaxAnimationTextures = 4096;
