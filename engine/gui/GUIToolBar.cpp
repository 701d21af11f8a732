/*
 * Keeps a grid of item slots, each with a name, a count, a caption and an icon button, and lays it
 * out, draws it and turns mouse presses into toolbar events for the parent. Changes of size,
 * spacing or page go through Relayout, which resizes the slot list, places the icons and then
 * calls OnSlotsChanged. The second class spreads the slots over pages by overriding where a slot
 * stands and whether it is shown, so hit testing, adding and counter drawing work for both. A
 * press stores its slot in m_current before the parent is told, so the handler can read it.
 */
#include "gui/GUIToolBar.h"

#include <algorithm>
#include <cmath>

#include "gui/GUIButton.h"
#include "gui/GUIDrawing.h"
#include "gui/GUIPicture.h"
#include "gui/GUISkinTable.h"
#include "gui/GUIStaticText.h"
#include "platform/Text.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

// However large a bar is made, it holds no more slots than this.
constexpr int kMaxSlots = 4096;
constexpr float kPagerButtonWidth = 50.0f;
// Icon buttons use their slot index as id, which is zero or more, so these negative ids cannot
// collide with them.
constexpr int kPrevId = -3;
constexpr int kNextId = -4;
constexpr int kLabelId = -5;

// How many cells of `cell` with `space` between them fit in `room`.
int Fit(float room, float cell, float space) {
    // Written as a negated comparison so that a NaN cell size is refused too. A cell of at least 1
    // and a space of at least 0 also keep the divisor below from being zero.
    if (!(cell >= 1.0f) || !std::isfinite(room) || !std::isfinite(space) || space < 0.0f)
        return 0;
    // The last cell needs no space after it, so one space is added to the room. With room 100,
    // cell 32 and space 4 this is 104 / 36, so 2 cells; room 104 gives 108 / 36, exactly 3.
    double n = std::floor((static_cast<double>(room) + space) / (static_cast<double>(cell) + space));
    // The limit is applied while the value is still a double, because converting one too large for
    // an int is undefined.
    return n < 0.0 ? 0 : static_cast<int>(std::min(n, static_cast<double>(kMaxSlots)));
}

// Takes the pointer by reference and nulls it, so the member cannot be dropped a second time.
void DropSprite(ISprite*& sprite) {
    if (sprite != nullptr)
        sprite->Drop();
    sprite = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// CGUIToolBar

CGUIToolBar::CGUIToolBar(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
                         const CTQSize& itemSize)
    : IGUIElement(id, rect, environment, parent), m_itemSize(itemSize) {
    SetTypeName(kTypeName);
    // Virtual calls made from this constructor reach the versions of this class, not those of a
    // derived one. A derived class that overrides the layout has to call Relayout again once its
    // own members are set.
    Relayout();
}

CGUIToolBar::~CGUIToolBar() {
    for (Slot& slot : m_slots)
        if (slot.icon != nullptr)
            slot.icon->Drop();
    DropSprite(m_background);
}

// Columns times rows that fit completely; a size or item too small for a single cell gives 0 and
// so a bar without slots.
int CGUIToolBar::SlotCapacity() const {
    CTQSize s = GetAbsoluteSize();
    long long n = static_cast<long long>(Fit(s.width, m_itemSize.width, m_spaceW)) *
                  Fit(s.height, m_itemSize.height, m_spaceH);
    return static_cast<int>(std::min<long long>(n, kMaxSlots));
}

// Place relative to the bar, filled row by row. With 3 columns, items of 32 and a space of 4,
// index 4 is column 1, row 1, so its rectangle runs from (36, 36) to (68, 68).
CTQRect CGUIToolBar::SlotPlace(int index) const {
    // At least one column, or the remainder and division below would divide by zero on a bar
    // narrower than one item.
    int cols = std::max(Fit(GetAbsoluteSize().width, m_itemSize.width, m_spaceW), 1);
    float x = static_cast<float>(index % cols) * (m_itemSize.width + m_spaceW);
    float y = static_cast<float>(index / cols) * (m_itemSize.height + m_spaceH);
    return CTQRect(x, y, x + m_itemSize.width, y + m_itemSize.height);
}

bool CGUIToolBar::IsShown(int) const {
    return true;
}

// Same place as SlotPlace, but in the absolute coordinates that drawing and mouse events use. An
// index out of range gives an empty rectangle.
CTQRect CGUIToolBar::GetSlotRect(int index) const {
    if (index < 0 || index >= GetCount())
        return CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    CTQRect r = SlotPlace(index);
    r.Move(m_absRect.x1, m_absRect.y1);
    return r;
}

// Returns -1 for a point in the space between slots. Hidden slots must be skipped, since with
// pages several slots share one place.
int CGUIToolBar::SlotAt(float x, float y) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (!IsShown(i))
            continue;
        CTQRect r = GetSlotRect(i);
        // The right and bottom edges are excluded, so when the spacing is 0 a point on a shared
        // edge belongs to one slot only.
        if (x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2)
            return i;
    }
    return -1;
}

