#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tessel/gui/IGUIElement.h"

class CGUIButton;
class CGUIScrollBars;

// A vertical accordion: each group is a push button head with item buttons
// stacked under it; one group is open at a time and only its items show.
// Type "GUIListOffice".
class TQ_API CGUIListOffice : public IGUIElement {
public:
    CGUIListOffice(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIListOffice() override;

    static constexpr const char16_t* kTypeName = u"GUIListOffice";

    bool OnEvent(const InputEvent& event) override;
    void LoadAttributes(const char* table, bool onStack) override;
    void OnSizeChanged() override;
    void RemoveChild(IGUIElement* child) override;

    // A null text or table leaves the button's text or skin as it is. An index
    // outside the groups (or items) appends. Each answers the new index, -1
    // when nothing was made.
    int InsertGroup(int index, const std::u16string* text, const char* table);
    int AppendGroup(const std::u16string* text, const char* table);
    int InsertItem(int group, int index, const std::u16string* text, const char* table);
    int AppendItem(int group, const std::u16string* text, const char* table);

    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    int GetItemCount(int group) const;
    CGUIButton* GetGroupHead(int group) const;
    CGUIButton* GetItem(int group, int index) const;
    int GetOpenGroup() const { return m_open; }
    void OpenGroup(int group);
    const CTQSize& GetGroupSize() const { return m_groupSize; }
    const CTQSize& GetItemSize() const { return m_itemSize; }
    CGUIScrollBars* GetScrollBars() const { return m_bars.get(); }
    float GetScrollY() const;
    float GetMaxScrollY() const;
    void ScrollTo(float y);

private:
    struct Group {
        CGUIButton* head = nullptr;     // one reference
        std::vector<CGUIButton*> items; // one reference each
    };
    CGUIButton* MakeButton(const CTQSize& size, const std::u16string* text, const char* table);
    void Layout();
    float ContentHeight() const;

    std::vector<Group> m_groups;
    CTQSize m_groupSize{0.0f, 24.0f}; // width 0: the list's
    CTQSize m_itemSize{0.0f, 0.0f};   // 0: the list's width, the group head's height
    int m_open = -1;
    std::unique_ptr<CGUIScrollBars> m_bars;
};
