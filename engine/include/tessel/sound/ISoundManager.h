#pragma once

#include "platform/Audio.h"
#include "platform/Win32.h"
#include "tessel/Export.h"
#include "tessel/core/IReferenceCounted.h"

struct lua_State;
class ISound;

// The creation flags scripts pass: volume, pan and frequency control. Every
// buffer of the mixer has these controls; the flags are kept for the callers
// that pass them.
constexpr unsigned TQSOUND_DEFAULT_FLAGS = 224;

// The engine's sound manager: the mixer and its output, and a registry of named
// sounds that holds one reference of each. The engine creates it in Initiate
// when state 4 is on; without an audio device it plays into a silent output
// that keeps time, so that scripts behave alike on every machine.
//
// The order of the operations is the interface's slot order (the 3D listener
// operations of the original interface are not part of this system).
class TQ_API ISoundManager : public virtual IReferenceCounted {
public:
    // 1: opens the mixer's output (the cooperative level is kept for callers).
    virtual bool Initialize(HWND window, int cooperativeLevel) = 0;
    virtual void Clear() = 0;                                  // 2: stop and drop every registered sound
    virtual bool Remove(ISound* sound) = 0;                    // 3
    virtual bool Remove(const char16_t* name) = 0;             // 4
    virtual bool Find(const char16_t* name, ISound** out) = 0; // 5
    // 6: the output's format; the mix is always 16-bit, so bits only need to be 8 or 16.
    virtual bool SetPrimaryBufferFormat(int channels, int samplesPerSec, int bits) = 0;
    virtual void SetVolume(int hundredthsDb) = 0; // 7: every registered sound
    // 8: a static sound from a WAV file (a name relative to the program
    // directory); a name already registered answers its sound. This is also
    // how a GUI button plays its click sound: Create(&s, soundFile,
    // TQSOUND_DEFAULT_FLAGS, 0, 1) and then s->Play(false).
    virtual bool Create(ISound** out, const char16_t* name, unsigned flags, int algorithm3d, int buffers) = 0;
    // 9: the same from a WAV image in memory, registered under `name`.
    virtual bool CreateFromMemory(ISound** out, const char16_t* name, const void* image, unsigned size,
                                  unsigned flags, int buffers) = 0;
    // 10: a music sound streamed from a WAV file; registered under `name` unless
    // the name is taken (then only answered).
    virtual bool CreateStreaming(ISound** out, const char16_t* name, unsigned flags) = 0;
    // 11: a music sound on samples in memory; not registered.
    virtual bool CreateStreamingFromMemory(ISound** out, const void* samples, unsigned size,
                                           const platform::audio::WaveFormat& format, unsigned flags) = 0;
    virtual void RegisterScript(lua_State* L) = 0; // 12: the "TQSound" table

protected:
    ~ISoundManager() override = default;
};
