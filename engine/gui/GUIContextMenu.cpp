/*
 * Runs a pop-up menu as a column of child buttons with two optional scroll buttons. Items come
 * from AddItem or from the skin table, and changes of items, item height, scroll position or size
 * end in Layout, which decides where a button stands and whether it shows. Presses and focus
 * losses of the buttons arrive in OnEvent as GUI events and become scrolling, a message to the
 * parent, or the menu's removal.
 */
#include "gui/GUIContextMenu.h"

#include <algorithm>

#include "gui/GUIButton.h"
#include "gui/GUISkinTable.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

namespace {
// A skin listing more items than any menu could hold is cut here.
constexpr int kMaxSkinItems = 1024;
// Ids of the scroll buttons, apart from the items' (their places from 0).
constexpr int kUpId = -2;
constexpr int kDownId = -3;

// The menu's buttons. A disabled button ignores every event, but the focus
// can still land on one (a press over it gives it the focus); its losing the
// focus must reach the menu all the same, or the menu would stay open.
class CMenuButton : public CGUIButton {
public:
    using CGUIButton::CGUIButton;
    bool OnEvent(const InputEvent& event) override {
        if (!m_enabled && event.type == EET_GUI_EVENT && event.gui.guiKind == EGET_ELEMENT_FOCUS_LOST)
            return IGUIElement::OnEvent(event);
        return CGUIButton::OnEvent(event);
    }
};
} // namespace

CGUIContextMenu::CGUIContextMenu(int id, const CTQRect& rect, IGUIEnvironment* environment,
                                 IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
}

CGUIContextMenu::~CGUIContextMenu() {
    for (CGUIButton* item : m_items)
        item->Drop();
    if (m_up != nullptr)
        m_up->Drop();
    if (m_down != nullptr)
        m_down->Drop();
    if (m_bkImage != nullptr)
        m_bkImage->Drop();
}

void CGUIContextMenu::SetBkImage(ITexture* texture) {
    // The new reference is taken before the old one is given up, so that setting the same picture
    // again cannot destroy it in between.
    if (texture != nullptr)
        texture->Grab();
    if (m_bkImage != nullptr)
        m_bkImage->Drop();
    m_bkImage = texture;
}

CGUIButton* CGUIContextMenu::GetItem(int index) const {
    return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(index)]
                                                                  : nullptr;
}

int CGUIContextMenu::IndexOf(const IGUIElement* item) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == item)
            return static_cast<int>(i);
    return -1;
}

bool CGUIContextMenu::Owns(const IGUIElement* element) const {
    return element == this || IsAncestorOf(element);
}

CGUIButton* CGUIContextMenu::MakeButton(const CTQSize& size) {
    // The id is the index the button is about to get, so a caller must append it to m_items before
    // making another.
    auto* button = new CMenuButton(static_cast<int>(m_items.size()),
                                   CTQRect(0.0f, 0.0f, size.width, size.height), m_environment, this);
    button->SetZBuffer(m_zValue);
    return button;
}

CTQRect CGUIContextMenu::ItemArea() const {
    CTQRect area = m_absRect;
    if (m_up != nullptr && m_up->IsVisible())
        area.y1 = std::max(area.y1, m_up->GetAbsoluteRect().y2);
    if (m_down != nullptr && m_down->IsVisible())
        area.y2 = std::min(area.y2, m_down->GetAbsoluteRect().y1);
    return area;
}

