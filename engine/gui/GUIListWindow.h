#pragma once

#include <memory>
#include <vector>

#include "tessel/gui/IGUIElement.h"

class CGUIScrollBars;

// A scrolling canvas: items keep their own positions inside it, and the
// scroll range reaches their right and bottom edges. Type "CGUIListWindow"
// (its creation handles say "GUIListWindow").
class TQ_API CGUIListWindow : public IGUIElement {
public:
    CGUIListWindow(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIListWindow() override;

    static constexpr const char16_t* kTypeName = u"CGUIListWindow";

    bool OnEvent(const InputEvent& event) override;
    void LoadAttributes(const char* table, bool onStack) override;
    void OnSizeChanged() override;
    void RemoveChild(IGUIElement* child) override;

    void AddItem(IGUIElement* element);
    IGUIElement* GetItem(int index) const;
    bool DeleteItem(int index);
    void DeleteAllItem();
    int GetCount() const { return static_cast<int>(m_items.size()); }

    // The rectangle without the visible scroll bars.
    CTQRect GetViewRect() const;
    CGUIScrollBars* GetScrollBars() const { return m_bars.get(); }
    float GetScrollX() const;
    float GetScrollY() const;
    float GetMaxScrollX() const;
    float GetMaxScrollY() const;
    void ScrollTo(float x, float y);

private:
    struct Item {
        IGUIElement* element; // one reference
        CTQVector position;   // relative, unscrolled
    };
    void Layout();
    CTQSize ContentSize() const;
    void Forget(IGUIElement* element);

    std::vector<Item> m_items;
    std::unique_ptr<CGUIScrollBars> m_bars;
};
