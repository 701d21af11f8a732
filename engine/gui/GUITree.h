#pragma once

#include <memory>
#include <vector>

#include "tessel/gui/IGUIElement.h"

class CGUIScrollBars;
class CGUITree;

// One item of a tree: an element in the tree holding its content element (a
// child of the item), with its parent item, its siblings, its children and
// whether it is expanded. Type "GUITreeItem".
class TQ_API CGUITreeItem : public IGUIElement {
public:
    CGUITreeItem(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUITreeItem() override;

    static constexpr const char16_t* kTypeName = u"GUITreeItem";

    IGUIElement* GetContent() const { return m_content; }
    CGUITreeItem* GetParentItem() const { return m_parentItem; }
    CGUITreeItem* GetPrevSibling() const { return m_prev; }
    CGUITreeItem* GetNextSibling() const { return m_next; }
    const std::vector<CGUITreeItem*>& GetChildItems() const { return m_childItems; }
    bool IsExpanded() const { return m_expanded; }
    const CTQSize& GetItemSize() const { return m_size; }
    // The height of the items below this one: each child's height, plus the
    // height below each expanded child.
    float HeightBelow() const;
    // How many items stand above this one's level (0 for the top items).
    int Depth() const;

private:
    friend class CGUITree;
    IGUIElement* m_content = nullptr; // counted
    CGUITreeItem* m_parentItem = nullptr;
    CGUITreeItem* m_prev = nullptr;
    CGUITreeItem* m_next = nullptr;
    std::vector<CGUITreeItem*> m_childItems;
    // Open at first: what a script inserts shows until the player closes it.
    bool m_expanded = true;
    CTQSize m_size{0.0f, 0.0f};
};

// A tree of collapsible items: a left press on an item toggles it (expanded
// items show their children, 10 pixels further right; collapsed ones hide
// them) and selects it. Items start expanded. The tree keeps every item alive while it lives; items
// are elements of the tree, their contents elements of the items. Its scroll
// bars scroll the items when they do not fit.
// Type "GUITree".
class TQ_API CGUITree : public IGUIElement {
public:
    CGUITree(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUITree() override;

    static constexpr const char16_t* kTypeName = u"GUITree";
    // How far a child item stands right of its parent item.
    static constexpr float kIndent = 10.0f;

    void Draw() override;
    bool OnEvent(const InputEvent& event) override;
    void LoadAttributes(const char* table, bool onStack) override;
    void OnSizeChanged() override;

    // A new item of the size under the parent item (the top level for null),
    // holding the content element (which becomes the item's child) or nothing.
    // Null when the parent item is not one of this tree's.
    CGUITreeItem* InsertItem(const CTQSize& size, CGUITreeItem* parentItem, IGUIElement* content);
    bool IsItemOf(const IGUIElement* element) const;
    // The shown item under the point, or null.
    CGUITreeItem* ItemAt(const CTQVector& point) const;
    void Toggle(CGUITreeItem* item);
    void SetExpanded(CGUITreeItem* item, bool expanded);
    CGUITreeItem* GetSelected() const { return m_selected; }
    const std::vector<CGUITreeItem*>& GetTopItems() const { return m_top; }
    // The height of all shown items, spacing included, and how far right the
    // widest reaches.
    float GetContentHeight() const { return m_contentHeight; }
    float GetContentWidth() const { return m_contentWidth; }
    void SetSpacing(float width, float height);
    // Places every item: the shown ones one below the other (scrolled by the
    // scroll bars), those under a collapsed item hidden.
    void Layout();
    // The scroll bars ("ELIST_SCROLL_V", "ELIST_SCROLL_H" in the skin).
    CGUIScrollBars* GetScrollBars() const { return m_bars.get(); }

private:
    void Place(CGUITreeItem* item, int depth, bool shown, float& y, float& right);
    void PlaceAll();

    std::vector<CGUITreeItem*> m_top;
    std::vector<CGUITreeItem*> m_all; // one reference each, besides the tree's
    CGUITreeItem* m_selected = nullptr;
    float m_spaceW = 0.0f;
    float m_spaceH = 0.0f;
    float m_contentHeight = 0.0f;
    float m_contentWidth = 0.0f;
    std::unique_ptr<CGUIScrollBars> m_bars;
};
