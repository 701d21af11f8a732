/*
 * Builds an animation from sprites and named sequences, then answers lookups by frame index or
 * sequence name. The constructor enters the object in the live-object registry and the destructor
 * takes it out before dropping the frames. Both, like the script handler, use the IAnimation
 * address, which must stay the same one throughout.
 */
#include "core/TQAnimation.h"

#include "core/LuaScript.h"
#include "core/TQEngineImpl.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ObjectRegistry.h"

namespace {
constexpr const char* kAnimationType = "Animation";
}

CTQAnimation::CTQAnimation(const char16_t* name)
    : CRegistryEntry(static_cast<IAnimation*>(this)), m_name(name != nullptr ? name : u"") {
    SetTypeName(u"Animation");
    tessel::ObjectRegistry::Add(static_cast<IAnimation*>(this), kAnimationType);
}

CTQAnimation::~CTQAnimation() {
    tessel::ObjectRegistry::Remove(static_cast<IAnimation*>(this));
    // A script that let go of the registry's reference too: the registry forgets it.
    if (CTQEngineImpl* engine = CTQEngineImpl::Instance())
        engine->OnAnimationDestroyed(this);
    for (ISprite* frame : m_frames)
        frame->Drop();
}

void CTQAnimation::AddFrame(ISprite* sprite) {
    // A null sprite takes no slot: adding A, null, B leaves B at index 1.
    if (sprite != nullptr)
        m_frames.push_back(sprite);
}

void CTQAnimation::SetLayout(int rows, int cols, const CTQSize& frameSize, bool imagePerFrame) {
    m_rows = rows;
    m_cols = cols;
    m_frameSize = frameSize;
    m_imagePerFrame = imagePerFrame;
}

void CTQAnimation::AddSequence(const std::u16string& name, const TQAnimSequence& values,
                               std::vector<int> custom) {
    Sequence& s = m_sequences[name];
    s.values = values;
    s.custom = std::move(custom);
    // Points into the vector kept in the map node, so copies given out by GetSequence hold this
    // pointer only until the name is added again or the animation dies.
    s.values.customFrames = s.custom.empty() ? nullptr : s.custom.data();
    // Custom frames override the caller's count: frameCount 8 with custom {0, 2, 4} stores 3.
    s.values.frameCount = s.custom.empty() ? values.frameCount : static_cast<int>(s.custom.size());
}

ISprite* CTQAnimation::GetFrame(int index) {
    return index >= 0 && index < GetFrameCount() ? m_frames[static_cast<size_t>(index)] : nullptr;
}

bool CTQAnimation::SetTexture(unsigned index, ITexture* texture) {
    // Without an image per frame, textures can't be replaced singly.
    if (!m_imagePerFrame || index >= m_frames.size())
        return false;
    m_frames[index]->SetTexture(texture);
    return true;
}

bool CTQAnimation::GetSequence(const char16_t* name, TQAnimSequence* out) {
    if (name == nullptr || out == nullptr)
        return false;
    auto it = m_sequences.find(name);
    if (it == m_sequences.end())
        return false;
    *out = it->second.values;
    return true;
}

bool CTQAnimation::ToScriptHandler(lua_State* L) {
    if (L == nullptr)
        return false;
    tessel::lua::PushPointerTable(L, static_cast<IAnimation*>(this));
    return true;
}