void CGUIToolBar::ClearSlot(Slot& slot) {
    slot.count = 0;
    slot.name.clear();
    slot.caption.clear();
    if (slot.icon != nullptr) {
        // The slot's own reference keeps the button alive while it is taken out of the element
        // tree; only then is that reference given up.
        slot.icon->Remove();
        slot.icon->Drop();
        slot.icon = nullptr;
    }
}

// Must run after anything that changes the bar's size, item size, spacing or page. Slots beyond
// the new capacity lose their items for good: making the bar larger again brings back empty slots.
void CGUIToolBar::Relayout() {
    int capacity = SlotCapacity();
    while (static_cast<int>(m_slots.size()) > capacity) {
        // The icon is a counted raw pointer, so it has to be released before the slot is popped.
        ClearSlot(m_slots.back());
        m_slots.pop_back();
    }
    m_slots.resize(static_cast<size_t>(capacity));
    if (m_current >= capacity)
        m_current = -1;
    const float inset = IconInset();
    for (int i = 0; i < capacity; ++i) {
        CGUIButton* icon = m_slots[static_cast<size_t>(i)].icon;
        if (icon == nullptr)
            continue;
        CTQRect r = SlotPlace(i);
        // SetRect takes a position with a width and height, unlike CTQRect, which takes two
        // corners. The size is held at 0 or more, as an inset over half the item size would make
        // it negative.
        icon->SetRect(r.x1 + inset, r.y1 + inset, std::max(m_itemSize.width - 2.0f * inset, 0.0f),
                      std::max(m_itemSize.height - 2.0f * inset, 0.0f));
        // Icons of slots not shown are disabled as well as hidden. They lie at the same place as
        // icons of the current page and must not react there.
        icon->SetVisible(IsShown(i));
        icon->SetEnable(IsShown(i));
    }
    OnSlotsChanged();
}

void CGUIToolBar::OnSizeChanged() {
    Relayout();
}

void CGUIToolBar::SetItemSize(const CTQSize& size) {
    m_itemSize = size;
    Relayout();
}

void CGUIToolBar::SetSpacing(float width, float height) {
    // NaN, infinite and negative spacing all become 0. Fit would otherwise return 0 cells and the
    // relayout would throw away the items.
    m_spaceW = std::isfinite(width) && width > 0.0f ? width : 0.0f;
    m_spaceH = std::isfinite(height) && height > 0.0f ? height : 0.0f;
    Relayout();
}

