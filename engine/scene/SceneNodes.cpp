/*
 * Draws the scene's concrete nodes in two steps: Render queues a visible node with the manager
 * under a layer, and Draw puts its picture or text on screen. Pictures go on the corners in
 * m_absolute, except a texture turned by the rotary record, which is placed by m_box as text is.
 * Nodes hold their sprite, texture, font or animation by Grab and Drop. An animation node is set
 * up by SetAnimation, then SetCurrentAnim, then Play; after that OnAnimate calls Step whenever the
 * frame time has passed, and Step chooses the sprite that Draw shows.
 */
#include "scene/SceneNodes.h"

#include <algorithm>
#include <utility>

#include "core/AnimSequence.h"
#include "scene/SceneManager.h"
#include "tessel/core/IAnimation.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/IGUIFont.h"

namespace {

// Given to the rotated texture drawing in place of m_color, so the node's own colour plays no part
// there.
constexpr unsigned kNodeRotatedColor = 0xFFFFFFFEu;

ITQEngine* EngineOf(CTQSceneManager* manager) {
    return manager != nullptr ? manager->GetEngine() : nullptr;
}

} // namespace

// ---- empty ----

CEmptySceneNode::CEmptySceneNode(CTQSceneManager* manager, ISceneNode* parent, int id)
    : ISceneNode(manager, parent, id) {
    SetTypeName(u"CEmptySceneNode");
}

// ---- sprite ----

CSpriteSceneNode::CSpriteSceneNode(CTQSceneManager* manager, ISceneNode* parent, int id, ISprite* sprite)
    : ISceneNode(manager, parent, id) {
    SetTypeName(u"SpriteSceneNode");
    // Goes through the setter so that the reference is counted; m_sprite is still null here, so
    // nothing is dropped.
    SetSprite(sprite);
}

CSpriteSceneNode::~CSpriteSceneNode() {
    if (m_sprite != nullptr)
        m_sprite->Drop();
}

// The new sprite is grabbed before the old one is dropped. Setting the same sprite again would
// otherwise release it in between if the node held the last reference. Null just clears the node.
void CSpriteSceneNode::SetSprite(ISprite* sprite) {
    if (sprite != nullptr) {
        sprite->Grab();
        // The depth is written into the sprite because the SpriteRender4V call in Draw has no
        // depth argument.
        sprite->SetZ(m_z, -1);
    }
    if (m_sprite != nullptr)
        m_sprite->Drop();
    m_sprite = sprite;
}

void CSpriteSceneNode::SetZ(float z) {
    ISceneNode::SetZ(z);
    if (m_sprite != nullptr)
        m_sprite->SetZ(z, -1);
}

// The base Render passes the call on to the children, so a hidden sprite node hides its children
// as well.
void CSpriteSceneNode::Render() {
    if (!m_visible)
        return;
    m_manager->RegisterNodeForRendering(this, ESRP_PICTURES);
    ISceneNode::Render();
}

void CSpriteSceneNode::Draw() {
    ITQEngine* engine = EngineOf(m_manager);
    const CTQVector* a = m_absolute;
    if (engine != nullptr && m_sprite != nullptr)
        engine->SpriteRender4V(m_sprite, a[0].x, a[0].y, a[1].x, a[1].y, a[2].x, a[2].y, a[3].x, a[3].y);
}

// ---- texture ----

CTextureSceneNode::CTextureSceneNode(CTQSceneManager* manager, ISceneNode* parent, int id, ITexture* texture,
                                     const CTQRect& source)
    : ISceneNode(manager, parent, id), m_source(source) {
    SetTypeName(u"CTextureSceneNode");
    SetTexture(texture);
}

CTextureSceneNode::~CTextureSceneNode() {
    if (m_texture != nullptr)
        m_texture->Drop();
}

// Keeps the same grab-before-drop order as SetSprite. With null the node stays in the scene but
// Draw and GetPixel find nothing to use.
void CTextureSceneNode::SetTexture(ITexture* texture) {
    if (texture != nullptr)
        texture->Grab();
    if (m_texture != nullptr)
        m_texture->Drop();
    m_texture = texture;
}

