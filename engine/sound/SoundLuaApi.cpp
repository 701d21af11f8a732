/*
 * Gives scripts control of sounds: they create or find one by name, receive a handle, and pass
 * that handle back to play, stop or query it. Creation and lookup go through the sound manager,
 * while playback calls go straight to the sound. Nothing is cached between calls, so the functions
 * keep working if the engine's manager changes, and fail quietly when there is none.
 * CSoundManager::RegisterScript publishes them as one global table.
 */
#include <lua.hpp>

#include <iterator>

#include "core/LuaScript.h"
#include "core/TQEngineImpl.h"
#include "sound/SoundManager.h"
#include "tessel/core/LuaHost.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/sound/ISound.h"

// The "TQSound" table. Like the engine's other tables, every function reads its
// arguments from the top of the stack and finds the sound manager at call time;
// a sound handle goes through the live-object registry, so a forged, stale or
// mistyped handle reads as null and the call answers false or nothing.

namespace sound_table {
namespace {

using tessel::lua::Args;

// Null when there is no engine or it has no sound manager; every caller handles that.
ISoundManager* Manager() {
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    return engine != nullptr ? engine->GetSoundManager() : nullptr;
}

// The manager is checked first, so without one no handle is looked up at all.
ISound* SoundArg(const Args& a, int i) {
    return Manager() != nullptr ? a.Object<ISound>(i, "Sound") : nullptr;
}

int PushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

// No result, which a script reads as nil, when there is no sound or no handle could be made for
// it.
int PushSound(lua_State* L, ISound* sound) {
    return sound != nullptr && sound->ToScriptHandler(L) ? 1 : 0;
}

int Create(lua_State* L) {
    Args a(L, 1);
    ISoundManager* m = Manager();
    ISound* sound = nullptr;
    // The order matters: the manager and the text are tested before either is used, and the sound
    // is pushed only once creation has succeeded.
    if (m == nullptr || a.Text(0) == nullptr ||
        !m->Create(&sound, a.Wide(0).c_str(), TQSOUND_DEFAULT_FLAGS, 0, 1))
        return 0;
    return PushSound(L, sound);
}

// The bytes of a file in the open packages, or null.
const uint8_t* PackageFile(const std::u16string& name, unsigned& size) {
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    void* data = nullptr;
    // Cleared up front, so the caller sees 0 when there is no engine to ask.
    size = 0;
    if (engine == nullptr || !engine->PacketLoadFile(name.c_str(), &data, &size))
        return nullptr;
    return static_cast<const uint8_t*>(data);
}

int CreateMemory(lua_State* L) {
    Args a(L, 1);
    ISoundManager* m = Manager();
    if (m == nullptr || a.Text(0) == nullptr)
        return 0;
    std::u16string name = a.Wide(0);
    ISound* sound = nullptr;
    // A sound already known by this name is reused, and the package is read only when the search
    // fails.
    if (!m->Find(name.c_str(), &sound)) {
        unsigned size = 0;
        const uint8_t* image = PackageFile(name, size);
        if (image == nullptr ||
            !m->CreateFromMemory(&sound, name.c_str(), image, size, TQSOUND_DEFAULT_FLAGS, 1))
            return 0;
    }
    return PushSound(L, sound);
}

int CreateMusic(lua_State* L) {
    Args a(L, 1);
    ISoundManager* m = Manager();
    ISound* sound = nullptr;
    if (m == nullptr || a.Text(0) == nullptr ||
        !m->CreateStreaming(&sound, a.Wide(0).c_str(), TQSOUND_DEFAULT_FLAGS))
        return 0;
    return PushSound(L, sound);
}

// Unlike CreateMemory it does no search first, and the name serves only to load the file: the
// manager is not given it.
int CreateMusicMemory(lua_State* L) {
    Args a(L, 1);
    ISoundManager* m = Manager();
    if (m == nullptr || a.Text(0) == nullptr)
        return 0;
    unsigned size = 0;
    const uint8_t* image = PackageFile(a.Wide(0), size);
    platform::audio::WaveLayout layout;
    ISound* sound = nullptr;
    // The stream wants bare sample data, so the WAV header is parsed here and skipped. With a
    // dataOffset of 44 and a dataSize of 1000, the manager receives bytes 44 to 1043 and the
    // format separately.
    if (image == nullptr || !platform::audio::ParseWave(image, size, layout) ||
        !m->CreateStreamingFromMemory(&sound, image + layout.dataOffset, layout.dataSize, layout.format,
                                      TQSOUND_DEFAULT_FLAGS))
        return 0;
    return PushSound(L, sound);
}

// Takes the sound's name, not its handle.
int Remove(lua_State* L) {
    Args a(L, 1);
    ISoundManager* m = Manager();
    return PushBool(L, m != nullptr && a.Text(0) != nullptr && m->Remove(a.Wide(0).c_str()));
}

int Find(lua_State* L) {
    Args a(L, 1);
    ISoundManager* m = Manager();
    ISound* sound = nullptr;
    if (m == nullptr || a.Text(0) == nullptr || !m->Find(a.Wide(0).c_str(), &sound))
        return 0;
    return PushSound(L, sound);
}

int Clear(lua_State*) {
    if (ISoundManager* m = Manager())
        m->Clear();
    return 0;
}

// Acts on the manager, not on one sound, so the only argument is the volume.
int SetVolume(lua_State* L) {
    Args a(L, 1);
    if (ISoundManager* m = Manager())
        m->SetVolume(a.Int(0));
    return 0;
}

int Play(lua_State* L) {
    // The temporary Args lives until the end of this statement, long enough for SoundArg to read
    // from it.
    ISound* s = SoundArg(Args(L, 1), 0);
    return PushBool(L, s != nullptr && s->Play(false));
}

int LoopPlay(lua_State* L) {
    ISound* s = SoundArg(Args(L, 1), 0);
    return PushBool(L, s != nullptr && s->Play(true));
}

int Stop(lua_State* L) {
    ISound* s = SoundArg(Args(L, 1), 0);
    bool done = false;
    // A C++ exception must not travel up through Lua's own frames, so any failure is logged, if a
    // log exists, and the script gets false because done was never set.
    try {
        done = s != nullptr && s->Stop();
    } catch (...) {
        if (CTQLogManager* manager = CTQLogManager::GetSingletonPtr())
            if (CTQLogger* log = manager->GetDefaultLog())
                log->LogMessage(u"ERROR,调用Sound_Stop()函数出错", LML_ERROR);
    }
    return PushBool(L, done);
}

int Reset(lua_State* L) {
    ISound* s = SoundArg(Args(L, 1), 0);
    return PushBool(L, s != nullptr && s->Reset());
}

// Stops without rewinding: a buffer's Stop keeps its position.
int Suspend(lua_State* L) {
    ISound* s = SoundArg(Args(L, 1), 0);
    return PushBool(L, s != nullptr && s->Stop());
}

int Resume(lua_State* L) {
    // The counterpart of Suspend: a music sound plays on from where Stop left it.
    ISound* s = SoundArg(Args(L, 1), 0);
    return PushBool(L, s != nullptr && s->Resume());
}

int IsSoundPlaying(lua_State* L) {
    ISound* s = SoundArg(Args(L, 1), 0);
    return PushBool(L, s != nullptr && s->IsSoundPlaying());
}

// Has no closing null entry, so it must be walked by its size, as RegisterScript does, and not
// given to luaL_setfuncs.
constexpr luaL_Reg kFunctions[] = {
    {"Create", Create},
    {"CreateMemory", CreateMemory},
    {"CreateMusic", CreateMusic},
    {"CreateMusicMemory", CreateMusicMemory},
    {"Remove", Remove},
    {"Find", Find},
    {"Clear", Clear},
    {"SetVolume", SetVolume},
    {"Play", Play},
    {"LoopPlay", LoopPlay},
    {"Stop", Stop},
    {"Reset", Reset},
    {"Suspend", Suspend},
    {"Resume", Resume},
    {"IsSoundPlaying", IsSoundPlaying},
};

} // namespace
} // namespace sound_table

// Stores nothing about this manager, because the functions look it up when called. Registering
// again replaces the global table.
void CSoundManager::RegisterScript(lua_State* L) {
    if (L == nullptr)
        return;
    lua_createtable(L, 0, static_cast<int>(std::size(sound_table::kFunctions)));
    for (const luaL_Reg& f : sound_table::kFunctions) {
        lua_pushstring(L, f.name);
        tessel::lua::PushHostFunction(L, f.func);
        // The key and function lie above the table, which is therefore at -3; rawset pops both,
        // leaving the table on top for the next entry.
        lua_rawset(L, -3);
    }
    lua_setglobal(L, "TQSound");
}
