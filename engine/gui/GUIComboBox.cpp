/*
 * Builds a drop-down box from a label, an arrow button and a list element that holds one static
 * text for each string. All geometry comes from LayoutParts and LayoutList: whatever changes the
 * items, the size, the direction or the first item shown ends in one of them. The arrow, the
 * scroll bars and the items report to the box as GUI events, while presses on items and the wheel
 * are tested against the open list from raw mouse input. A choice updates the label, closes the
 * list and then tells the parent.
 */
#include "gui/GUIComboBox.h"

#include <algorithm>

#include "gui/GUIButton.h"
#include "gui/GUIDrawing.h"
#include "gui/GUIImageList.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "gui/GUISkinTable.h"
#include "gui/GUIStaticText.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

// ---------------------------------------------------------------------------
// Drop-down

CGUIComboList::CGUIComboList(const CTQRect& rect, IGUIEnvironment* environment, CGUIComboBox* box)
    : IGUIElement(-1, rect, environment, box) {
    m_bars = std::make_unique<CGUIScrollBars>(this);
}

CGUIComboList::~CGUIComboList() {
    if (m_bkImage != nullptr)
        m_bkImage->Drop();
}

void CGUIComboList::SetBkImage(ITexture* texture) {
    // The new texture is grabbed before the old one is dropped, so setting the same texture again
    // cannot free it.
    if (texture != nullptr)
        texture->Grab();
    if (m_bkImage != nullptr)
        m_bkImage->Drop();
    m_bkImage = texture;
}

void CGUIComboList::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr && m_bkImage != nullptr)
        engine->TextureRenderStretch(m_bkImage, m_absRect.x1, m_absRect.y1, m_absRect.x2, m_absRect.y2,
                                     m_zValue, 0xFFFFFFFEu);
    IGUIElement::Draw();
}

// ---------------------------------------------------------------------------
// Combo box

CGUIComboBox::CGUIComboBox(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
                           bool flag)
    : IGUIElement(id, rect, environment, parent), m_flag(flag) {
    SetTypeName(kTypeName);
    m_label = new CGUIStaticText(0, CTQRect(0.0f, 0.0f, 1.0f, 1.0f), environment, this);
    m_arrow = new CGUIButton(1, CTQRect(0.0f, 0.0f, 1.0f, 1.0f), environment, this);
    m_list = new CGUIComboList(CTQRect(0.0f, 0.0f, 0.0f, 0.0f), environment, this);
    m_list->SetVisible(false);
    // The parts start with placeholder sizes, and the layout uses all three, so it runs only when
    // they all exist.
    LayoutParts();
}

CGUIComboBox::~CGUIComboBox() {
    for (CGUIStaticText* item : m_items)
        item->Drop();
    m_label->Drop();
    m_arrow->Drop();
    m_list->Drop();
}

// Both sides must be above 0 to count: an item size of 120 by 0 is ignored as a whole and the
// box's own size is used.
CTQSize CGUIComboBox::ItemSize() const {
    if (m_itemSize.width > 0.0f && m_itemSize.height > 0.0f)
        return m_itemSize;
    return GetAbsoluteSize();
}

void CGUIComboBox::LayoutParts() {
    const CTQSize own = GetAbsoluteSize();
    CTQSize arrow = m_arrow->GetAbsoluteSize();
    // Without a picture of its own the arrow is a square as high as the box.
    if (!m_arrowFitted)
        arrow = CTQSize(own.height, own.height);
    // The arrow sits at the right edge, centred in height, and the label gets the rest. In a box
    // of 150 by 20, a fitted arrow of 16 by 16 goes to x 134, y 2, and the label is 134 wide. An
    // arrow wider than the box leaves the label a width of 0.
    m_arrow->SetRect(own.width - arrow.width, (own.height - arrow.height) / 2.0f, arrow.width, arrow.height);
    m_label->SetRect(0.0f, 0.0f, std::max(0.0f, own.width - arrow.width), own.height);
    LayoutList();
}