// Puts an item into an empty slot or adds to the count of one with the same name; a different name
// is refused. The icon and clip matter only when the slot has no button yet, so adding to an
// existing item keeps its picture.
bool CGUIToolBar::Add(int index, const std::u16string& name, int count, ITexture* icon, const CTQRect& clip,
                      int limit) {
    if (name.empty() || index < 0 || index >= GetCount())
        return false;
    Slot& slot = m_slots[static_cast<size_t>(index)];
    if (!slot.name.empty() && slot.name != name)
        return false;
    // Added in 64 bits, since the sum of two ints can overflow. A limit of -1 means no limit. A
    // total above the limit changes nothing: 8 held plus 5 with a limit of 10 returns false and
    // leaves 8.
    long long total = static_cast<long long>(slot.count) + count;
    if (limit != -1 && total > limit)
        return false;
    slot.count = static_cast<int>(std::clamp<long long>(total, INT32_MIN, INT32_MAX));
    slot.name = name;
    if (slot.icon == nullptr) {
        const float inset = IconInset();
        CTQRect r = SlotPlace(index);
        // The slot keeps the creator's reference, which ClearSlot or the destructor drops. The
        // button is created even without a texture, so a filled slot has an icon either way.
        slot.icon = new CGUIButton(index, CTQRect(r.x1 + inset, r.y1 + inset, r.x2 - inset, r.y2 - inset),
                                   m_environment, this);
        slot.icon->SetParentReceive(true);
        slot.icon->SetZBuffer(m_zValue);
        if (icon != nullptr) {
            const CTQSize* size = icon->GetSize();
            CTQRect part = clip;
            // An empty or inverted clip selects the whole texture.
            if (!(part.x2 - part.x1 > 0.0f && part.y2 - part.y1 > 0.0f))
                part = CTQRect(0.0f, 0.0f, size->width, size->height);
            slot.icon->SetNormalImage(icon, part);
        }
        slot.icon->SetVisible(IsShown(index));
        slot.icon->SetEnable(IsShown(index));
    }
    return true;
}

// Takes the first slot with neither icon nor name. It does not look for a slot already holding
// this name, so the same item can end up in two slots.
bool CGUIToolBar::Append(const std::u16string& name, int count, ITexture* icon, const CTQRect& clip,
                         int limit) {
    if (name.empty())
        return false;
    for (int i = 0; i < GetCount(); ++i) {
        const Slot& slot = m_slots[static_cast<size_t>(i)];
        if (slot.icon == nullptr && slot.name.empty())
            return Add(i, name, count, icon, clip, limit);
    }
    return false;
}

bool CGUIToolBar::Sub(int index, int amount) {
    if (index < 0 || index >= GetCount())
        return false;
    Slot& slot = m_slots[static_cast<size_t>(index)];
    if (slot.name.empty() || slot.count < amount)
        return false;
    // An item that reaches 0 stays in its slot with its name and icon, and only its number is no
    // longer drawn. Remove is what frees the slot.
    slot.count -= amount;
    return true;
}

bool CGUIToolBar::Remove(int index) {
    if (index < 0 || index >= GetCount())
        return false;
    ClearSlot(m_slots[static_cast<size_t>(index)]);
    return true;
}

bool CGUIToolBar::RemoveAll() {
    for (Slot& slot : m_slots)
        ClearSlot(slot);
    return true;
}

int CGUIToolBar::GetItemCount(int index) const {
    return index >= 0 && index < GetCount() ? m_slots[static_cast<size_t>(index)].count : 0;
}

std::u16string CGUIToolBar::GetItemName(int index) const {
    return index >= 0 && index < GetCount() ? m_slots[static_cast<size_t>(index)].name : std::u16string();
}

CGUIButton* CGUIToolBar::GetIcon(int index) const {
    return index >= 0 && index < GetCount() ? m_slots[static_cast<size_t>(index)].icon : nullptr;
}

bool CGUIToolBar::SetItemTip(int index, IGUIElement* tip) {
    CGUIButton* icon = GetIcon(index);
    if (icon == nullptr)
        return false;
    icon->SetToolTip(tip);
    return true;
}

// Sets the caption that DrawCounters writes on the slot, not a pop-up tip. It works on an empty
// slot too, and lasts until the slot is cleared.
bool CGUIToolBar::SetTextTip(int index, const std::u16string& text, const CTQColor& color) {
    if (index < 0 || index >= GetCount())
        return false;
    m_slots[static_cast<size_t>(index)].caption = text;
    m_slots[static_cast<size_t>(index)].captionColor = color;
    return true;
}

