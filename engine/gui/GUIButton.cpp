/*
 * Runs a clickable element that shows one of four pictures or an animation, with text on top.
 * Events set the pressed and hovered flags, and Draw turns those flags into a picture number and a
 * text colour, so the handlers never touch the pictures. Animated looks work the other way: the
 * handlers start a frame range at once through PlayFrames. A press, or a release inside the
 * button, goes to the parent through Report, which also decides whether the raw event follows.
 * LoadAttributes fills all of this from a skin table.
 */
#include "gui/GUIButton.h"

#include <algorithm>
#include <cmath>

#include "gui/GUIAnimationImage.h"
#include "gui/GUIDrawing.h"
#include "gui/GUIImageList.h"
#include "gui/GUISkinTable.h"
#include "platform/Text.h"
#include "tessel/core/IAnimation.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"
#include "tessel/resources/TQScriptFile.h"
#include "tessel/sound/ISound.h"
#include "tessel/sound/ISoundManager.h"

namespace {

// The looks take the first four pictures; a script asking for more cells
// than that gets four.
constexpr int kLooks = 4;

} // namespace

CGUIButton::CGUIButton(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
    m_parentReceive = false;
    // Both parts are made without a parent, so no other element draws, updates or moves them:
    // Draw, Update and FollowRect must do it, and the destructor drops the references created
    // here.
    m_images = new CGUIImageList(-1, m_absRect, environment, nullptr);
    m_anim = new CGUIAnimationImage(-1, m_absRect, environment, nullptr);
}

CGUIButton::~CGUIButton() {
    m_images->Drop();
    m_anim->Drop();
}

