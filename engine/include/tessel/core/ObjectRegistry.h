#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tessel/Export.h"

namespace tessel {

// The live objects that scripts may hold. An object is entered here, with the
// name of its type, for as long as it lives; a number that comes back from a
// script is looked up here and never turned into an address by itself, so a
// stale, forged or mistyped handle reads as null. Safe from any thread.
class TQ_API ObjectRegistry {
public:
    // Enters (or re-types) a live object. type must be a text that outlives the
    // entry (a literal); it is compared by content.
    static void Add(const void* object, const char* type);
    static void Remove(const void* object);
    // Whether handle is the address of a live object of exactly this type.
    static bool Contains(uintptr_t handle, const char* type);
    static uint64_t Count();
    // The live objects of one type (a walk of the whole registry: for figures
    // taken now and then, not for every frame).
    static uint64_t CountOf(const char* type);

    // The object behind a handle, or null when the handle names no live object
    // of this type.
    template <class T> static T* Find(uintptr_t handle, const char* type) {
        return Contains(handle, type) ? reinterpret_cast<T*>(handle) : nullptr;
    }

    // The references that scripts hold, counted per live object (by the address
    // it was entered under). A script may drop only what it took: the creator's
    // reference of an object that a create or load function handed to it (once
    // per object, however often it is handed out again) and the references it
    // added. A release beyond that would free an object that its owner (a
    // sprite's texture, an animation's frame, a GUI element's parent) still uses.
    //
    // The creator's reference of a named texture or animation is the one the
    // engine's registry keeps: the script and the registry share it, and
    // whichever lets go first takes it. A script that drops it takes the object
    // out of the registry; a registry that drops it (or gives it to another
    // owner) revokes the script's claim, so that the one reference is never
    // dropped twice.
    enum class Reference { None, Added, Creator };
    static void HandCreatorReference(const void* object);
    static void AddScriptReference(const void* object);
    // Takes one of the scripts' references, those it added first; None (nothing
    // taken) when scripts hold none or the object is not live.
    static Reference TakeScriptReference(const void* object);
    static void RevokeCreatorReference(const void* object);
    static uint32_t ScriptReferences(const void* object);
    struct ScriptHeld {
        const void* object;
        const char* type;
        uint32_t references;
    };
    // The live objects on which scripts hold references, at this moment.
    static std::vector<ScriptHeld> ScriptHeldObjects();

    // Takes every reference scripts hold on live objects of a type: the owner of
    // those objects is ending, and they end with it rather than outlive it. Each
    // object's address with the number of references taken (the caller drops
    // them).
    static std::vector<std::pair<const void*, uint32_t>> TakeAllScriptReferences(const char* type);

    // A script number as a handle: 0 for anything that cannot be an address
    // (negative, fractional, not finite, out of range).
    static uintptr_t HandleFromNumber(double number);
};

// Drops every reference that scripts hold, as if each script had released
// all it took: their Lua state is closing, and what they made and never
// released would otherwise outlive it. Objects that others still hold live on.
TQ_API void ReleaseScriptReferences();

} // namespace tessel
