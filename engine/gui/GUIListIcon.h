#pragma once

#include "gui/GUIListItems.h"

// A grid of equally spaced items (any elements moved into the list), with a
// current and a previously clicked item. Type "GUIListIcon".
class TQ_API CGUIListIcon : public CGUIListItems {
public:
    CGUIListIcon(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);

    static constexpr const char16_t* kTypeName = u"GUIListIcon";

    void LoadAttributes(const char* table, bool onStack) override;

    IGUIElement* GetCurItem() const { return m_current; }
    IGUIElement* GetPrevClick() const { return m_previous; }

    // The cell size; the spacing, when not given, is computed from the width.
    void SetCellSize(const CTQSize& size);
    void SetSpacing(float horizontal, float vertical);
    int GetColumns() const;
    float GetSpacingX() const;
    float GetSpacingY() const;
    void ScrollTo(float y);

protected:
    void Layout() override;
    bool OnMouse(const InputEvent& event) override;
    void OnForget(IGUIElement* element) override;

private:
    float DefaultSpacing() const;
    float ContentHeight() const;

    IGUIElement* m_current = nullptr;
    IGUIElement* m_previous = nullptr;
    CTQSize m_cell{32.0f, 32.0f};
    float m_spaceX = -1.0f; // below 0: not given
    float m_spaceY = -1.0f;
};