// Move, MoveTo and SetSize end here, and Draw calls it again for a rectangle that was changed some
// other way. A part whose four edges already match is left alone.
void CGUIButton::FollowRect() {
    const CTQRect& r = m_absRect;
    for (IGUIElement* part : {static_cast<IGUIElement*>(m_images), static_cast<IGUIElement*>(m_anim)}) {
        const CTQRect& p = part->GetAbsoluteRect();
        if (p.x1 != r.x1 || p.y1 != r.y1 || p.x2 != r.x2 || p.y2 != r.y2)
            part->SetRect(r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
    }
}

void CGUIButton::Move(float dx, float dy) {
    IGUIElement::Move(dx, dy);
    FollowRect();
}

void CGUIButton::MoveTo(float x, float y) {
    IGUIElement::MoveTo(x, y);
    FollowRect();
}

void CGUIButton::SetSize(float w, float h) {
    IGUIElement::SetSize(w, h);
    FollowRect();
}

// ---- pictures ----

void CGUIButton::AddImageGrid(ITexture* texture, const CTQRect& clip, const CTQSize& cell) {
    // Replaces the pictures with whole cells of the clip; a part cell at the right or bottom is
    // left out. A clip of 130 by 30 with cells of 30 by 30 gives 4 columns (4.33 cut down) and 1
    // row. The old pictures are gone even when the input is then refused.
    m_images->Clear();
    // The negated comparisons refuse NaN as well, and a side of at least 1 rules out a division by
    // zero below.
    if (texture == nullptr || !(cell.width >= 1.0f) || !(cell.height >= 1.0f))
        return;
    long long cols = static_cast<long long>((clip.x2 - clip.x1) / cell.width);
    long long rows = static_cast<long long>((clip.y2 - clip.y1) / cell.height);
    if (cols < 1 || rows < 1 || cols * rows > tessel::gui::kMaxCells)
        return;
    for (long long r = 0; r < rows; ++r)
        for (long long c = 0; c < cols; ++c) {
            float x = clip.x1 + c * cell.width, y = clip.y1 + r * cell.height;
            m_images->AddImage(texture, CTQRect(x, y, x + cell.width, y + cell.height));
        }
    m_images->ShowImage(0);
}

void CGUIButton::SetImageList(ITexture* texture, const CTQSize& cell) {
    m_images->Clear();
    m_images->AddImages(texture, cell);
}

// A picture's look comes from its place in the list alone: Draw asks for 0 as normal, 1 as hover,
// 2 as pressed and 3 as disabled. The four setters below all append here, so the order of the
// calls decides.
void CGUIButton::AddLook(ITexture* texture, const CTQRect& clip) {
    m_images->AddImage(texture, clip);
}

void CGUIButton::SetNormalImage(ITexture* texture, const CTQRect& clip) {
    AddLook(texture, clip);
}
void CGUIButton::SetPressImage(ITexture* texture, const CTQRect& clip) {
    AddLook(texture, clip);
}
void CGUIButton::SetHoverImage(ITexture* texture, const CTQRect& clip) {
    AddLook(texture, clip);
}
void CGUIButton::SetDisableImage(ITexture* texture, const CTQRect& clip) {
    AddLook(texture, clip);
}

// The texture side that equals the button's gives the direction, height first. A 320 by 24 texture
// on an 80 by 24 button gives clips starting at x 0, 80, 160 and 240. When neither side is exactly
// equal, the list stays empty.
void CGUIButton::SetAllImage(ITexture* texture, int count) {
    m_images->Clear();
    if (texture == nullptr)
        return;
    const float w = m_absRect.x2 - m_absRect.x1, h = m_absRect.y2 - m_absRect.y1;
    const CTQSize* size = texture->GetSize();
    count = std::clamp(count, 0, kLooks);
    for (int i = 0; i < count; ++i) {
        if (size->height == h)
            AddLook(texture, CTQRect(i * w, 0.0f, (i + 1) * w, h));
        else if (size->width == w)
            AddLook(texture, CTQRect(0.0f, i * h, w, (i + 1) * h));
    }
}

void CGUIButton::SetAllImageEx(ITexture* texture, int count, const CTQVector& first) {
    m_images->Clear();
    if (texture == nullptr)
        return;
    const float w = m_absRect.x2 - m_absRect.x1, h = m_absRect.y2 - m_absRect.y1;
    count = std::clamp(count, 0, kLooks);
    for (int i = 0; i < count; ++i)
        AddLook(texture, CTQRect(first.x + i * w, first.y, first.x + (i + 1) * w, first.y + h));
}

void CGUIButton::FitToImage() {
    if (ISprite* s = m_images->GetImage(0)) {
        const CTQRect& c = s->GetClipRect();
        SetSize(c.x2 - c.x1, c.y2 - c.y1);
    }
}

// Tests the normal picture whichever one is showing, and without stretching: a point 5 right of
// the button's left edge reads the texture 5 right of the clip's left edge.
bool CGUIButton::IsTransparentAt(float x, float y) {
    ISprite* s = m_images->GetImage(0);
    ITexture* t = s != nullptr ? s->GetTexture() : nullptr;
    if (t == nullptr)
        return IGUIElement::IsTransparentAt(x, y);
    const CTQRect& c = s->GetClipRect();
    float px = c.x1 + (x - m_absRect.x1), py = c.y1 + (y - m_absRect.y1);
    // In this form NaN counts as transparent, and the casts below stay within the range of int.
    if (!(px >= 0.0f && py >= 0.0f && px < 1.0e7f && py < 1.0e7f))
        return true;
    return t->GetPixel(static_cast<int>(px), static_cast<int>(py)) < 0x01000000u;
}

// ---- animation ----

bool CGUIButton::SetAnimationFile(const std::u16string& file, const CTQSize& frame, int speed, bool loop) {
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    IAnimation* animation = CGUIAnimationImage::CreateFromFile(engine, file, frame, speed, loop);
    // SetAnimation forgets the old sequence, so the new one is chosen and started only after it.
    // The frame count is taken from the new animation, or is 0 when none could be made.
    SetAnimation(animation);
    SetCurrentAnim(u"loop");
    PlayAnimation();
    ShowAnimation(true);
    m_anim->SetAnimationSpeed(speed);
    m_anim->SetFrameCount(animation != nullptr ? animation->GetFrameCount() : 0);
    return true;
}

// A look that is already playing is not started again, so repeated hover events do not throw it
// back to its first frame. A skipped range leaves m_animState as it was.
void CGUIButton::PlayFrames(const FrameRange& range, int state) {
    if (range[0] == -1 || m_animState == state)
        return;
    m_anim->Stop();
    m_anim->SetStartFrame(range[0]);
    m_anim->SetFrameCount(range[1]);
    m_anim->Play();
    m_animState = state;
}

void CGUIButton::SetAnimation(IAnimation* animation) {
    m_anim->SetAnimation(animation);
}
bool CGUIButton::SetCurrentAnim(const char16_t* name) {
    return m_anim->SetCurrentAnim(name);
}
void CGUIButton::ShowAnimation(bool on) {
    m_anim->SetVisible(on);
}
void CGUIButton::PlayAnimation() {
    m_anim->Play();
}
void CGUIButton::StopAnimation() {
    m_anim->Stop();
}
bool CGUIButton::IsPlayAnim() const {
    return m_anim->IsPlay();
}

// False when sound is off, no file is named or the sound cannot be created. The counter goes up
// before Play gives its result.
bool CGUIButton::PlayClickSound() {
    if (m_soundFile.empty() || !m_hasSound || m_environment == nullptr ||
        m_environment->GetEngine() == nullptr)
        return false;
    ISoundManager* sounds = m_environment->GetEngine()->GetSoundManager();
    ISound* sound = nullptr;
    if (sounds == nullptr || !sounds->Create(&sound, m_soundFile.c_str(), TQSOUND_DEFAULT_FLAGS, 0, 1) ||
        sound == nullptr)
        return false;
    ++m_clicksPlayed;
    return sound->Play(false);
}

// ---- state ----

void CGUIButton::ApplyStateColor(const CTQColor& color) {
    if (tessel::gui::Given(color))
        m_textColor = color;
}

void CGUIButton::SetPressed(bool pressed) {
    m_pressed = pressed;
    if (m_stateColors != nullptr)
        ApplyStateColor(pressed ? m_stateColors->pressed : m_stateColors->normal);
}

// Hover is dropped whether the button is switched on or off. Push and tab buttons keep m_pressed,
// because for them it is a lasting state and not a mouse button held down.
void CGUIButton::SetEnable(bool value) {
    IGUIElement::SetEnable(value);
    m_hovered = false;
    if (!m_tabStyle && !m_pushButton)
        m_pressed = false;
}

void CGUIButton::SetBtnStateCor(const CTQColor& normal, const CTQColor& hot, const CTQColor& pressed) {
    if (m_stateColors == nullptr)
        m_stateColors = std::make_unique<GUIStateColors>();
    // Alpha is judged in whole steps of 1/255: 0.003 * 255 = 0.765 is cut to 0 and counts as not
    // given, while 0.004 gives 1.
    auto alpha = [](const CTQColor& c) { return static_cast<int>(c.a * 255.0f); };
    if (alpha(normal) != 0)
        m_stateColors->normal = normal;
    if (alpha(hot) != 0)
        m_stateColors->hot = hot;
    if (alpha(pressed) != 0)
        m_stateColors->pressed = pressed;
}

// ---- drawing ----

void CGUIButton::Draw() {
    if (!m_visible)
        return;
    FollowRect();
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    const GUIStateColors none;
    const GUIStateColors& colors = m_stateColors != nullptr ? *m_stateColors : none;
    // In animation mode the state colours are skipped along with the pictures, so the text keeps
    // the current m_textColor.
    if (!m_showAnimation) {
        m_images->ShowImage(0);
        // The tests stand in order of rank: a push button that is down shows it even under the
        // mouse, while for the other kinds hover hides the pressed look. The disabled look is set
        // last and wins over all of them.
        if (m_pushButton && m_pressed) {
            m_images->ShowImage(2);
            ApplyStateColor(colors.pressed);
        } else if (m_hovered) {
            if (engine != nullptr && m_bkHoverColor.a > 0.0f)
                engine->RenderFillRect(m_absRect.x1, m_absRect.y1, m_absRect.x2, m_absRect.y2,
                                       m_bkHoverColor.GetHWColor(), m_zValue);
            m_images->ShowImage(1);
            ApplyStateColor(colors.hot);
        } else if (m_pressed) {
            ApplyStateColor(colors.pressed);
            m_images->ShowImage(2);
        } else {
            m_images->ShowImage(0);
            ApplyStateColor(colors.normal);
        }
        if (!m_enabled) {
            ApplyStateColor(colors.disabled);
            m_images->ShowImage(3);
        }
        m_images->Draw();
    }
    m_anim->Draw();
    IGUIFont* font = m_font;
    if (font == nullptr && m_environment != nullptr) {
        SetFont(m_environment->GetFont(u"DEFAULT_EFONT_1"));
        font = m_font;
    }
    if (font != nullptr && !m_text.empty()) {
        // Other elements may draw with the same font object, so its colour is put back afterwards.
        CTQColor old = font->SetColor(m_textColor);
        font->DrawAligned(m_absRect, m_text.c_str(), m_hAlign, 2, m_zValue);
        font->SetColor(old);
    }
    IGUIElement::Draw();
}

void CGUIButton::Update(float time, uint32_t ms) {
    if (m_visible)
        m_anim->Update(time, ms);
    IGUIElement::Update(time, ms);
}

// ---- events ----

bool CGUIButton::Unhandled(const InputEvent& raw) {
    // Raw mouse input reaches the parent only when the button was told to pass it on.
    if (raw.type == EET_MOUSE_INPUT_EVENT && !m_parentReceive)
        return false;
    return IGUIElement::OnEvent(raw);
}

// The GUI event goes first. The raw event follows only if the button passes input on and still has
// the same parent, and only then can the answer be true.
bool CGUIButton::Report(int kind, const InputEvent& raw) {
    if (m_parent == nullptr)
        return false;
    // The handler may remove the button or its parent, so both are held until the end. The local
    // pointer is needed because m_parent may have changed by then.
    Grab();
    IGUIElement* parent = m_parent;
    parent->Grab();
    parent->OnEvent(tessel::gui::MakeGuiEvent(this, nullptr, kind));
    bool answer = m_parentReceive && m_parent == parent ? parent->OnEvent(raw) : false;
    parent->Drop();
    Drop();
    return answer;
}

bool CGUIButton::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return false;
    if (event.type == EET_GUI_EVENT) {
        switch (event.gui.guiKind) {
        case EGET_ELEMENT_FOCUS_LOST:
            if (event.gui.caller == this) {
                if (!m_pushButton && !m_tabStyle)
                    m_pressed = false;
                PlayNormalFrames();
                m_hovered = false;
            }
            break;
        case EGET_ELEMENT_HOVERED:
            if (event.gui.caller == this) {
                m_hovered = true;
                PlayHoverFrames();
                return true;
            }
            break;
        case EGET_ELEMENT_LEFT:
            if (event.gui.caller == this) {
                PlayNormalFrames();
                m_hovered = false;
            }
            break;
        default:
            break;
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.type != EET_MOUSE_INPUT_EVENT)
        return IGUIElement::OnEvent(event);
    const bool inside = IsPointInside(CTQVector(event.mouse.x, event.mouse.y));
    switch (event.mouse.mouseKind) {
    case EMIE_LMOUSE_PRESSED_DOWN:
        // A press elsewhere while the button has the focus only gives up the focus; nothing is
        // toggled or reported.
        if (m_environment != nullptr && m_environment->IsFocus(this) && !inside) {
            m_environment->RemoveFocus(this);
            return false;
        }
        // These steps settle m_pressed by kind. A normal button goes true, false, true and plays
        // its frames and sound. A push button is only flipped, so a second press releases it. A
        // tab button is set to true and stays so until SetPressed clears it.
        if (!m_pushButton)
            m_pressed = true;
        if (!m_tabStyle) {
            m_pressed = !m_pressed;
            if (!m_pushButton) {
                PlayPressFrames();
                PlayClickSound();
                m_pressed = true;
            }
        }
        // The focus is taken before the parent hears of the press, and the release branch below
        // relies on it to bring back the hover look.
        if (m_environment != nullptr && !m_environment->IsFocus(this))
            m_environment->SetFocus(this);
        return Report(EGET_BUTTON_LDOWN, event);
    case EMIE_LMOUSE_LEFT_UP:
        // Done before the inside test, so letting go outside the button also releases it.
        if (!m_pushButton && !m_tabStyle)
            m_pressed = false;
        if (!inside)
            return Unhandled(event);
        if (m_environment != nullptr && m_environment->IsFocus(this)) {
            PlayHoverFrames();
            m_hovered = true;
        }
        return Report(EGET_BUTTON_LUP, event);
    case EMIE_RMOUSE_LEFT_UP:
        if (inside)
            return Report(EGET_BUTTON_RDOWN, event);
        break;
    case EMIE_LMOUSE_DBCLICK:
        if (inside)
            return Report(EGET_BUTTON_LDBCLICK, event);
        break;
    case EMIE_RMOUSE_DBCLICK:
        if (inside)
            return Report(EGET_BUTTON_RDBCLICK, event);
        break;
    default:
        break;
    }
    return Unhandled(event);
}

// ---- skin ----

void CGUIButton::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    CTQScriptFile* skin = skinTable.Skin();
    ITQEngine* engine = skinTable.Engine();
    if (!skinTable.IsOpen())
        return;
    const CTQSize own = GetAbsoluteSize();
    // The present name is the default, so a skin without SOUND_FILE keeps it. The sound switch is
    // then set anew from whether there is a name.
    m_soundFile = skin->Getfieldwchar("SOUND_FILE", m_soundFile.c_str());
    m_hasSound = !m_soundFile.empty();
    auto load = [&](const std::u16string& file) {
        return file.empty() ? nullptr : engine->TextureLoad(file.c_str(), false);
    };
    // A field that is found stays on the script's stack until Freefield, and the reads in between
    // work on it. The two calls must stay paired even when the field is not a table.
    if (skin->Findfield("EBTN_IMG")) {
        if (skin->IsTable(-1)) {
            CTQSize size = own;
            skin->GetfieldSize("SIZE", size);
            CTQRect clip(0.0f, 0.0f, 0.0f, 0.0f);
            bool hasClip = skin->GetfieldRect("CLIP", clip);
            ITexture* texture = load(skin->Getfieldwchar("FILE", u""));
            int count = skin->Getfieldint("COUNT", -1);
            // A count of 0 (or below, other than "none") cuts nothing.
            if (count > 0 && texture != nullptr) {
                const CTQSize* t = texture->GetSize();
                CTQSize cell;
                // A clip is split across its width. Without one, a texture whose width differs
                // from SIZE is a row of cells, and one of equal width is a column. With SIZE 80 by
                // 24 and COUNT 4, textures of 320 by 24 and 80 by 96 both give cells of 80 by 24.
                if (hasClip)
                    cell = CTQSize((clip.x2 - clip.x1) / count, clip.y2 - clip.y1);
                else if (size.width != t->width)
                    cell = CTQSize(t->width / count, t->height);
                else
                    cell = CTQSize(t->width, t->height / count);
                if (hasClip)
                    AddImageGrid(texture, clip, cell);
                else
                    SetImageList(texture, cell);
            }
        }
        skin->Freefield();
    }
    if (skin->Findfield("EBTN_ANIM")) {
        if (skin->IsTable(-1)) {
            CTQSize size = own;
            skin->GetfieldSize("SIZE", size);
            std::u16string sound = skin->Getfieldwchar("SOUND_FILE", u"");
            if (!sound.empty()) {
                m_soundFile = sound;
                m_hasSound = true;
            }
            std::u16string file = skin->Getfieldwchar("FILE", u"");
            m_hoverFrames = {skin->Getfieldint("HOVERS", -1), skin->Getfieldint("HOVERCNT", -1)};
            m_pressFrames = {skin->Getfieldint("PRESSS", -1), skin->Getfieldint("PRESSCNT", -1)};
            m_normalFrames = {skin->Getfieldint("ORDERS", -1), skin->Getfieldint("ORDERCNT", -1)};
            int speed = skin->Getfieldint("EBTN_SPEED", 100);
            bool loop = skin->Getfieldbool("EBTN_LOOP", true);
            SetAnimationFile(file, size, speed, loop);
            // Needs the ranges read above. Without ORDERS nothing changes here, and the whole
            // animation set by SetAnimationFile goes on playing.
            PlayNormalFrames();
            SetShowAnimation(true);
        }
        skin->Freefield();
    }
    // A null result keeps the animation EBTN_ANIM may have set. For a table called Btn the name is
    // GUI:Btn:SPRITE_ANIM.
    if (IAnimation* animation = CGUIAnimationImage::CreateFromSkinTable(
            engine, skin,
            u"GUI:" + std::u16string(table != nullptr ? platform::AnsiToWide(table) : u"") + u":SPRITE_ANIM"))
        SetAnimation(animation);
    // The order must match the picture numbers used in Draw, since AddLook only appends.
    static const char* const kLookTables[4] = {"EBTN_IMG_NORMAL", "EBTN_IMG_HOVER", "EBTN_IMG_PRESS",
                                               "EBTN_IMG_DISABLE"};
    for (const char* key : kLookTables) {
        if (!skin->Findfield(key))
            continue;
        if (skin->IsTable(-1)) {
            CTQRect clip(0.0f, 0.0f, 0.0f, 0.0f);
            skin->GetfieldRect("CLIP", clip);
            AddLook(load(skin->Getfieldwchar("FILE", u"")), clip);
        }
        skin->Freefield();
    }
    // The field is only tested for and popped at once, then read by name from the button's table.
    // Without TEXT the present text stays.
    if (skin->Findfield("TEXT")) {
        skin->Freefield();
        SetText(skin->Getfieldwchar("TEXT", u""));
    }
}
