/*
 * Shows one sprite of an animation stretched over a GUI element and advances it with time.
 * SetAnimation takes the animation and clears the sequence, so SetCurrentAnim has to come after it
 * to pick a named one; Play then starts it and Update calls Step when the interval has passed.
 * m_position counts within the sequence, FrameAt turns it into a frame index, and ShowPosition
 * fetches the sprite that Draw uses. The element holds one reference to its animation until that
 * is replaced or the element is destroyed.
 */
#include "gui/GUIAnimationImage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <lua.hpp>

#include "core/AnimSequence.h"
#include "core/TQEngineImpl.h"
#include "gui/GUIPicture.h"
#include "gui/GUISkinTable.h"
#include "platform/Text.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

CGUIAnimationImage::CGUIAnimationImage(int id, const CTQRect& rect, IGUIEnvironment* environment,
                                       IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
    m_sequence = TQAnimSequence{};
}

CGUIAnimationImage::~CGUIAnimationImage() {
    if (m_animation != nullptr)
        m_animation->Drop();
}

IAnimation* CGUIAnimationImage::CreateFromFile(ITQEngine* engine, const std::u16string& file,
                                               const CTQSize& frame, int speed, bool loop) {
    // The negated comparisons refuse NaN as well as sizes below 1, so the divisions further down
    // get a usable divisor.
    if (engine == nullptr || file.empty() || !(frame.width >= 1.0f) || !(frame.height >= 1.0f))
        return nullptr;
    ITexture* sheet = engine->TextureLoad(file.c_str(), false);
    if (sheet == nullptr)
        return nullptr;
    const CTQSize* size = sheet->GetSize();
    // A partial cell at the edge is left out: a sheet 100 wide with frames 32 wide gives 3
    // columns.
    long long cols = static_cast<long long>(size->width / frame.width);
    long long rows = static_cast<long long>(size->height / frame.height);
    // The product is taken in 64 bits so that large counts do not wrap before the limit is
    // checked.
    if (cols < 1 || rows < 1 || cols * rows > tessel::kMaxSequenceFrames)
        return nullptr;
    return engine->AnimationCreate(file.c_str(), 1, file.c_str(), static_cast<int>(cols),
                                   static_cast<int>(rows), static_cast<float>(speed), loop);
}

IAnimation* CGUIAnimationImage::CreateFromSkinTable(ITQEngine* engine, CTQScriptFile* skin,
                                                    const std::u16string& name) {
    auto* impl = dynamic_cast<CTQEngineImpl*>(engine);
    lua_State* L = skin != nullptr ? skin->GetLua() : nullptr;
    if (impl == nullptr || L == nullptr || !lua_checkstack(L, 4))
        return nullptr;
    const int top = lua_gettop(L);
    IAnimation* animation = nullptr;
    if (skin->Findfield("SPRITE_ANIM")) {
        if (lua_istable(L, -1)) {
            // The description is read from the global of that name: lend it
            // the sub-table and give the script its own value back after.
            lua_getglobal(L, "SPRITE_ANIM");
            // The saved global now lies on top, which puts the sub-table at -2; lua_setglobal
            // consumes this copy of it.
            lua_pushvalue(L, -2);
            lua_setglobal(L, "SPRITE_ANIM");
            animation = impl->AnimationFromDescription(name.c_str(), *skin);
            // Cuts off whatever the loader left, so that the saved global at top + 2 is uppermost
            // for lua_setglobal to pop.
            lua_settop(L, top + 2);
            lua_setglobal(L, "SPRITE_ANIM");
        }
    }
    lua_settop(L, top);
    return animation;
}

void CGUIAnimationImage::SetAnimation(IAnimation* animation) {
    // Grab comes before Drop so that setting the same animation again cannot release its last
    // reference in between.
    if (animation != nullptr)
        animation->Grab();
    if (m_animation != nullptr)
        m_animation->Drop();
    m_animation = animation;
    Stop();
    m_sequence = TQAnimSequence{};
    m_custom.clear();
    m_frameCount = 0;
    m_currentFrame = -1;
    m_currentSprite = nullptr;
}

bool CGUIAnimationImage::SetCurrentAnim(const char16_t* name) {
    TQAnimSequence found;
    std::vector<int> custom;
    // Results go into locals first, so a failed lookup leaves the current sequence and playback as
    // they were.
    if (!tessel::CopyAnimSequence(m_animation, name, found, custom))
        return false;
    Stop();
    m_custom = std::move(custom);
    m_sequence = found;
    m_frameCount = found.frameCount;
    m_loopMode = found.mode;
    // A negative speed becomes 0, which makes a step due at every Update.
    m_interval = found.speed < 0 ? 0 : static_cast<uint32_t>(found.speed);
    m_currentFrame = -1;
    m_currentSprite = nullptr;
    return true;
}

// A negative index is a valid request to show nothing and returns true. An index past the end
// returns false and drops the sprite but leaves m_currentFrame as it was.
bool CGUIAnimationImage::SetCurrentFrame(int index) {
    // Checked against the animation's frames, not its sequences.
    if (m_animation == nullptr || index >= m_animation->GetFrameCount()) {
        m_currentSprite = nullptr;
        return false;
    }
    m_currentFrame = index < 0 ? -1 : index;
    m_currentSprite = nullptr;
    if (index >= 0) {
        m_currentSprite = m_animation->GetFrame(index);
        if (m_currentSprite != nullptr)
            m_currentSprite->SetZ(m_zValue, -1);
    }
    return true;
}

