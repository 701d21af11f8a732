#include "core/TQEngineImpl.h"

// Animations: until they are built every creation fails (null).

IAnimation* CTQEngineImpl::AnimationCreate(const char16_t*, int, const char16_t*, int, int, float, bool) {
    return nullptr;
}
IAnimation* CTQEngineImpl::AnimationCreateGIF(const char16_t*) {
    return nullptr;
}
IAnimation* CTQEngineImpl::AnimationCreateScript(const char16_t*, const void*, unsigned) {
    return nullptr;
}
void CTQEngineImpl::AnimationAllFree() {}