void CGUIComboBox::LayoutList() {
    const CTQSize item = ItemSize();
    const int count = static_cast<int>(m_items.size());
    // The list stays full: the first item shown is never so late that fewer
    // than COUNT items would follow it.
    const int lastFirst = m_visibleCount > 0 ? std::max(0, count - m_visibleCount) : 0;
    // With 10 items and a visible count of 4 the last allowed first item is 6, so a request for 8
    // becomes 6 and items 6 to 9 show. Callers may therefore pass any number. A visible count of 0
    // shows all items.
    m_first = std::clamp(m_first, 0, lastFirst);
    int shown = count - m_first;
    if (m_visibleCount > 0)
        shown = std::min(shown, m_visibleCount);
    const float listH = static_cast<float>(shown) * item.height;
    if (m_direction == 0)
        m_list->SetRect(0.0f, GetAbsoluteSize().height, item.width, listH);
    else if (m_direction == 1)
        m_list->SetRect(0.0f, -listH, item.width, listH);
    else
        m_list->SetRect(0.0f, 0.0f, 0.0f, 0.0f);
    CGUIScrollBars* bars = m_list->GetScrollBars();
    // Comes after the list's SetRect, because the bars are laid out in that rectangle and the item
    // width is then read from them.
    bars->Layout();
    // Items leave room for the list's bar when it shows.
    const float itemW = m_direction == 0 || m_direction == 1 ? bars->GetViewSize().width : 0.0f;
    // The bar's range is the item count; its position the first item shown.
    bars->Vertical()->SetRange(static_cast<float>(count));
    bars->Vertical()->SetPos(static_cast<float>(m_first));
    bars->Vertical()->SetStep(1.0f);
    for (int i = 0; i < count; ++i) {
        CGUIStaticText* t = m_items[static_cast<size_t>(i)];
        // The item's place among those shown. A list that opens upwards is filled from the bottom:
        // with 4 items shown, k = 0 gets row 3, next to the box.
        const int k = i - m_first;
        const bool inList = k >= 0 && k < shown;
        if (m_direction == 0)
            t->SetRect(0.0f, static_cast<float>(k) * item.height, itemW, item.height);
        else if (m_direction == 1)
            t->SetRect(0.0f, static_cast<float>(shown - 1 - k) * item.height, itemW, item.height);
        else
            t->SetRect(0.0f, 0.0f, 0.0f, 0.0f);
        // Items outside the shown part are disabled as well as hidden, so they take no input.
        t->SetVisible(inList);
        t->SetEnable(inList);
    }
    // Items added later would lie over the bars, so the bars are moved to the end of the list's
    // children after each layout.
    m_list->BringToTrail(bars->Vertical());
    m_list->BringToTrail(bars->Horizontal());
}

void CGUIComboBox::OnSizeChanged() {
    LayoutParts();
}

// Items already in the list are not recoloured here; they take a colour when added, when hovered
// or left, or through SetItemColor.
void CGUIComboBox::SetTextColor(const CTQColor& color) {
    IGUIElement::SetTextColor(color);
    m_label->SetTextColor(color);
    m_arrow->SetTextColor(color);
}

void CGUIComboBox::SetBkColor(const CTQColor& color) {
    IGUIElement::SetBkColor(color);
    m_label->SetBkColor(color);
    m_arrow->SetBkColor(color);
}

CGUIStaticText* CGUIComboBox::GetItem(int index) const {
    return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(index)]
                                                                  : nullptr;
}

int CGUIComboBox::IndexOf(const IGUIElement* element) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == element)
            return static_cast<int>(i);
    return -1;
}

bool CGUIComboBox::Owns(const IGUIElement* element) const {
    return element == this || IsAncestorOf(element);
}

void CGUIComboBox::AddString(const std::u16string& text) {
    auto* item = new CGUIStaticText(0, CTQRect(0.0f, 0.0f, 0.0f, 0.0f), m_environment, m_list);
    item->SetText(text);
    item->SetBkColor(CTQColor(kItemBackground));
    item->SetTextColor(tessel::gui::Given(m_itemColor) ? m_itemColor : m_textColor);
    item->SetHAlign(m_hAlign);
    item->SetFont(m_font);
    item->SetZBuffer(m_zValue);
    m_items.push_back(item);
    LayoutList();
}

// An index of -1 clears the choice and the label; any other index without an item is ignored.
// Unlike Choose, this tells the parent nothing and leaves the list open or closed as it is.
void CGUIComboBox::SetSelIndex(int index) {
    if (index != -1 && GetItem(index) == nullptr)
        return;
    m_selected = index;
    m_label->SetText(GetString(index));
}

std::u16string CGUIComboBox::GetString(int index) const {
    CGUIStaticText* item = GetItem(index);
    return item != nullptr ? item->GetText() : std::u16string();
}

// Only the one item is recoloured now, but both colours are stored for the whole box: items added
// later and the hover handling use them.
void CGUIComboBox::SetItemColor(int index, const CTQColor& color, const CTQColor& highlight) {
    if (CGUIStaticText* item = GetItem(index))
        item->SetTextColor(color);
    m_itemColor = color;
    m_itemHighlight = highlight;
}

void CGUIComboBox::Clear() {
    for (CGUIStaticText* item : m_items) {
        // Taken out of the list while the box still holds its reference, which is dropped only
        // afterwards.
        item->Remove();
        item->Drop();
    }
    m_items.clear();
    m_selected = -1;
    m_first = 0;
    m_label->SetText(u"");
    LayoutList();
}

void CGUIComboBox::Open(bool open) {
    m_open = open;
    LayoutList();
    m_list->SetVisible(open);
    // The open list lies over whatever the parent drew after the box.
    if (open && m_parent != nullptr)
        m_parent->BringToTrail(this);
}

void CGUIComboBox::SetFirstShown(int first) {
    m_first = first;
    LayoutList();
}