bool CGUIToolBar::SetItemTextTip(int index, const std::u16string& text, const CTQColor& background,
                                 const CTQColor& color) {
    CGUIButton* icon = GetIcon(index);
    if (text.empty() || icon == nullptr)
        return false;
    IGUIFont* font = DrawingFont();
    CTQSize extent = font != nullptr ? font->GetTextExtent(text.c_str()) : CTQSize(0.0f, 0.0f);
    // The tip is 10 larger than the text in both directions; without a font it is just 10 by 10.
    // It is created without a parent, as it belongs to the icon and not to the bar's children.
    auto* tip = new CGUIStaticText(-1, CTQRect(0.0f, 0.0f, extent.width + 10.0f, extent.height + 10.0f),
                                   m_environment, nullptr);
    tip->SetText(text);
    tip->SetBkColor(background);
    tip->SetTextColor(color);
    tip->SetParentReceive(false);
    icon->SetToolTip(tip);
    // Gives up the creator's reference, which must come after the icon has been handed the tip.
    tip->Drop();
    return true;
}

// A font set on the element wins over the environment's default. The result can be null, so
// callers check it.
IGUIFont* CGUIToolBar::DrawingFont() {
    if (m_font != nullptr)
        return m_font;
    return m_environment != nullptr ? m_environment->GetFont(u"DEFAULT_EFONT_1") : nullptr;
}

void CGUIToolBar::SendToParent(int kind) {
    if (m_parent == nullptr)
        return;
    IGUIElement* parent = m_parent;
    // The handler may remove the parent or detach this bar from it. The local pointer and the
    // extra reference keep the parent valid until the call returns.
    parent->Grab();
    parent->OnEvent(tessel::gui::MakeGuiEvent(this, nullptr, kind));
    parent->Drop();
}

// Presses inside the bar are reported to the parent and go no further, even when they hit no slot;
// m_current is then -1. A left release inside is swallowed without an event.
bool CGUIToolBar::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return false;
    if (event.type != EET_MOUSE_INPUT_EVENT || !IsPointInside(CTQVector(event.mouse.x, event.mouse.y)))
        return IGUIElement::OnEvent(event);
    int kind = -1;
    switch (event.mouse.mouseKind) {
    case EMIE_LMOUSE_PRESSED_DOWN:
        kind = EGET_TB_LCLICKED;
        break;
    case EMIE_RMOUSE_PRESSED_DOWN:
        kind = EGET_TB_RCLICKED;
        break;
    case EMIE_LMOUSE_DBCLICK:
        kind = EGET_TB_LDBCLICKED;
        break;
    case EMIE_LMOUSE_LEFT_UP:
        return true;
    default:
        return IGUIElement::OnEvent(event);
    }
    m_current = SlotAt(event.mouse.x, event.mouse.y);
    // Keeps the bar alive while the parent's handler runs, as that may remove it. After the Drop
    // the object may be gone, so no member is touched from there on.
    Grab();
    SendToParent(kind);
    Drop();
    return true;
}

// Reads the key from the table on top of the script stack, so the caller must have its skin table
// open. Returns null when the field or the texture is missing; otherwise the caller owns the
// sprite's reference.
ISprite* CGUIToolBar::LoadSprite(const char* key) {
    tessel::gui::SkinTable table(m_environment, nullptr, true);
    CTQScriptFile* skin = table.Skin();
    if (!table.IsOpen() || !skin->Findfield(key))
        return nullptr;
    ISprite* sprite = nullptr;
    if (skin->IsTable(-1)) {
        std::u16string file = skin->Getfieldwchar("FILE", u"");
        ITexture* texture = file.empty() ? nullptr : table.Engine()->TextureLoad(file.c_str(), false);
        if (texture != nullptr) {
            AddResourceName(tessel::gui::TextureKey(texture));
            const CTQSize* size = texture->GetSize();
            // Starts as the whole texture, for skins that give no clip. The sprite is created from
            // a width and height, so a clip from (10, 10) to (42, 42) becomes 32 by 32.
            CTQRect clip(0.0f, 0.0f, size->width, size->height);
            skin->GetfieldRect("CLIP", clip);
            sprite =
                table.Engine()->SpriteCreate(texture, clip.x1, clip.y1, clip.x2 - clip.x1, clip.y2 - clip.y1);
        }
    }
    // Pairs with the Findfield that succeeded above and must run on each path after it, or later
    // reads would look in the wrong table.
    skin->Freefield();
    return sprite;
}