void CTextureSceneNode::Render() {
    if (m_visible)
        m_manager->RegisterNodeForRendering(this, ESRP_PICTURES);
}

void CTextureSceneNode::Draw() {
    ITQEngine* engine = EngineOf(m_manager);
    if (engine == nullptr || m_texture == nullptr)
        return;
    CTQRect src = m_source;
    // A source rectangle without a positive width and height means the whole texture. For example,
    // x from 10 to 10 has width 0 and falls back. The test is negated so that a NaN coordinate
    // takes the fallback too.
    if (!(src.x2 - src.x1 > 0.0f && src.y2 - src.y1 > 0.0f)) {
        const CTQSize* size = m_texture->GetSize();
        src = CTQRect(0.0f, 0.0f, size->width, size->height);
    }
    if (m_rotary[0] > 0.0f) {
        // The pivot counts from the picture's top-left corner, which sits at
        // the node's bounding-box corner.
        engine->TextureRenderRotate(m_texture, m_rotary[1], m_rotary[2], m_box.x1, m_box.y1, m_rotary[0],
                                    1.0f, 1.0f, 0.5f, kNodeRotatedColor);
        // The turned picture is finished here: the source rectangle, m_absolute, m_z and m_color
        // are used only by the drawing below.
        return;
    }
    const CTQVector* a = m_absolute;
    // The source is passed as a corner plus width and height, not as two corners.
    engine->TextureRender4V(m_texture, a[0].x, a[0].y, a[1].x, a[1].y, a[2].x, a[2].y, a[3].x, a[3].y, src.x1,
                            src.y1, src.x2 - src.x1, src.y2 - src.y1, m_z, m_color);
}

// Maps a point in the bounding box linearly to the source rectangle and reads that texel. With a
// box from 0 to 100 and a source from 50 to 100, x = 50 gives 50 + 50 * 50 / 100 = 75. A point
// outside the node, or no texture, reads 0.
unsigned CTextureSceneNode::GetPixel(float x, float y) {
    if (m_texture == nullptr || !IsPointInside(x, y))
        return 0;
    CTQRect src = m_source;
    if (!(src.x2 - src.x1 > 0.0f && src.y2 - src.y1 > 0.0f)) {
        const CTQSize* size = m_texture->GetSize();
        src = CTQRect(0.0f, 0.0f, size->width, size->height);
    }
    const float w = m_box.x2 - m_box.x1, h = m_box.y2 - m_box.y1;
    const float u = src.x1 + (x - m_box.x1) * (src.x2 - src.x1) / w;
    const float v = src.y1 + (y - m_box.y1) * (src.y2 - src.y1) / h;
    return m_texture->GetPixel(static_cast<int>(u), static_cast<int>(v));
}

// ---- animation ----

CAnimSceneNode::CAnimSceneNode(CTQSceneManager* manager, ISceneNode* parent, int id, IAnimation* animation)
    : ISceneNode(manager, parent, id) {
    SetTypeName(u"CAnimSceneNode");
    SetAnimation(animation);
}

// m_sprite is not dropped, because SetCurrentFrame takes it from the animation without a Grab.
CAnimSceneNode::~CAnimSceneNode() {
    if (m_animation != nullptr)
        m_animation->Drop();
    if (m_endListener != nullptr)
        m_endListener->Drop();
}

void CAnimSceneNode::SetEndListener(ISceneNodeAnimator* listener) {
    if (listener != nullptr)
        listener->Grab();
    if (m_endListener != nullptr)
        m_endListener->Drop();
    m_endListener = listener;
}

// Clears all that belonged to the old animation. m_sprite must go too, since it was one of that
// animation's frames. The speed is kept until a sequence or a caller sets another.
void CAnimSceneNode::SetAnimation(IAnimation* animation) {
    Stop();
    if (animation != nullptr)
        animation->Grab();
    if (m_animation != nullptr)
        m_animation->Drop();
    m_animation = animation;
    m_sequence = TQAnimSequence{};
    m_custom.clear();
    m_current = -1;
    m_sprite = nullptr;
}

