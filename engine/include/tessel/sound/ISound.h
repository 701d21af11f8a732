#pragma once

#include "tessel/Export.h"
#include "tessel/core/IReferenceCounted.h"

struct lua_State;
namespace platform::audio {
class Buffer;
}

// A sound: WAV samples held in one or more secondary buffers of the mixer (a
// static sound), or streamed through one buffer whose halves are refilled as
// they play (a music sound). Scripts hold sounds as handles of the type name
// "Sound".
//
// The order of the operations is the interface's slot order.
class TQ_API ISound : public virtual IReferenceCounted {
public:
    // 1: a restored buffer is refilled; false when it cannot be restored.
    virtual bool RestoreBuffer(int index) = 0;
    // 2: the first buffer that is not playing; when all play, any one of them.
    virtual int GetFreeBufferIndex() = 0;
    virtual platform::audio::Buffer* GetBuffer(int index) = 0; // 3: null outside the range
    // 4: fills a buffer from the start of the WAV data, completed with silence.
    virtual bool FillBuffer(int index) = 0;
    virtual void SetVolume(int hundredthsDb) = 0;   // 5: every buffer
    virtual bool ToScriptHandler(lua_State* L) = 0; // 6: {Pointer = address}
    virtual bool Play(bool loop) = 0;               // 7: a free buffer, from its position
    virtual bool Stop() = 0;                        // 8: every buffer, positions kept
    virtual bool Reset() = 0;                       // 9: every buffer back to 0
    virtual bool IsSoundPlaying() = 0;              // 10
    virtual bool Resume() = 0;                      // 11: with the last play's looping

protected:
    ~ISound() override = default;
};
