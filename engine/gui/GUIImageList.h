#pragma once

#include <vector>

#include "tessel/gui/IGUIElement.h"

class ISprite;
class ITexture;

// A set of pictures of which one is shown, stretched over the element. Type
// "GUIImageList". Buttons keep one of their own for their state looks.
class TQ_API CGUIImageList : public IGUIElement {
public:
    CGUIImageList(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIImageList() override;

    static constexpr const char16_t* kTypeName = u"GUIImageList";

    void Draw() override;
    void LoadAttributes(const char* table, bool onStack) override;

    // Cuts the texture into cells of that size, row by row, left to right.
    void AddImages(ITexture* texture, const CTQSize& cell);
    // Appends the part of the texture; the first picture added is shown.
    void AddImage(ITexture* texture, const CTQRect& rect);
    // False for an index outside the list; a negative index shows nothing.
    bool ShowImage(int index);
    int GetCount() const { return static_cast<int>(m_sprites.size()); }
    int GetShown() const { return m_shown; }
    ISprite* GetImage(int index) const;
    void Clear();

private:
    std::vector<ISprite*> m_sprites;
    int m_shown = -1;
};