// The sequence is copied into locals first, so an unknown name leaves the current sequence and its
// playing state untouched. On success the node stops but keeps showing its old frame until Play or
// SetCurrentFrame is called.
bool CAnimSceneNode::SetCurrentAnim(const char16_t* name) {
    TQAnimSequence found;
    std::vector<int> custom;
    if (!tessel::CopyAnimSequence(m_animation, name, found, custom))
        return false;
    Stop();
    m_custom = std::move(custom);
    m_sequence = found;
    SetAnimationSpeed(found.speed);
    return true;
}

bool CAnimSceneNode::SetCurrentFrame(int index) {
    // Checked against the animation's frames (a sequence's count says nothing
    // about which frames exist).
    if (m_animation == nullptr || index < 0 || index >= m_animation->GetFrameCount()) {
        // m_current keeps its value here, but GetCurrentFrame still answers -1 because it tests
        // m_sprite.
        m_sprite = nullptr;
        return false;
    }
    m_current = index;
    m_sprite = m_animation->GetFrame(index);
    if (m_sprite != nullptr)
        m_sprite->SetZ(m_z, -1);
    return true;
}

// Sets the signed distance between frames and shows the first one. Frames are numbered row by row,
// so with 8 columns up is -8, down is 8, left is -1 and right is 1.
void CAnimSceneNode::Play() {
    m_playing = true;
    // With 0 here, the next OnAnimate steps at once if its clock value has already reached
    // m_speed.
    m_lastStep = 0;
    const int start = m_sequence.startFrame;
    switch (m_sequence.direction) {
    case ANIM_DIR_UP:
        m_step = -(m_animation != nullptr ? m_animation->GetCols() : 1);
        m_current = start;
        break;
    case ANIM_DIR_LEFT:
        m_step = -1;
        m_current = start;
        break;
    case ANIM_DIR_RIGHT:
        m_step = 1;
        m_current = start;
        break;
    case ANIM_DIR_DOWN:
        m_step = m_animation != nullptr ? m_animation->GetCols() : 1;
        m_current = start;
        break;
    case ANIM_DIR_CUSTOM:
        m_customIndex = 0;
        m_step = 1;
        // An empty list gives -1, which SetCurrentFrame refuses, so nothing is drawn.
        m_current = m_custom.empty() ? -1 : m_custom[0];
        break;
    default:
        m_current = 0;
        break;
    }
    if (!SetCurrentFrame(m_current))
        m_current = -1;
}

// Moves one frame on and deals with the end of the sequence. It does not look at m_playing; its
// callers decide when a step is due.
void CAnimSceneNode::Step() {
    const int start = m_sequence.startFrame, count = m_sequence.frameCount;
    const int cols = m_animation != nullptr ? m_animation->GetCols() : 1;
    const int dir = m_sequence.direction;
    if (dir >= ANIM_DIR_UP && dir <= ANIM_DIR_DOWN) {
        // Computed in 64 bits, because adding the step or multiplying columns by the frame count
        // could overflow an int.
        long long next = static_cast<long long>(m_current) + m_step;
        // The limit is the last frame of the sequence. Going right from 4 with 3 frames it is 6;
        // going up from 20 with 8 columns and 3 frames it is 20 - 16 = 4.
        long long limit = dir == ANIM_DIR_UP      ? start - static_cast<long long>(cols) * (count - 1)
                          : dir == ANIM_DIR_LEFT  ? static_cast<long long>(start) - count + 1
                          : dir == ANIM_DIR_RIGHT ? static_cast<long long>(start) + count - 1
                                                  : start + static_cast<long long>(cols) * (count - 1);
        const bool forward = dir == ANIM_DIR_RIGHT || dir == ANIM_DIR_DOWN;
        // Both ends are tested because a ping-pong sequence also runs back past its start.
        const bool end = forward ? (next > limit || next < start) : (next < limit || next > start);
        if (end) {
            if (m_endListener != nullptr)
                m_endListener->AnimateNode(this, m_lastStep);
            if (m_sequence.mode == ANIM_MODE_LOOP) {
                next = start;
            } else if (m_sequence.mode == ANIM_MODE_PINGPONG) {
                // Turns round without showing the end frame twice. With limit 6, next is 7; the
                // step becomes -1 and next becomes 7 - 2 = 5.
                m_step = -m_step;
                next += 2LL * m_step;
            } else {
                // Returns before m_current changes, so the last frame stays on screen.
                Stop();
                return;
            }
        }
        m_current =
            static_cast<int>(std::clamp(next, -1LL, static_cast<long long>(tessel::kMaxSequenceFrames)));
        SetCurrentFrame(m_current);
    } else if (dir == ANIM_DIR_CUSTOM) {
        int index = m_customIndex + m_step;
        if (index < 0 || index >= count) {
            if (m_endListener != nullptr)
                m_endListener->AnimateNode(this, m_lastStep);
            if (m_sequence.mode == ANIM_MODE_LOOP) {
                index = 0;
            } else if (m_sequence.mode == ANIM_MODE_PINGPONG) {
                m_step = -m_step;
                // The same turn, on list positions. A list of one entry gives 1 - 2 = -1, which
                // the range test below skips, so the frame stays as it is.
                index += 2 * m_step;
            } else {
                Stop();
                return;
            }
        }
        m_customIndex = index;
        if (index >= 0 && index < static_cast<int>(m_custom.size())) {
            m_current = m_custom[static_cast<size_t>(index)];
            SetCurrentFrame(m_current);
        }
    }
}

