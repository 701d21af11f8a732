#pragma once

#include "tessel/core/IReferenceCounted.h"

struct lua_State;

// What the engine object asks of its scene manager: step it, draw it, and
// register its script table.
class ISceneManager : public virtual IReferenceCounted {
public:
    virtual void Update(float time) = 0;
    virtual void DrawAll() = 0;
    // A scene without a script table registers nothing.
    virtual void RegisterScript(lua_State*) {}
};