void CGUIToolBar::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    if (!skinTable.IsOpen())
        return;
    CTQScriptFile* skin = skinTable.Skin();
    CTQSize item = m_itemSize;
    skin->GetfieldSize("SUBITEM_SIZE", item);
    // Stored directly rather than through SetItemSize: SetSpacing below does the relayout, so one
    // pass covers both values.
    m_itemSize = item;
    SetSpacing(skin->Getfieldfloat("TOOLBAR_SWIDTH", m_spaceW),
               skin->Getfieldfloat("TOOLBAR_SHIGHT", m_spaceH));
    // The old background is dropped only once a new one has loaded, so a skin without this picture
    // keeps the current one.
    if (ISprite* background = LoadSprite("TOOLBAR_BK_IMG")) {
        DropSprite(m_background);
        m_background = background;
    }
}

void CGUIToolBar::DrawCounters(bool withNumberBack, ISprite* numberBack) {
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    IGUIFont* font = DrawingFont();
    if (engine == nullptr || font == nullptr)
        return;
    // The kerning is set before any text is measured, because the extent found here decides where
    // the number starts.
    font->SetKerningWidth(m_hSpace);
    font->SetKerningHeight(m_vSpace);
    for (int i = 0; i < GetCount(); ++i) {
        const Slot& slot = m_slots[static_cast<size_t>(i)];
        if (!IsShown(i))
            continue;
        CTQRect r = GetSlotRect(i);
        if (slot.count > 0) {
            std::u16string number = platform::AnsiToWide(std::to_string(slot.count));
            CTQSize extent = font->GetTextExtent(number.c_str());
            // Right and bottom aligned with a margin of 1: a slot ending at x = 68 and a number 14
            // wide start at 53.
            float x = r.x2 - 1.0f - extent.width, y = r.y2 - 1.0f - extent.height;
            if (withNumberBack && numberBack != nullptr)
                tessel::gui::DrawStretched(engine, numberBack, CTQRect(x, y, r.x2 - 1.0f, r.y2 - 1.0f));
            CTQColor old = font->SetColor(m_textColor);
            font->Draw(std::trunc(x), std::trunc(y), number.c_str(), m_zValue);
            font->SetColor(old);
        }
        if (!slot.caption.empty()) {
            CTQColor old = font->SetColor(slot.captionColor);
            font->Draw(std::trunc(r.x1 + 1.0f), std::trunc(r.y1 + m_itemSize.height - 14.0f),
                       slot.caption.c_str(), m_zValue);
            font->SetColor(old);
        }
    }
}

void CGUIToolBar::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine == nullptr) {
        IGUIElement::Draw();
        return;
    }
    const CTQRect& r = m_absRect;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    // The previous clipping is saved and put back after the children are drawn, so elements drawn
    // later are not cut to this bar.
    engine->GfxGetClipping(&cx, &cy, &cw, &ch);
    engine->GfxSetClipping(tessel::gui::Pixel(r.x1), tessel::gui::Pixel(r.y1),
                           tessel::gui::Pixel(r.x2 - r.x1), tessel::gui::Pixel(r.y2 - r.y1));
    if (m_bkColor.a > 0.0f)
        engine->RenderFillRect(r.x1, r.y1, r.x2, r.y2, m_bkColor.GetHWColor(), m_zValue);
    if (m_background != nullptr)
        tessel::gui::DrawStretched(engine, m_background, r);
    IGUIElement::Draw();
    engine->GfxSetClipping(cx, cy, cw, ch);
    // Comes after the children so that numbers and captions lie over the icons, and after the
    // clipping is restored, so they are not cut at the bar's edge.
    DrawCounters(false, nullptr);
}

// ---------------------------------------------------------------------------
// CGUIMultiToolBar