// Leaves the node stopped even if it was playing before.
void CAnimSceneNode::NextFrame() {
    Resume();
    Step();
    Stop();
}

void CAnimSceneNode::OnAnimate(float time, uint32_t now) {
    if (!m_playing)
        return;
    // Unsigned subtraction stays right when the clock wraps round. One call makes at most one
    // step, so a long delay is not caught up.
    if (now - m_lastStep >= m_speed) {
        m_lastStep = now;
        Grab();
        Step();
        Drop();
    }
    ISceneNode::OnAnimate(time, now);
}

void CAnimSceneNode::Render() {
    if (m_visible)
        m_manager->RegisterNodeForRendering(this, ESRP_PICTURES);
}

void CAnimSceneNode::Draw() {
    ITQEngine* engine = EngineOf(m_manager);
    const CTQVector* a = m_absolute;
    if (engine != nullptr && m_sprite != nullptr)
        engine->SpriteRender4V(m_sprite, a[0].x, a[0].y, a[1].x, a[1].y, a[2].x, a[2].y, a[3].x, a[3].y);
}

// ---- text ----

CTextSceneNode::CTextSceneNode(CTQSceneManager* manager, ISceneNode* parent, int id,
                               const std::u16string& text, IGUIFont* font, const CTQColor& color)
    : ISceneNode(manager, parent, id), m_text(text), m_font(font), m_color(color) {
    SetTypeName(u"CTextSceneNode");
    if (m_font != nullptr)
        m_font->Grab();
}

CTextSceneNode::~CTextSceneNode() {
    if (m_font != nullptr)
        m_font->Drop();
}

void CTextSceneNode::Render() {
    if (m_visible)
        m_manager->RegisterNodeForRendering(this, ESRP_TEXTS);
}

void CTextSceneNode::Draw() {
    if (m_font == nullptr || m_text.empty())
        return;
    // The font is shared, so its former colour is put back after drawing.
    CTQColor old = m_font->SetColor(m_color);
    m_font->DrawAligned(m_box, m_text.c_str(), 0, 0, m_z);
    m_font->SetColor(old);
}

// ---- animators ----

void CSceneNodeAnimatorFly::AnimateNode(ISceneNode* node, uint32_t ms) {
    // The argument is a clock value, not an interval, so the first call only notes it and moves
    // nothing.
    if (!m_started) {
        m_started = true;
        m_last = ms;
        return;
    }
    // At 50 pixels per second, calls at 1000 and 1020 give 0.02 seconds and a move of 1 pixel.
    const float seconds = static_cast<float>(ms - m_last) / 1000.0f;
    m_last = ms;
    node->Move(m_vx * seconds, m_vy * seconds);
}
