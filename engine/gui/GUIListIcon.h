#pragma once

#include <memory>
#include <vector>

#include "tessel/gui/IGUIElement.h"

class CGUIScrollBars;

// A grid of equally spaced items (any elements moved into the list), with a
// current and a previously clicked item. Type "GUIListIcon".
class TQ_API CGUIListIcon : public IGUIElement {
public:
    CGUIListIcon(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIListIcon() override;

    static constexpr const char16_t* kTypeName = u"GUIListIcon";

    bool OnEvent(const InputEvent& event) override;
    void LoadAttributes(const char* table, bool onStack) override;
    void OnSizeChanged() override;
    void RemoveChild(IGUIElement* child) override;

    void AddItem(IGUIElement* element);
    IGUIElement* GetItem(int index) const;
    bool DeleteItem(int index);
    void DeleteAllItem();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    IGUIElement* GetCurItem() const { return m_current; }
    IGUIElement* GetPrevClick() const { return m_previous; }

    // The cell size; the spacing, when not given, is computed from the width.
    void SetCellSize(const CTQSize& size);
    void SetSpacing(float horizontal, float vertical);
    int GetColumns() const;
    float GetSpacingX() const;
    float GetSpacingY() const;
    // The rectangle without the visible scroll bars.
    CTQRect GetViewRect() const;
    CGUIScrollBars* GetScrollBars() const { return m_bars.get(); }
    float GetScrollY() const;
    float GetMaxScrollY() const;
    void ScrollTo(float y);

private:
    float DefaultSpacing() const;
    float ContentHeight() const;
    void Layout();
    void Forget(IGUIElement* item);

    std::vector<IGUIElement*> m_items; // one reference each
    IGUIElement* m_current = nullptr;
    IGUIElement* m_previous = nullptr;
    CTQSize m_cell{32.0f, 32.0f};
    float m_spaceX = -1.0f; // below 0: not given
    float m_spaceY = -1.0f;
    std::unique_ptr<CGUIScrollBars> m_bars;
};