CGUIMultiToolBar::CGUIMultiToolBar(int id, const CTQRect& rect, IGUIEnvironment* environment,
                                   IGUIElement* parent, const CTQSize& itemSize, int flag)
    : CGUIToolBar(id, rect, environment, parent, itemSize) {
    SetTypeName(kTypeName);
    CTQSize s = GetAbsoluteSize();
    // The default page is what fits above the pager strip, with at least one slot even in a bar
    // too small for it. The slot count starts equal to it, which gives one page.
    long long cells = static_cast<long long>(std::max(Fit(s.width, m_itemSize.width, m_spaceW), 1)) *
                      std::max(Fit(s.height - kPagerHeight, m_itemSize.height, m_spaceH), 1);
    m_perPage = static_cast<int>(std::min<long long>(cells, kMaxSlots));
    m_slotCount = m_perPage;
    m_prev = new CGUIButton(kPrevId, CTQRect(0.0f, 0.0f, 0.0f, 0.0f), environment, this);
    m_next = new CGUIButton(kNextId, CTQRect(0.0f, 0.0f, 0.0f, 0.0f), environment, this);
    m_label = new CGUIStaticText(kLabelId, CTQRect(0.0f, 0.0f, 0.0f, 0.0f), environment, this);
    m_prev->SetText(u"上一页");
    m_next->SetText(u"下一页");
    for (IGUIElement* part : {static_cast<IGUIElement*>(m_prev), static_cast<IGUIElement*>(m_next),
                              static_cast<IGUIElement*>(m_label)})
        if (IGUIFont* font = environment != nullptr ? environment->GetFont(u"DEFAULT_EFONT_1") : nullptr)
            part->SetFont(font);
    m_label->SetParentReceive(true);
    // The base constructor laid out the slots without the paging overrides, so the layout is
    // repeated now that the page values and pager parts exist.
    Relayout();
}

CGUIMultiToolBar::~CGUIMultiToolBar() {
    for (ISprite** s : {&m_numberBack, &m_currentImage, &m_hoverImage, &m_emptyImage, &m_itemBack})
        DropSprite(*s);
    m_prev->Drop();
    m_next->Drop();
    m_label->Drop();
}

// The result is at least 1, which the divisions by it in SlotPlace, IsShown and GetPages depend
// on.
int CGUIMultiToolBar::PerPage() const {
    // No page size: every slot on the one page.
    return m_perPage >= 1 ? m_perPage : std::max(m_slotCount, 1);
}

int CGUIMultiToolBar::Columns() const {
    return std::max(Fit(GetAbsoluteSize().width, m_itemSize.width, m_spaceW), 1);
}

CTQRect CGUIMultiToolBar::SlotPlace(int index) const {
    // Slots of different pages share the same cells. With 12 per page and 4 columns, index 17 is
    // cell 5, so column 1, row 1, the same place as index 5.
    int cell = index % PerPage();
    int cols = Columns();
    float x = static_cast<float>(cell % cols) * (m_itemSize.width + m_spaceW);
    float y = static_cast<float>(cell / cols) * (m_itemSize.height + m_spaceH);
    return CTQRect(x, y, x + m_itemSize.width, y + m_itemSize.height);
}

bool CGUIMultiToolBar::IsShown(int index) const {
    // m_page counts from 0: with 12 per page, index 17 belongs to page 1, the second one.
    return index / PerPage() == m_page;
}

int CGUIMultiToolBar::GetPages() const {
    if (m_slotCount <= 0)
        return 0;
    int per = PerPage();
    // Rounds up so that a partly filled last page counts: 25 slots at 12 per page give 36 / 12 =
    // 3.
    return (m_slotCount + per - 1) / per;
}

// Counts from 1 for display, and is 0 when there are no slots. SetCurPage counts from 0, so
// passing this result back would move one page on.
int CGUIMultiToolBar::GetCurPage() const {
    return m_slotCount > 0 ? m_page + 1 : 0;
}

std::u16string CGUIMultiToolBar::PageText() const {
    if (m_slotCount <= 0)
        return u"0/0";
    return platform::AnsiToWide(std::to_string(GetCurPage()) + " / " + std::to_string(GetPages()));
}

void CGUIMultiToolBar::SetCurPage(int page) {
    int pages = GetPages();
    // Going back from the first page or on from the last stays where it is. Without pages the
    // upper bound would be -1, below the lower one, which std::clamp does not allow.
    m_page = pages > 0 ? std::clamp(page, 0, pages - 1) : 0;
    Relayout();
}

