/*
 * Drop deletes the object with its last reference, so a caller must not use it after true.
 */
#include "tessel/core/IEventReceiver.h"
#include "tessel/core/IReferenceCounted.h"

IReferenceCounted::~IReferenceCounted() = default;

bool IReferenceCounted::Drop() const {
    --m_referenceCounter;
    if (m_referenceCounter <= 0) {
        delete this;
        return true;
    }
    return false;
}

IEventReceiver::~IEventReceiver() = default;