void CGUIAnimationImage::SetStartFrame(int frame) {
    m_sequence.startFrame = frame;
    SetCurrentFrame(frame);
}

void CGUIAnimationImage::SetFrameCount(int count) {
    m_frameCount = std::clamp(count, 0, tessel::kMaxSequenceFrames);
    m_sequence.frameCount = m_frameCount;
}

// UP and DOWN move by whole rows. With 4 columns, start 5 and position 2, RIGHT gives 7, LEFT 3,
// DOWN 13 and UP -3, which ShowPosition treats as no frame.
int CGUIAnimationImage::FrameAt(int position) const {
    const int cols = m_animation != nullptr ? std::max(1, m_animation->GetCols()) : 1;
    const int start = m_sequence.startFrame;
    switch (m_sequence.direction) {
    case ANIM_DIR_UP:
        return start - position * cols;
    case ANIM_DIR_LEFT:
        return start - position;
    case ANIM_DIR_RIGHT:
        return start + position;
    case ANIM_DIR_DOWN:
        return start + position * cols;
    case ANIM_DIR_CUSTOM:
        return position >= 0 && position < static_cast<int>(m_custom.size())
                   ? m_custom[static_cast<size_t>(position)]
                   : -1;
    default:
        return 0;
    }
}

void CGUIAnimationImage::ShowPosition() {
    int frame = FrameAt(m_position);
    // Negative frames are caught first because SetCurrentFrame would report success for them.
    if (frame < 0 || !SetCurrentFrame(frame)) {
        m_currentFrame = -1;
        m_currentSprite = nullptr;
    }
}

void CGUIAnimationImage::Play() {
    // The place counts within the sequence; the direction turns it into a
    // frame of the animation, so both ends of the sequence are the same for
    // every direction.
    m_position = 0;
    m_step = 1;
    m_playing = true;
    // Starting the clock here gives the first frame its full interval; an old m_lastTime could
    // make a step due at once.
    if (m_environment != nullptr && m_environment->GetEngine() != nullptr)
        m_lastTime = m_environment->GetEngine()->TimerGetMilliseconds();
    ShowPosition();
}

void CGUIAnimationImage::Stop() {
    m_position = 0;
    m_step = 1;
    m_playing = false;
}

void CGUIAnimationImage::Step() {
    m_position += m_step;
    if (m_position >= 0 && m_position < m_frameCount) {
        ShowPosition();
        return;
    }
    if (m_loopMode == ANIM_MODE_LOOP) {
        m_position = 0;
    } else if (m_loopMode == ANIM_MODE_PINGPONG) {
        // The end frame is not repeated: with 4 frames, position 4 turns into 2, and later -1
        // turns into 1. The clamp holds a one-frame sequence at 0.
        m_step = -m_step;
        m_position = std::clamp(m_position + 2 * m_step, 0, std::max(0, m_frameCount - 1));
    } else {
        // A sequence that plays once ends with nothing shown, not on its last frame.
        m_playing = false;
        m_position = std::clamp(m_position, 0, std::max(0, m_frameCount - 1));
        m_currentFrame = -1;
        m_currentSprite = nullptr;
        return;
    }
    ShowPosition();
}

void CGUIAnimationImage::NextFrame() {
    Step();
    // Cleared after the step, so a manual advance ends playback even when Step wrapped round to
    // the start.
    m_playing = false;
}

void CGUIAnimationImage::Update(float time, uint32_t ms) {
    // Unsigned subtraction stays right when the millisecond counter wraps. Each call makes at most
    // one step: with an interval of 100 and 350 ms passed, one frame is advanced and the remaining
    // time is dropped.
    if (m_enabled && m_playing && ms - m_lastTime >= m_interval) {
        m_lastTime = ms;
        Step();
    }
    IGUIElement::Update(time, ms);
}

void CGUIAnimationImage::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr && m_animation != nullptr && m_currentFrame != -1 && m_currentSprite != nullptr)
        tessel::gui::DrawStretched(engine, m_currentSprite, m_absRect);
    IGUIElement::Draw();
}

void CGUIAnimationImage::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    CTQScriptFile* skin = skinTable.Skin();
    ITQEngine* engine = skinTable.Engine();
    if (skinTable.IsOpen()) {
        std::u16string file = skin->Getfieldwchar("FILE", u"");
        std::u16string animName =
            u"GUI:" + std::u16string(table != nullptr ? platform::AnsiToWide(table) : u"") + u":SPRITE_ANIM";
        // A usable SPRITE_ANIM table wins over FILE. No sequence is selected on this path, so
        // SetCurrentAnim is left to the caller.
        if (IAnimation* fromTable = CreateFromSkinTable(engine, skin, animName)) {
            SetAnimation(fromTable);
        } else if (!file.empty()) {
            bool loop = skin->Getfieldbool("LOOP", false);
            int speed = skin->Getfieldint("SPEED", 100);
            // The element's own size serves as the cell size of the sheet, so it must be at least
            // 1 by 1 for an animation to be made.
            CTQSize size(m_relRect.x2 - m_relRect.x1, m_relRect.y2 - m_relRect.y1);
            IAnimation* animation = CreateFromFile(engine, file, size, speed, loop);
            MoveTo(m_relRect.x1, m_relRect.y1);
            SetVisible(true);
            if (animation != nullptr) {
                SetAnimation(animation);
                SetCurrentAnim(u"loop");
                // Set after SetCurrentAnim, which overwrites m_interval with the sequence's own
                // speed.
                m_interval = speed < 0 ? 0 : static_cast<uint32_t>(speed);
            }
        }
    }
}