void CGUIContextMenu::Layout() {
    const CTQSize own = GetAbsoluteSize();
    // The scroll buttons are moved first because ItemArea reads their absolute rectangles; asked
    // earlier, it would answer from their old places.
    if (m_up != nullptr) {
        CTQSize s = m_up->GetAbsoluteSize();
        m_up->MoveTo((own.width - s.width) / 2.0f, 0.0f);
    }
    if (m_down != nullptr) {
        CTQSize s = m_down->GetAbsoluteSize();
        m_down->MoveTo((own.width - s.width) / 2.0f, own.height - s.height);
    }
    const CTQRect area = ItemArea();
    const float width = m_itemWidth > 0.0f ? m_itemWidth : own.width;
    int shown = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        CGUIButton* item = m_items[i];
        // Relative to the menu. With an up button 16 high, items of 20 and m_first 2, item 3 gets
        // 16 + (3 - 2) * 20 = 36, while item 0 lands at -24, above the area.
        float top =
            area.y1 - m_absRect.y1 + (static_cast<float>(i) - static_cast<float>(m_first)) * m_itemHeight;
        item->SetRect(0.0f, top, width, m_itemHeight);
        const CTQRect& r = item->GetAbsoluteRect();
        // An item must fit whole: in an area 70 high three items of 20 show, and the fourth, from
        // 60 to 80, is hidden. SUBITEM_COUNT can lower that number but not raise it.
        bool inside = r.y1 >= area.y1 && r.y2 <= area.y2 && static_cast<int>(i) >= m_first &&
                      (m_visibleCount <= 0 || shown < m_visibleCount);
        item->SetVisible(inside);
        shown += inside ? 1 : 0;
    }
    // The scroll buttons work only where there is something to scroll to.
    if (m_up != nullptr)
        m_up->SetEnable(m_first > 0);
    // Reads the visibility the loop above has just set. The last test is for an area too low for
    // even one item: the last item never shows there, yet the button still stops at the last
    // index.
    if (m_down != nullptr)
        m_down->SetEnable(!m_items.empty() && !m_items.back()->IsVisible() &&
                          m_first < static_cast<int>(m_items.size()) - 1);
}

void CGUIContextMenu::OnSizeChanged() {
    Layout();
}

CGUIButton* CGUIContextMenu::AddItem(const std::u16string& text) {
    const float width = m_itemWidth > 0.0f ? m_itemWidth : GetAbsoluteSize().width;
    CGUIButton* item = MakeButton(CTQSize(width, m_itemHeight));
    item->SetText(text);
    item->SetFont(m_font);
    item->SetTextColor(m_textColor);
    item->SetBkHoverColor(m_bkHoverColor);
    item->SetHAlign(m_hAlign);
    m_items.push_back(item);
    Layout();
    return item;
}

bool CGUIContextMenu::SetEnabledItem(int index, bool enabled) {
    CGUIButton* item = GetItem(index);
    if (item != nullptr)
        item->SetEnable(enabled);
    return item != nullptr;
}

void CGUIContextMenu::SetItemHeight(float height) {
    // An item of no height would make every item fit and none show.
    if (!(height >= 1.0f))
        return;
    m_itemHeight = height;
    Layout();
}

void CGUIContextMenu::ScrollItems(int items) {
    // The last item may be scrolled up to the top of the area, so five items allow 0 to 4; an
    // empty menu stays at 0.
    int last = std::max(0, static_cast<int>(m_items.size()) - 1);
    m_first = std::clamp(m_first + items, 0, last);
    Layout();
}

void CGUIContextMenu::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr) {
        if (m_bkColor.a > 0.0f)
            engine->RenderFillRect(m_absRect.x1, m_absRect.y1, m_absRect.x2, m_absRect.y2,
                                   m_bkColor.GetHWColor(), m_zValue);
        if (m_bkImage != nullptr)
            engine->TextureRenderStretch(m_bkImage, m_absRect.x1, m_absRect.y1, m_absRect.x2, m_absRect.y2,
                                         m_zValue, 0xFFFFFFFEu);
    }
    IGUIElement::Draw();
}

