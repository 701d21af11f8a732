#pragma once

#include <memory>
#include <vector>

#include "tessel/gui/IGUIElement.h"

class CGUIScrollBars;

// What the icon list and the list window share: the items they hold (any
// elements moved into them, one reference each, in the order added), their
// scroll bars, and the wheel. Where an item goes is each list's own Layout.
class TQ_API CGUIListItems : public IGUIElement {
public:
    ~CGUIListItems() override;

    bool OnEvent(const InputEvent& event) override;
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
    float GetScrollY() const;
    float GetMaxScrollY() const;

protected:
    CGUIListItems(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);

    struct Item {
        IGUIElement* element; // one reference
        CTQVector origin;     // its relative position when added, unscrolled
    };

    // Places the items and sets the scroll range; called whenever the items,
    // the size or the scroll position change.
    virtual void Layout() = 0;
    // A mouse event other than the wheel's; by default the element's own.
    virtual bool OnMouse(const InputEvent& event);
    // The item is leaving the list: nothing may keep pointing at it.
    virtual void OnForget(IGUIElement* element);

    std::vector<Item> m_items;
    std::unique_ptr<CGUIScrollBars> m_bars;

private:
    void Forget(IGUIElement* element);
};
