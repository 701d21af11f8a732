/*
 * Declares a check box that owns up to two sprites and keeps its label's rectangle apart from the
 * element's own.
 */
#pragma once

#include "tessel/gui/IGUIElement.h"

class ISprite;
class ITexture;

// Two pictures (checked, unchecked) and a label; a left press toggles it.
// Type "GUICheckBox".
class TQ_API CGUICheckBox : public IGUIElement {
public:
    CGUICheckBox(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUICheckBox() override;

    static constexpr const char16_t* kTypeName = u"GUICheckBox";

    void Draw() override;
    bool OnEvent(const InputEvent& event) override;
    void LoadAttributes(const char* table, bool onStack) override;
    void Move(float dx, float dy) override;
    void MoveTo(float x, float y) override;

    // Sends no event to the parent, unlike a left press.
    void SetChecked(bool checked) { m_checked = checked; }
    bool IsChecked() const { return m_checked; }
    void SetCheckImage(ITexture* texture, const CTQRect& clip);
    void SetUncheckImage(ITexture* texture, const CTQRect& clip);
    const CTQRect& GetLabelRect() const { return m_labelRect; }

private:
    // Puts a new sprite in the given member and drops the one it held; on failure the member is
    // unchanged.
    void Replace(ISprite*& sprite, ITexture* texture, const CTQRect& clip);

    // Null until a picture is set; the box holds one reference to each sprite and drops it in the
    // destructor.
    ISprite* m_checkedSprite = nullptr;
    ISprite* m_uncheckedSprite = nullptr;
    bool m_checked = false;
    CTQRect m_boxRect;
    CTQRect m_labelRect;
};
