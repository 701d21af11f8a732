#pragma once

#include <memory>

#include "tessel/gui/IGUIElement.h"

class CGUIScrollBars;
class ITexture;

// The page view: it shows the picture the script gives it (SetImage) from its
// top-left corner, clipped to its rectangle, and renders no page of its own.
// A vertical scroll bar (skin "ELIST_SCROLL_V") scrolls a picture taller than
// the view. Type "GUIHtmlView".
class TQ_API CGUIHtmlView : public IGUIElement {
public:
    CGUIHtmlView(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIHtmlView() override;

    static constexpr const char16_t* kTypeName = u"GUIHtmlView";

    void Draw() override;
    bool OnEvent(const InputEvent& event) override;
    // Base keys, "SUBSCROLL_SIZE", "ELIST_SCROLL_V".
    void LoadAttributes(const char* table, bool onStack) override;
    void OnSizeChanged() override;
    void Move(float dx, float dy) override;
    void MoveTo(float x, float y) override;
    void OnParentMoved(float dx, float dy) override;

    // The picture (counted); null clears it.
    void SetImage(ITexture* texture);
    ITexture* GetImage() const { return m_image; }
    // Where the picture's top-left corner lies (absolute), before scrolling.
    CTQVector GetImageOrigin() const { return CTQVector(m_originX, m_originY); }
    CGUIScrollBars& GetScrollBars() { return *m_bars; }

private:
    void UpdateRanges();

    ITexture* m_image = nullptr;
    float m_originX = 0.0f;
    float m_originY = 0.0f;
    std::unique_ptr<CGUIScrollBars> m_bars;
};