bool CGUIContextMenu::OnEvent(const InputEvent& event) {
    if (event.type != EET_GUI_EVENT)
        return IGUIElement::OnEvent(event);
    IGUIElement* caller = event.gui.caller;
    switch (event.gui.guiKind) {
    case EGET_ELEMENT_FOCUS_LOST:
        // The focus leaves the menu and its items for something else (or for
        // nothing): the menu goes. Whoever sent the event holds the menu until
        // it has been handled, so taking it out of the tree here is safe.
        if (Owns(caller) && !Owns(event.gui.element)) {
            Remove();
            return false;
        }
        break;
    case EGET_BUTTON_LDOWN:
        // The null test matters because a missing scroll button is null too and would match an
        // event without a caller.
        if (caller != nullptr && (caller == m_up || caller == m_down)) {
            // Five steps of a fifth of an item each: one item per click.
            ScrollItems(caller == m_up ? -1 : 1);
            // The focus goes from the pressed button to the menu; both are owned, so this does not
            // close it.
            if (m_environment != nullptr)
                m_environment->SetFocus(this);
            return true;
        }
        // m_items keeps its reference to a button that was moved elsewhere, so the parent is
        // checked as well. A press on a disabled item is used up without a choice.
        if (int index = IndexOf(caller); index >= 0 && caller->GetParent() == this) {
            if (!caller->IsEnabled())
                return true;
            // Set before the parent is told, so that its handler can already ask GetSelected.
            m_selected = index;
            if (m_parent != nullptr) {
                IGUIElement* parent = m_parent;
                // The parent's handler may take the menu or the parent itself out of the tree. The
                // references keep both alive until the call has returned, and the local pointer
                // stays good if m_parent changes.
                Grab();
                parent->Grab();
                parent->OnEvent(tessel::gui::MakeGuiEvent(this, caller, EGET_MENU_ITEM_SELECTED));
                parent->Drop();
                Drop();
            }
            return true;
        }
        break;
    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIContextMenu::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    CTQScriptFile* skin = skinTable.Skin();
    ITQEngine* engine = skinTable.Engine();
    if (!skinTable.IsOpen())
        return;
    m_visibleCount = skin->Getfieldint("SUBITEM_COUNT", m_visibleCount);
    int height = skin->Getfieldint("SUBITEM_HEIGHT", static_cast<int>(m_itemHeight));
    // A height below 1 leaves the old one in force, as in SetItemHeight, while a negative width
    // becomes 0, the menu's own width.
    if (height >= 1)
        m_itemHeight = static_cast<float>(height);
    m_itemWidth =
        static_cast<float>(std::max(0, skin->Getfieldint("SUBITEM_WIDTH", static_cast<int>(m_itemWidth))));
    std::u16string file = skin->Getfieldwchar("FILE", u"");
    if (!file.empty())
        SetBkImage(engine->TextureLoad(file.c_str(), false));
    auto scrollButton = [&](const char* key, int id) -> CGUIButton* {
        CGUIButton* button = nullptr;
        // A found field stays on the script's stack until Freefield, which is why the button can
        // load its attributes from there. Any way out after this point must free it too.
        if (!skin->Findfield(key))
            return nullptr;
        if (skin->IsTable(-1)) {
            CTQSize size(16.0f, 16.0f);
            skin->GetfieldSize("SIZE", size);
            button = new CMenuButton(id, CTQRect(0.0f, 0.0f, size.width, size.height), m_environment, this);
            button->LoadAttributes(nullptr, true);
            // Set again after loading, so that the size read above decides over one the attributes
            // may have given.
            button->SetSize(size.width, size.height);
            button->SetZBuffer(m_zValue);
        }
        skin->Freefield();
        return button;
    };
    if (m_up == nullptr)
        m_up = scrollButton("EMENU_BTN_UP", kUpId);
    if (m_down == nullptr)
        m_down = scrollButton("EMENU_BTN_DOWN", kDownId);
    if (skin->Findfield("EMENU_ITEM_LIST")) {
        if (skin->IsTable(-1)) {
            int count = skin->GetArrayCount();
            const float width = m_itemWidth > 0.0f ? m_itemWidth : GetAbsoluteSize().width;
            for (int i = 1; i <= count && i <= kMaxSkinItems; ++i) {
                if (!skin->GetArrayItem(i))
                    continue;
                if (skin->IsTable(-1)) {
                    CGUIButton* item = MakeButton(CTQSize(width, m_itemHeight));
                    item->LoadAttributes(nullptr, true);
                    m_items.push_back(item);
                }
                skin->FreeArrayItem();
            }
        }
        skin->Freefield();
    }
    Layout();
}
