#pragma once

#include <string>

#include "tessel/Export.h"

// Virtual base of every engine object that scripts and other objects share:
// textures, sprites, animations, scene nodes, script files, GUI elements. The
// count starts at 1; Drop at zero (or below) destroys the object.
class TQ_API IReferenceCounted {
public:
    IReferenceCounted() = default;
    virtual ~IReferenceCounted();
    IReferenceCounted(const IReferenceCounted&) = delete;
    IReferenceCounted& operator=(const IReferenceCounted&) = delete;

    void Grab() const { ++m_referenceCounter; }
    // True when this call destroyed the object.
    bool Drop() const;
    int GetReferenceCount() const { return m_referenceCounter; }
    const std::u16string& GetTypeName() const { return m_typeName; }

protected:
    void SetTypeName(const char16_t* name) { m_typeName = name != nullptr ? name : u""; }

private:
    mutable int m_referenceCounter = 1;
    std::u16string m_typeName;
};