void CGUIComboBox::SetDirection(int direction) {
    m_direction = direction;
    LayoutList();
}

void CGUIComboBox::SetVisibleCount(int count) {
    m_visibleCount = std::max(0, count);
    LayoutList();
}

void CGUIComboBox::SetItemSize(const CTQSize& size) {
    m_itemSize = size;
    LayoutList();
}

void CGUIComboBox::Choose(int index) {
    m_selected = index;
    m_label->SetText(GetString(index));
    // The selection, the label and the list are all settled before the parent is told, so its
    // handler sees the finished state.
    Open(false);
    if (m_parent == nullptr)
        return;
    // The script told of the choice may remove the box: it lives until this
    // call ends.
    IGUIElement* parent = m_parent;
    Grab();
    parent->Grab();
    parent->OnEvent(tessel::gui::MakeGuiEvent(this, nullptr, EGET_COMBOBOX_CHANGED));
    parent->Drop();
    Drop();
}

bool CGUIComboBox::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return IGUIElement::OnEvent(event);
    if (event.type == EET_GUI_EVENT) {
        IGUIElement* caller = event.gui.caller;
        switch (event.gui.guiKind) {
        case EGET_BUTTON_LDOWN:
            if (caller == m_arrow) {
                Open(!m_open);
                return true;
            }
            break;
        case EGET_SCROLLBAR_CHANGED:
            if (m_list->GetScrollBars()->IsBar(caller)) {
                // The bar's range is counted in items, so its offset is an item index once the
                // fraction is cut off.
                SetFirstShown(static_cast<int>(m_list->GetScrollBars()->GetOffsetY()));
                return true;
            }
            break;
        case EGET_ELEMENT_HOVERED:
        case EGET_ELEMENT_LEFT:
            if (IndexOf(caller) >= 0) {
                const bool over = event.gui.guiKind == EGET_ELEMENT_HOVERED;
                const CTQColor& c = over ? m_itemHighlight : m_itemColor;
                caller->SetTextColor(tessel::gui::Given(c) ? c : m_textColor);
            }
            break;
        // Here the caller is the element losing the focus and the other element the one gaining
        // it. A move within the box, such as from the arrow to an item, keeps the list open.
        case EGET_ELEMENT_FOCUS_LOST:
            // The focus went elsewhere: the list closes.
            if (m_open && Owns(caller) && !Owns(event.gui.element))
                Open(false);
            break;
        default:
            break;
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.type == EET_MOUSE_INPUT_EVENT && m_open) {
        const CTQVector p(event.mouse.x, event.mouse.y);
        if (event.mouse.mouseKind == EMIE_LMOUSE_PRESSED_DOWN) {
            // Items scrolled out of the list are hidden and so cannot be chosen.
            for (size_t i = 0; i < m_items.size(); ++i)
                if (m_items[i]->IsVisible() && m_items[i]->IsPointInside(p)) {
                    Choose(static_cast<int>(i));
                    return true;
                }
        }
        if (event.mouse.mouseKind == EMIE_MOUSE_WHEEL && m_list->IsPointInside(p)) {
            // Each wheel event moves the list by one item, however large its value; a positive
            // value shows earlier items. At either end the layout's clamp holds the position.
            SetFirstShown(m_first - (event.mouse.wheel > 0.0f ? 1 : (event.mouse.wheel < 0.0f ? -1 : 0)));
            return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUIComboBox::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    CTQScriptFile* skin = skinTable.Skin();
    ITQEngine* engine = skinTable.Engine();
    if (!skinTable.IsOpen())
        return;
    std::u16string file = skin->Getfieldwchar("FILE", u"");
    if (!file.empty())
        m_list->SetBkImage(engine->TextureLoad(file.c_str(), false));
    skin->GetfieldSize("SUBITEM_SIZE", m_itemSize);
    m_hAlign = skin->Getfieldint("HALIGN", 2);
    m_label->SetHAlign(m_hAlign);
    m_direction = skin->Getfieldint("ECOMBOBOX_DIR", 0);
    if (skin->Findfield("ECOMBOBOX_IMG_ARROW")) {
        if (skin->IsTable(-1)) {
            // The arrow reads the table that Findfield left on the stack, so this must come before
            // Freefield. If that gave it a picture, it takes the picture's size, and the flag
            // makes LayoutParts keep that size instead of using a square.
            m_arrow->LoadAttributes(nullptr, true);
            m_arrow->FitToImage();
            m_arrowFitted = m_arrow->GetImageList()->GetCount() > 0;
        }
        skin->Freefield();
    }
    m_visibleCount = std::max(0, skin->Getfieldint("COUNT", 0));
    m_list->GetScrollBars()->LoadAttributes(skin, true, false);
    m_label->SetFont(m_font);
    m_label->SetTextColor(m_textColor);
    m_label->SetText(GetString(m_selected));
    // Item size, direction and visible count were written straight to the members, not through
    // their setters, so one layout at the end puts them all into effect.
    LayoutParts();
}