// Takes the number of slots on a page, not the number of pages; 0 puts all slots on one page.
// Setting the current page again brings it into the new range and lays out the bar.
void CGUIMultiToolBar::SetPageCount(int perPage) {
    m_perPage = std::clamp(perPage, 0, kMaxSlots);
    SetCurPage(m_page);
}

void CGUIMultiToolBar::SetSlotCount(int count) {
    m_slotCount = std::clamp(count, 0, kMaxSlots);
    SetCurPage(m_page);
}

void CGUIMultiToolBar::PlacePager() {
    if (m_prev == nullptr)
        return;
    CTQSize s = GetAbsoluteSize();
    float y = std::max(s.height - kPagerHeight, 0.0f);
    // Once a skin has configured a pager button, both buttons keep their own rectangles and only
    // the label is placed. In a bar 300 wide the default is previous at 0, label from 50 to 250
    // and next at 250.
    if (!m_pagerSkinned) {
        m_prev->SetRect(0.0f, y, kPagerButtonWidth, kPagerHeight);
        m_next->SetRect(std::max(s.width - kPagerButtonWidth, 0.0f), y, kPagerButtonWidth, kPagerHeight);
    }
    m_label->SetRect(kPagerButtonWidth, y, std::max(s.width - 2.0f * kPagerButtonWidth, 0.0f), kPagerHeight);
}

void CGUIMultiToolBar::OnSlotsChanged() {
    // The label is the last pager part to be created, so when it exists the two buttons do too.
    if (m_label == nullptr)
        return;
    if (m_page >= std::max(GetPages(), 1))
        m_page = 0;
    m_label->SetText(PageText());
    PlacePager();
}

bool CGUIMultiToolBar::AddToBlank(const std::u16string& name, int count, ITexture* icon, const CTQRect& clip,
                                  int limit) {
    int i = 0;
    // With no free slot the index ends at GetCount(), which Add refuses, so a full bar returns
    // false.
    while (i < GetCount() && m_slots[static_cast<size_t>(i)].icon != nullptr)
        ++i;
    return Add(i, name, count, icon, clip, limit);
}

bool CGUIMultiToolBar::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return false;
    if (event.type == EET_GUI_EVENT && event.gui.guiKind == EGET_BUTTON_LDOWN &&
        (event.gui.caller == m_prev || event.gui.caller == m_next)) {
        SetCurPage(m_page + (event.gui.caller == m_prev ? -1 : 1));
        return true;
    }
    if (event.type == EET_MOUSE_INPUT_EVENT && IsPointInside(CTQVector(event.mouse.x, event.mouse.y))) {
        if (event.mouse.mouseKind == EMIE_MOUSE_MOVED) {
            // The move is still passed on, so that child elements see it as well.
            m_hover = SlotAt(event.mouse.x, event.mouse.y);
            return IGUIElement::OnEvent(event);
        }
        if (event.mouse.mouseKind == EMIE_RMOUSE_DBCLICK) {
            m_current = SlotAt(event.mouse.x, event.mouse.y);
            Grab();
            SendToParent(EGET_TB_RDBCLICKED);
            Drop();
            return true;
        }
    }
    if (event.type == EET_MOUSE_INPUT_EVENT && event.mouse.mouseKind == EMIE_MOUSE_LEAVE)
        m_hover = -1;
    // Left and right presses and the left double click are handled by the base class; only paging,
    // hover and the right double click are added here.
    return CGUIToolBar::OnEvent(event);
}

