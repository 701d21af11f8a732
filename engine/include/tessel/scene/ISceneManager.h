#pragma once

#include "tessel/core/IReferenceCounted.h"

// What the engine object asks of its scene manager: step it, draw it.
class ISceneManager : public virtual IReferenceCounted {
public:
    virtual void Update(float time) = 0;
    virtual void DrawAll() = 0;
};
