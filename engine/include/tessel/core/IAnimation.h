#pragma once

#include "tessel/Export.h"
#include "tessel/core/IReferenceCounted.h"
#include "tessel/foundation/TQSize.h"

struct lua_State;
class ISprite;
class ITexture;

// Directions of a sequence, as the players step through frames.
enum TQAnimDirection {
    ANIM_DIR_UP = 1,     // backwards by whole rows of the sheet
    ANIM_DIR_LEFT = 2,   // backwards
    ANIM_DIR_RIGHT = 3,  // forwards
    ANIM_DIR_DOWN = 4,   // forwards by whole rows
    ANIM_DIR_CUSTOM = 5, // through the custom frame list
};

// Modes of a sequence; any other value stops at the end.
enum TQAnimMode {
    ANIM_MODE_STOP = 4,
    ANIM_MODE_LOOP = 6,
    ANIM_MODE_PINGPONG = 10,
};

// A named sequence: six 32-bit values in this order. The custom frames belong
// to the animation; a copy made by GetSequence points into it.
struct TQAnimSequence {
    int startFrame = 0;
    int frameCount = 0;
    int direction = ANIM_DIR_RIGHT;
    int mode = ANIM_MODE_LOOP;
    int speed = 0; // milliseconds per frame
    int* customFrames = nullptr;
};

// An animation: an ordered list of frames (sprites) and named sequences that
// say which of them to play, how and how fast. The objects that show
// animations do the playing.
//
// The order of the operations is the interface's slot order.
class TQ_API IAnimation : public virtual IReferenceCounted {
public:
    virtual ISprite* GetFrame(int index) = 0;                       // 0: null outside 0..count-1
    virtual bool SetTexture(unsigned index, ITexture* texture) = 0; // 1: per-frame-texture animations
    virtual CTQSize GetFrameSize() = 0;                             // 2
    virtual int GetRows() = 0;                                      // 3
    virtual int GetCols() = 0;                                      // 4
    virtual int GetFrameCount() = 0;                                // 5
    virtual bool IsImagePerFrame() = 0;                             // 6
    virtual bool GetSequence(const char16_t* name, TQAnimSequence* out) = 0; // 7
    virtual bool ToScriptHandler(lua_State* L) = 0;                          // 8: {Pointer = address}

protected:
    ~IAnimation() override = default;
};