void CGUIMultiToolBar::LoadAttributes(const char* table, bool onStack) {
    CGUIToolBar::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    if (!skinTable.IsOpen())
        return;
    CTQScriptFile* skin = skinTable.Skin();
    m_vSpace = skin->Getfieldfloat("VSPACE", m_vSpace);
    int perPage = skin->Getfieldint("TOOLBAR_PAGECOUNT", m_perPage);
    // Without an item count the bar has exactly one page of slots. With 12 per page and a count of
    // 30 there are 3 pages.
    m_slotCount = std::clamp(skin->Getfieldint("TOOLBAR_ITEMCOUNT", std::max(perPage, 0)), 0, kMaxSlots);
    skin->GetfieldColor("BOXCOLOR", m_boxColor);
    m_boxWidth = std::clamp(skin->Getfieldint("BOXWIDTH", m_boxWidth), 0, 64);
    struct Picture {
        const char* key;
        ISprite** slot;
    };
    const Picture pictures[] = {{"TOOLBAR_NUMBK_IMG", &m_numberBack},
                                {"TOOLBAR_ITEMCUR_IMG", &m_currentImage},
                                {"TOOLBAR_ITEMMCUR_IMG", &m_hoverImage},
                                {"TOOLBAR_ITEMNULL_IMG", &m_emptyImage},
                                {"TOOLBAR_ITEMBK_IMG", &m_itemBack}};
    for (const Picture& p : pictures)
        if (ISprite* sprite = LoadSprite(p.key)) {
            DropSprite(*p.slot);
            *p.slot = sprite;
        }
    // Gives the buttons their default places before their skin tables are read. After
    // m_pagerSkinned is set PlacePager no longer moves them, so a button without a table of its
    // own keeps the place it gets here.
    PlacePager();
    for (auto [key, button] : {std::pair<const char*, CGUIButton*>{"TOOLBAR_BTN_PREV", m_prev},
                               std::pair<const char*, CGUIButton*>{"TOOLBAR_BTN_NEXT", m_next}}) {
        if (!skin->Findfield(key))
            continue;
        if (skin->IsTable(-1)) {
            // Remembered because loading the attributes can leave the text empty; the earlier
            // caption is then put back.
            std::u16string text = button->GetText();
            button->LoadAttributes(nullptr, true);
            m_pagerSkinned = true;
            if (button->GetText().empty())
                button->SetText(text);
        }
        skin->Freefield();
    }
    // Applied last, as it clamps the page size, brings the current page into range and does the
    // relayout that the new slot count needs.
    SetPageCount(perPage);
}

void CGUIMultiToolBar::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine == nullptr) {
        IGUIElement::Draw();
        return;
    }
    const CTQRect& r = m_absRect;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    engine->GfxGetClipping(&cx, &cy, &cw, &ch);
    engine->GfxSetClipping(tessel::gui::Pixel(r.x1), tessel::gui::Pixel(r.y1),
                           tessel::gui::Pixel(r.x2 - r.x1), tessel::gui::Pixel(r.y2 - r.y1));
    if (m_bkColor.a > 0.0f)
        engine->RenderFillRect(r.x1, r.y1, r.x2, r.y2, m_bkColor.GetHWColor(), m_zValue);
    if (m_background != nullptr)
        tessel::gui::DrawStretched(engine, m_background, r);
    for (int i = 0; i < GetCount(); ++i) {
        if (!IsShown(i))
            continue;
        CTQRect slot = GetSlotRect(i);
        if (m_itemBack != nullptr)
            tessel::gui::DrawStretched(engine, m_itemBack, slot);
        if (m_emptyImage != nullptr && m_slots[static_cast<size_t>(i)].icon == nullptr)
            tessel::gui::DrawStretched(engine, m_emptyImage, slot);
        if (m_boxWidth > 0 && m_boxColor.a > 0.0f)
            engine->RenderBox(slot.x1, slot.y1, slot.x2, slot.y2, m_boxColor.GetHWColor(), m_boxWidth,
                              m_zValue);
    }
    // Slot backgrounds, empty pictures and boxes are drawn before this and so lie under the icons;
    // the current and hover pictures follow and lie over them.
    IGUIElement::Draw();
    if (m_currentImage != nullptr && m_current >= 0 && IsShown(m_current))
        tessel::gui::DrawStretched(engine, m_currentImage, GetSlotRect(m_current));
    // Relayout resets m_current when slots disappear but leaves m_hover alone, so the hover index
    // needs its upper bound checked here.
    if (m_hoverImage != nullptr && m_hover >= 0 && m_hover < GetCount() && IsShown(m_hover))
        tessel::gui::DrawStretched(engine, m_hoverImage, GetSlotRect(m_hover));
    engine->GfxSetClipping(cx, cy, cw, ch);
    DrawCounters(true, m_numberBack);
}
