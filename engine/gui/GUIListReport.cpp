/*
 * Shows rows of text, picture, animation and button cells under a line of column heads, scrolled
 * by two bars. Setters hand an element to SetCell, which takes a reference and hangs it in the
 * tree; UpdateRanges feeds the bars, and PlaceHeads and RefreshView read the offsets back.
 * RefreshView gathers the cells in view in m_shownCells, from which drawing, updating and hit
 * tests work, so a cell outside that list must be hidden. Each row has one cell for each column.
 * m_managed tells the report's bars, heads and cells from the children a script hung there, which
 * OtherChildren lists.
 */
#include "gui/GUIListReport.h"

#include <algorithm>
#include <cmath>

#include "gui/GUIAnimationImage.h"
#include "gui/GUIDrawing.h"
#include "gui/GUIElementWalk.h"
#include "gui/GUIImageList.h"
#include "gui/GUIListCommon.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "gui/GUISkinTable.h"
#include "gui/GUIStaticText.h"
#include "tessel/core/IAnimation.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

constexpr uint16_t kKeyUp = 38;
constexpr uint16_t kKeyDown = 40;

} // namespace

CGUIListReport::CGUIListReport(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
                               bool equalColumns)
    : IGUIElement(id, rect, environment, parent), m_equalColumns(equalColumns) {
    SetTypeName(kTypeName);
    // m_bars is null while the pair is being built, which is why the view rectangles, UpdateRanges
    // and OnSizeChanged test it.
    m_bars = std::make_unique<CGUIScrollBars>(this);
    // The bars are the report's own parts, neither heads, cells nor a
    // script's children.
    m_managed.insert(m_bars->Vertical());
    // Both bars go in directly, not through Manage, so the report takes no reference of its own to
    // them and has none to drop.
    m_managed.insert(m_bars->Horizontal());
    // The bars may have come in through AddChild before they were in m_managed, so the list of
    // other children is built anew without them.
    m_othersDirty = true;
    m_bars->Vertical()->SetStep(m_rowHeight);
    UpdateRanges();
}

CGUIListReport::~CGUIListReport() {
    // The tree's references go with the base; these are the report's own.
    for (Row& row : m_rows)
        for (Cell& cell : row.cells)
            if (cell.element != nullptr)
                cell.element->Drop();
    for (Column& column : m_columns)
        if (column.head != nullptr)
            static_cast<IGUIElement*>(column.head)->Drop();
}

// ---------------------------------------------------------------------------
// Children

void CGUIListReport::Manage(IGUIElement* element) {
    // Takes the report's own reference together with the entry in m_managed. Unmanage only erases
    // the entry, so whoever calls it for a head or cell must also Drop the element once.
    element->Grab();
    m_managed.insert(element);
}

void CGUIListReport::Unmanage(IGUIElement* element) {
    m_managed.erase(element);
}

bool CGUIListReport::AddChild(IGUIElement* child) {
    bool added = IGUIElement::AddChild(child);
    // Heads and cells are in m_managed before they are hung, so only a child from outside makes
    // the list of others stale.
    if (added && !IsManaged(child))
        m_othersDirty = true;
    return added;
}

bool CGUIListReport::InsertChild(IGUIElement* anchor, IGUIElement* child) {
    bool added = IGUIElement::InsertChild(anchor, child);
    if (added && !IsManaged(child))
        m_othersDirty = true;
    return added;
}

void CGUIListReport::RemoveChild(IGUIElement* child) {
    if (child == nullptr || child->GetParent() != this)
        return;
    // For a child the report does not manage this may give up the last reference, so below only
    // its address is looked up. Heads and cells are still held by the report's own reference.
    IGUIElement::RemoveChild(child);
    if (!IsManaged(child)) {
        m_othersDirty = true;
        return;
    }
    if (IsBar(child))
        return;
    // A head or cell that a script took out (or moved elsewhere) is no longer
    // the report's: holding it would keep it alive, and an element the report
    // then came to hang below would own the report in a ring.
    for (Column& c : m_columns)
        if (c.head == child) {
            // The column stays without a head, so column numbers and the cells of the rows still
            // match.
            c.head = nullptr;
            Unmanage(child);
            child->Drop();
            return;
        }
    for (Row& row : m_rows)
        for (Cell& cell : row.cells)
            if (cell.element == child) {
                ReleaseCell(cell);
                return;
            }
}

const std::vector<IGUIElement*>& CGUIListReport::OtherChildren() {
    // Rebuilt only after a child from outside came or went, in the order of m_children. The result
    // is the cache itself: a change only sets the flag, and the list a caller holds is refilled at
    // the next call.
    if (m_othersDirty) {
        m_others.clear();
        for (IGUIElement* child : m_children)
            if (!IsManaged(child))
                m_others.push_back(child);
        m_othersDirty = false;
    }
    return m_others;
}

// ---------------------------------------------------------------------------
// Geometry

CTQRect CGUIListReport::GetViewRect() const {
    CTQRect r = m_bars != nullptr ? m_bars->GetViewRect() : m_absRect;
    // The header takes the top of the bars' view and the rows get the rest: a view from 100 to 300
    // with a header of 24 leaves 124 to 300. A header higher than the view leaves the rows an
    // empty rectangle at its bottom, not one turned upside down.
    r.y1 = std::min(r.y1 + m_headHeight, r.y2);
    return r;
}

CTQRect CGUIListReport::GetHeaderRect() const {
    CTQRect r = m_bars != nullptr ? m_bars->GetViewRect() : m_absRect;
    r.y2 = std::min(r.y1 + m_headHeight, r.y2);
    return r;
}

bool CGUIListReport::IsBar(const IGUIElement* element) const {
    return m_bars != nullptr && m_bars->IsBar(element);
}

float CGUIListReport::GetScrollX() const {
    return m_bars->GetOffsetX();
}

float CGUIListReport::GetScrollY() const {
    return m_bars->GetOffsetY();
}

float CGUIListReport::GetMaxScrollY() const {
    return m_bars->Vertical()->GetRange();
}

float CGUIListReport::GetMaxScrollX() const {
    return m_bars->Horizontal()->GetRange();
}

// Tells the bars how large the content is. Fifty rows of 20 under a header of 24 make 1024;
// against a whole view of 224 that leaves 800 to scroll, the same as 1000 of rows against their
// own area of 200. To be called after a change to the columns, the row count or the heights.
void CGUIListReport::UpdateRanges() {
    if (m_bars == nullptr)
        return;
    float total = 0.0f;
    for (const Column& c : m_columns)
        total = std::max(total, c.x + c.width);
    // The pair measures against its whole view, the header included.
    m_bars->SetContentSize(total, static_cast<float>(m_rows.size()) * m_rowHeight + m_headHeight);
}

// Moves the bars behind heads and cells just added. It edits m_children directly, so no reference
// changes and RemoveChild is not called. From vertical, horizontal, new child the first pass makes
// horizontal, new child, vertical, and the second new child, vertical, horizontal.
void CGUIListReport::KeepBarsLast() {
    for (CGUIScrollBar* bar : {m_bars->Vertical(), m_bars->Horizontal()}) {
        // Searched from the end: a bar lies among the last few children.
        auto it = std::find(m_children.rbegin(), m_children.rend(), bar);
        if (it == m_children.rend() || it == m_children.rbegin())
            continue;
        // The base of a reverse iterator lies one past the element it refers to, so the step to
        // the next one is needed to erase the bar itself.
        m_children.erase(std::next(it).base());
        m_children.push_back(bar);
    }
    // The vertical bar, moved first, now lies before the horizontal one.
}

void CGUIListReport::ScrollTo(float x, float y) {
    float oldX = GetScrollX();
    m_bars->Horizontal()->SetPos(std::isfinite(x) ? x : 0.0f);
    m_bars->Vertical()->SetPos(std::isfinite(y) ? y : 0.0f);
    // Compared with the offset the bar ended up with, not with x, so the heads move only when it
    // really changed. The rows are refreshed either way.
    if (GetScrollX() != oldX)
        PlaceHeads();
    RefreshView();
}

void CGUIListReport::SetHeadHeight(float h) {
    m_headHeight = std::isfinite(h) && h > 0.0f ? h : 0.0f;
    UpdatetShow();
}

void CGUIListReport::SetRowHeight(float h) {
    // Rows of no height would all lie on one line and divide the view by zero.
    m_rowHeight = std::isfinite(h) && h >= 1.0f ? h : 1.0f;
    m_bars->Vertical()->SetStep(m_rowHeight);
    UpdatetShow();
}

void CGUIListReport::SetHeadLine(const CTQColor& color, const CTQColor& light, float space) {
    m_headLineColor = color;
    m_headLineLightColor = light;
    m_headLineSpace = std::isfinite(space) ? space : 0.0f;
}

int CGUIListReport::RowAt(const CTQVector& p) const {
    CTQRect v = GetViewRect();
    // Written as a negated test so that NaN coordinates also answer -1.
    if (!(p.x >= v.x1 && p.x < v.x2 && p.y >= v.y1 && p.y < v.y2))
        return -1;
    // With the rows' area starting at 124, an offset of 30 and rows of 20, a point at y 150 gives
    // (26 + 30) / 20 = 2.8, so row 2. The range is checked on the double, before a cast to int
    // could overflow.
    double row = std::floor((static_cast<double>(p.y) - v.y1 + GetScrollY()) / m_rowHeight);
    return row >= 0.0 && row < static_cast<double>(m_rows.size()) ? static_cast<int>(row) : -1;
}

int CGUIListReport::HeadAt(const CTQVector& p) const {
    CTQRect h = GetHeaderRect();
    if (!(p.x >= h.x1 && p.x < h.x2 && p.y >= h.y1 && p.y < h.y2))
        return -1;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        IGUIElement* head = m_columns[i].head;
        // A head that hangs elsewhere or that PlaceHeads has hidden is passed over.
        if (head != nullptr && head->GetParent() == this && head->IsVisible() && head->IsPointInside(p))
            return static_cast<int>(i);
    }
    return -1;
}

int CGUIListReport::GetFirstShow() const {
    // A row partly scrolled off still counts as the first: an offset of 45 with rows of 20 gives
    // row 2. An empty report answers 0, which is then not a valid row.
    return m_rows.empty() ? 0 : std::min(static_cast<int>(GetScrollY() / m_rowHeight), GetCount() - 1);
}

// ---------------------------------------------------------------------------
// Columns

CGUIStaticText* CGUIListReport::GetHead(int column) const {
    return column >= 0 && column < GetColumnCount() ? m_columns[static_cast<size_t>(column)].head : nullptr;
}

void CGUIListReport::LayOutEqualColumns() {
    CTQRect v = GetViewRect();
    // The width is divided by one more than the number of columns: a view of 300 with two columns
    // gives each 100, at 0 and 100, and leaves 100 free on the right.
    float w = (v.x2 - v.x1) / static_cast<float>(m_columns.size() + 1);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        m_columns[i].x = static_cast<float>(i) * w;
        m_columns[i].width = w;
    }
}

void CGUIListReport::PlaceHeads() {
    const float scrollX = GetScrollX();
    for (Column& c : m_columns) {
        IGUIElement* head = c.head;
        if (head == nullptr || head->GetParent() != this)
            continue;
        // Heads follow the sideways offset only. The rectangle set here is relative to the report;
        // the test below uses the absolute one, so it has to come after. A head that merely
        // touches the header's edge is hidden.
        head->SetRect(c.x - scrollX, 0.0f, c.width, m_headHeight);
        CTQRect hr = head->GetAbsoluteRect();
        CTQRect header = GetHeaderRect();
        bool shown = hr.x1 < header.x2 && hr.x2 > header.x1;
        head->SetVisible(shown);
        head->SetEnable(shown);
    }
}

int CGUIListReport::AddColumn(const std::u16string& text, int width, int headAlign) {
    int index = GetColumnCount();
    Column column;
    if (!m_columns.empty()) {
        // The new column starts where the last one ends: after one at 100 with width 80 it starts
        // at 180. A negative width counts as 0.
        const Column& last = m_columns.back();
        column.x = last.x + last.width;
    }
    column.width = static_cast<float>(std::max(width, 0));
    column.sortable = m_sortDefault;
    auto* head = new CGUIStaticText(index, CTQRect(0.0f, 0.0f, 0.0f, 0.0f), m_environment, nullptr);
    // Entered in m_managed first and hung with the base class's AddChild, so the head does not
    // count among a script's children. The references go from one by new to two with Manage, three
    // with the tree, and back to two after the Drop.
    Manage(head);
    IGUIElement::AddChild(head);
    head->Drop(); // the tree's reference and the report's own remain
    head->SetText(text);
    head->SetFont(m_font);
    head->SetTextColor(m_textColor);
    head->SetZBuffer(m_zValue);
    if (headAlign == 0) {
        head->SetHAlign(0);
        head->SetTextPadding(CTQSize(3.0f, 0.0f));
    } else {
        head->SetHAlign(headAlign);
    }
    column.head = head;
    m_columns.push_back(column);
    // Equal columns get new places and widths all together, so the width passed in is replaced
    // here.
    if (m_equalColumns)
        LayOutEqualColumns();
    // Keeps each row at one cell per column. Other methods check a column against m_columns and
    // then index the row's cells with it, so a shorter row would be read past its end.
    for (Row& row : m_rows)
        row.cells.emplace_back();
    KeepBarsLast();
    UpdateRanges();
    PlaceHeads();
    RefreshView();
    return index;
}

void CGUIListReport::SetHeadText(int column, const std::u16string& text) {
    if (CGUIStaticText* head = GetHead(column))
        head->SetText(text);
}

void CGUIListReport::SetHeadColorFont(const CTQColor& color, IGUIFont* font) {
    for (Column& c : m_columns) {
        if (c.head == nullptr)
            continue;
        c.head->SetTextColor(color);
        if (font != nullptr)
            c.head->SetFont(font);
    }
}

void CGUIListReport::SetColItemTextHAlign(int column, int align) {
    if (column < 0 || column >= GetColumnCount())
        return;
    // Kept for MakeTextCell, which gives it to later cells, and applied below to those already
    // there. A CELL_TEXT cell has an element, since SetCell sets the two together and ReleaseCell
    // clears both.
    m_columns[static_cast<size_t>(column)].cellAlign = align;
    for (Row& row : m_rows) {
        Cell& cell = row.cells[static_cast<size_t>(column)];
        if (cell.kind == CELL_TEXT)
            cell.element->SetHAlign(align);
    }
}

void CGUIListReport::SetColumnPadding(int column, const CTQSize& padding) {
    if (column < 0 || column >= GetColumnCount())
        return;
    m_columns[static_cast<size_t>(column)].padding = padding;
    for (Row& row : m_rows) {
        Cell& cell = row.cells[static_cast<size_t>(column)];
        if (cell.kind == CELL_TEXT)
            cell.element->SetTextPadding(padding);
    }
}

void CGUIListReport::SetColumnSort(int column, bool sortable) {
    if (column >= 0 && column < GetColumnCount())
        m_columns[static_cast<size_t>(column)].sortable = sortable;
}

bool CGUIListReport::IsColumnSortable(int column) const {
    return column >= 0 && column < GetColumnCount() && m_columns[static_cast<size_t>(column)].sortable;
}

void CGUIListReport::OnSizeChanged() {
    if (m_bars == nullptr)
        return;
    // The order matters: the bars give the view, the view gives equal columns their width, the
    // columns give the scroll range, and heads and cells are then placed by the resulting offsets.
    m_bars->Layout();
    if (m_equalColumns && !m_columns.empty())
        LayOutEqualColumns();
    UpdateRanges();
    PlaceHeads();
    RefreshView();
}

// ---------------------------------------------------------------------------
// Cells

CGUIListReport::Row CGUIListReport::NewRow() const {
    Row row;
    row.cells.resize(m_columns.size());
    return row;
}

int CGUIListReport::InsertRow(int row) {
    // The row must lie between 0 and GetCount(), which the callers see to; GetCount() itself
    // appends. The new row's cells are empty.
    m_rows.insert(m_rows.begin() + row, NewRow());
    // The selection stays with its row: with row 4 selected, a row put in at 2 makes it 5. No
    // selection, -1, stays as it is.
    if (m_selIndex >= row)
        ++m_selIndex;
    UpdateRanges();
    // Rows below move down: the view changes only when the row lies above
    // its end.
    if (row < m_shownEnd)
        RefreshView();
    return row;
}

void CGUIListReport::ShowCell(IGUIElement* element, bool shown) {
    element->SetVisible(shown);
    element->SetEnable(shown);
}

void CGUIListReport::ReleaseCell(Cell& cell) {
    IGUIElement* e = cell.element;
    // The cell is emptied before the element is touched, so the table no longer names it when the
    // tree lets it go.
    cell = Cell();
    if (e == nullptr)
        return;
    // If it stayed in the list, drawing and hit tests would use a pointer that the Drop below may
    // have ended.
    auto it = std::find(m_shownCells.begin(), m_shownCells.end(), e);
    if (it != m_shownCells.end())
        m_shownCells.erase(it);
    Unmanage(e);
    // An element that already hangs elsewhere is left there. The base class's RemoveChild is
    // enough, as the report's own would only search the heads and cells again.
    if (e->GetParent() == this)
        IGUIElement::RemoveChild(e);
    e->Drop();
}

void CGUIListReport::SetCell(int row, int column, IGUIElement* element, CellKind kind,
                             const CTQSize& content) {
    Cell& cell = m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    // The same element set again keeps its references; only its kind and size are renewed, and it
    // is placed anew below.
    if (cell.element == element) {
        cell.kind = kind;
        cell.content = content;
    } else {
        ReleaseCell(cell);
        // A script's own child that becomes a cell leaves the others.
        if (element->GetParent() == this)
            m_othersDirty = true;
        // The report's reference is taken before AddChild moves the element, so it lives on
        // whatever its old parent gives up.
        Manage(element);
        // A button given by a script comes out of wherever it hung.
        if (element->GetParent() != this)
            IGUIElement::AddChild(element);
        KeepBarsLast();
        cell.element = element;
        cell.kind = kind;
        cell.content = content;
    }
    // RefreshView hides only what is in m_shownCells, so a cell that lands outside the view has to
    // be hidden here.
    ShowCell(element, false);
    if (row >= m_shownBegin && row < m_shownEnd) {
        // Placed first, because CellInView tests the rectangle the element has at that moment.
        PlaceCell(row, column);
        if (CellInView(row, column)) {
            ShowCell(element, true);
            // An element set again may still be in the list, and a second entry would have it
            // drawn twice.
            if (std::find(m_shownCells.begin(), m_shownCells.end(), element) == m_shownCells.end())
                m_shownCells.push_back(element);
        }
    }
}

CGUIStaticText* CGUIListReport::MakeTextCell(int column, const std::u16string& text) {
    const Column& c = m_columns[static_cast<size_t>(column)];
    // Made without a parent, so that SetCell can enter it in m_managed before hanging it. The
    // caller owns the reference from new and drops it after SetCell.
    auto* cell = new CGUIStaticText(column, CTQRect(0.0f, 0.0f, 0.0f, 0.0f), m_environment, nullptr);
    cell->SetText(text);
    cell->SetTextColor(m_textColor);
    cell->SetFont(m_font);
    cell->SetHAlign(c.cellAlign);
    cell->SetTextPadding(c.padding);
    cell->SetZBuffer(m_zValue);
    return cell;
}

IGUIElement* CGUIListReport::MakeImageCell(ITexture* texture, const CTQSize& size, const CTQRect* clip,
                                           CTQSize& content) {
    auto* images = new CGUIImageList(-1, CTQRect(0.0f, 0.0f, 0.0f, 0.0f), m_environment, nullptr);
    images->SetZBuffer(m_zValue);
    // content tells PlaceCell how large the picture is: a clip from (16, 0) to (48, 32) gives 32
    // by 32. Without a clip it is the size passed in.
    if (clip != nullptr) {
        images->AddImage(texture, *clip);
        content = CTQSize(clip->x2 - clip->x1, clip->y2 - clip->y1);
    } else {
        images->AddImages(texture, size);
        content = size;
    }
    return images;
}

IGUIElement* CGUIListReport::MakeAnimationCell(IAnimation* animation) {
    auto* image = new CGUIAnimationImage(-1, CTQRect(0.0f, 0.0f, 0.0f, 0.0f), m_environment, nullptr);
    image->SetZBuffer(m_zValue);
    image->SetAnimation(animation);
    return image;
}

void CGUIListReport::PlaceCell(int row, int column) {
    const Cell& cell = m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    IGUIElement* e = cell.element;
    if (e == nullptr || e->GetParent() != this)
        return;
    const Column& c = m_columns[static_cast<size_t>(column)];
    float x = c.x - GetScrollX();
    // Relative to the report, not to the rows' area, hence the header's height: row 3 with a
    // header of 24, rows of 20 and an offset of 30 lies at 24 + 60 - 30 = 54.
    float y = m_headHeight + static_cast<float>(row) * m_rowHeight - GetScrollY();
    if (cell.kind == CELL_IMAGE || cell.kind == CELL_BUTTON) {
        // Smaller than the cell: centred, on whole pixels.
        float w = cell.content.width, h = cell.content.height;
        // A picture 33 wide in a column of 100 is moved in by 33, from 33.5. One larger than the
        // cell starts at the cell's own edge and keeps its size.
        float dx = c.width > w ? std::trunc((c.width - w) / 2.0f) : 0.0f;
        float dy = m_rowHeight > h ? std::trunc((m_rowHeight - h) / 2.0f) : 0.0f;
        e->SetRect(x + dx, y + dy, w, h);
    } else {
        e->SetRect(x, y, c.width, m_rowHeight);
    }
}

bool CGUIListReport::CellInView(int row, int column) const {
    const Cell& cell = m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    // Answers for the rectangle the element has now, so PlaceCell must have run for the current
    // offsets.
    return cell.element != nullptr &&
           tessel::gui::list::Meets(cell.element->GetAbsoluteRect(), GetViewRect());
}

void CGUIListReport::RefreshView() {
    // Hides what the last call showed, then shows what is in view now, so the cost depends on the
    // view and not on the number of rows. This works only as long as the cells outside
    // m_shownCells are hidden already.
    for (IGUIElement* e : m_shownCells)
        ShowCell(e, false);
    m_shownCells.clear();
    CTQRect v = GetViewRect();
    float viewH = v.y2 - v.y1;
    // With no room for rows the range is left empty, which keeps InsertRow and SetCell from taking
    // a row for a shown one.
    if (viewH <= 0.0f) {
        m_shownBegin = m_shownEnd = 0;
        return;
    }
    // The rows the view meets, the end counted as if rows went on for ever so
    // that a row appended there is known to be in view.
    const float scrollY = GetScrollY();
    // With an offset of 30, rows of 20 and a view 200 high, floor(1.5) is 1 and ceil(11.5) is 12,
    // so rows 1 to 11 are in view, the first and the last in part.
    m_shownBegin = static_cast<int>(std::floor(scrollY / m_rowHeight));
    m_shownEnd = static_cast<int>(std::ceil((scrollY + viewH) / m_rowHeight));
    int end = std::min(m_shownEnd, GetCount());
    for (int r = m_shownBegin; r < end; ++r)
        for (int c = 0; c < GetColumnCount(); ++c) {
            IGUIElement* e = m_rows[static_cast<size_t>(r)].cells[static_cast<size_t>(c)].element;
            if (e == nullptr)
                continue;
            // Cells out of view keep the place they had before the scrolling, so each is placed
            // before it is tested. The order of this loop, row by row, is also the order in which
            // the cells are drawn.
            PlaceCell(r, c);
            if (e->GetParent() == this && CellInView(r, c)) {
                ShowCell(e, true);
                m_shownCells.push_back(e);
            }
        }
}

// For changes that move all rows, such as a new row or header height. It visits each cell of the
// report, so after mere scrolling RefreshView is the one to call.
void CGUIListReport::UpdatetShow() {
    // Every row to its place, those outside the view hidden.
    UpdateRanges();
    PlaceHeads();
    for (int r = 0; r < GetCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            if (IGUIElement* e = m_rows[static_cast<size_t>(r)].cells[static_cast<size_t>(c)].element) {
                PlaceCell(r, c);
                ShowCell(e, false);
            }
    m_shownCells.clear();
    RefreshView();
}

// ---- text cells ----

int CGUIListReport::AppendItemText(const std::u16string& text) {
    // The row is made even when there are no columns. It then has no cells, and its index is
    // answered all the same.
    int row = InsertRow(GetCount());
    if (!m_columns.empty())
        SetItemText(row, 0, text);
    return row;
}

bool CGUIListReport::InsertItemText(int row, const std::u16string& text) {
    // A row equal to GetCount() is allowed and appends.
    if (row < 0 || row > GetCount())
        return false;
    InsertRow(row);
    if (!m_columns.empty())
        SetItemText(row, 0, text);
    return true;
}

bool CGUIListReport::SetItemText(int row, int column, const std::u16string& text) {
    if (!ValidCell(row, column))
        return false;
    Cell& cell = m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    // Text already there is changed in place, so a colour or font given to this cell stays. A new
    // element starts with the report's own colour and font.
    if (cell.kind == CELL_TEXT && cell.element->GetParent() == this) {
        cell.element->SetText(text);
        return true;
    }
    CGUIStaticText* e = MakeTextCell(column, text);
    SetCell(row, column, e, CELL_TEXT, CTQSize(0.0f, 0.0f));
    // Gives back the reference from new; the tree and the report each hold one by now.
    e->Drop();
    return true;
}

std::u16string CGUIListReport::GetItemText(int row, int column) const {
    if (!ValidCell(row, column))
        return std::u16string();
    const Cell& cell = m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    // A cell of another kind answers like one with no text; GetCellKind tells the two apart.
    return cell.kind == CELL_TEXT ? cell.element->GetText() : std::u16string();
}

// ---- picture cells ----

int CGUIListReport::AppendItemImage(ITexture* texture, const CTQSize& size) {
    int row = InsertRow(GetCount());
    // A null texture is refused by SetItemImage, so the new row stays with an empty first cell.
    if (!m_columns.empty())
        SetItemImage(row, 0, texture, size);
    return row;
}

bool CGUIListReport::InsertItemImage(int row, ITexture* texture, const CTQSize& size) {
    if (row < 0 || row > GetCount())
        return false;
    InsertRow(row);
    if (!m_columns.empty())
        SetItemImage(row, 0, texture, size);
    return true;
}

bool CGUIListReport::SetItemImage(int row, int column, ITexture* texture, const CTQSize& size) {
    // Refused before anything is made or released, so the old cell stays as it was.
    if (!ValidCell(row, column) || texture == nullptr)
        return false;
    CTQSize content;
    IGUIElement* e = MakeImageCell(texture, size, nullptr, content);
    SetCell(row, column, e, CELL_IMAGE, content);
    e->Drop();
    return true;
}

bool CGUIListReport::SetItemImageRect(int row, int column, ITexture* texture, const CTQRect& clip) {
    if (!ValidCell(row, column) || texture == nullptr)
        return false;
    CTQSize content;
    // With a clip the size passed here is not read, and content comes from the clip.
    IGUIElement* e = MakeImageCell(texture, CTQSize(0.0f, 0.0f), &clip, content);
    SetCell(row, column, e, CELL_IMAGE, content);
    e->Drop();
    return true;
}

// ---- animation cells ----

int CGUIListReport::AppendItemAnimation(IAnimation* animation) {
    int row = InsertRow(GetCount());
    if (!m_columns.empty())
        SetItemAnimation(row, 0, animation);
    return row;
}

bool CGUIListReport::InsertItemAnimation(int row, IAnimation* animation) {
    if (row < 0 || row > GetCount())
        return false;
    InsertRow(row);
    if (!m_columns.empty())
        SetItemAnimation(row, 0, animation);
    return true;
}

bool CGUIListReport::SetItemAnimation(int row, int column, IAnimation* animation) {
    if (!ValidCell(row, column) || animation == nullptr)
        return false;
    IGUIElement* e = MakeAnimationCell(animation);
    SetCell(row, column, e, CELL_ANIMATION, CTQSize(0.0f, 0.0f));
    e->Drop();
    return true;
}

bool CGUIListReport::PlayItemAnimation(int row, int column) {
    // The cast relies on SetItemAnimation being the one place that gives a cell this kind, with an
    // element from MakeAnimationCell. A cell of another kind or an index out of range comes back
    // null.
    auto* image = static_cast<CGUIAnimationImage*>(GetCell(row, column, CELL_ANIMATION));
    if (image == nullptr)
        return false;
    image->Play();
    return true;
}

bool CGUIListReport::StopItemAnimation(int row, int column) {
    auto* image = static_cast<CGUIAnimationImage*>(GetCell(row, column, CELL_ANIMATION));
    if (image == nullptr)
        return false;
    image->Stop();
    return true;
}

bool CGUIListReport::SetCurrentItemAnimation(int row, int column, const char16_t* name) {
    auto* image = static_cast<CGUIAnimationImage*>(GetCell(row, column, CELL_ANIMATION));
    return image != nullptr && name != nullptr && image->SetCurrentAnim(name);
}

// ---- button cells ----

bool CGUIListReport::SetItemBtn(int row, int column, IGUIElement* button) {
    // Not the report itself, one of its ancestors, the root, a head or another cell.
    if (!ValidCell(row, column) || button == nullptr || button == this || button->IsAncestorOf(this) ||
        (m_environment != nullptr && button == m_environment->GetRootGUIElement()))
        return false;
    const Cell& old = m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    // A managed element is already a bar, a head or a cell, and in two places it would be released
    // twice. The same button for the same cell passes, which renews its size and place.
    if (IsManaged(button) && old.element != button)
        return false;
    CTQSize size = button->GetAbsoluteSize();
    // No Drop follows, unlike in the other setters: the element was not made here, so the caller's
    // reference is the caller's to give up.
    SetCell(row, column, button, CELL_BUTTON, size);
    return true;
}

IGUIElement* CGUIListReport::GetCell(int row, int column, CellKind kind) const {
    if (!ValidCell(row, column))
        return nullptr;
    const Cell& cell = m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    return cell.kind == kind ? cell.element : nullptr;
}

CGUIListReport::CellKind CGUIListReport::GetCellKind(int row, int column) const {
    return ValidCell(row, column) ? m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)].kind
                                  : CELL_NONE;
}

// ---------------------------------------------------------------------------
// Rows

void CGUIListReport::SetItemKey(int row, const std::u16string& key) {
    if (ValidRow(row))
        m_rows[static_cast<size_t>(row)].key = key;
}

std::u16string CGUIListReport::GetItemKey(int row) const {
    return ValidRow(row) ? m_rows[static_cast<size_t>(row)].key : std::u16string();
}

int CGUIListReport::FindItem(const std::u16string& key) const {
    // Goes from the top, so of several rows with the same key the first is found.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key == key)
            return static_cast<int>(i);
    return -1;
}

bool CGUIListReport::IsSelKey(const std::u16string& key) const {
    return ValidRow(m_selIndex) && m_rows[static_cast<size_t>(m_selIndex)].key == key;
}

bool CGUIListReport::DeleteItem(int row) {
    if (!ValidRow(row))
        return false;
    // The cells hold plain pointers, so erasing the row would not give back their references; each
    // cell is released first.
    for (Cell& cell : m_rows[static_cast<size_t>(row)].cells)
        ReleaseCell(cell);
    m_rows.erase(m_rows.begin() + row);
    // Deleting the selected row leaves no selection. One further down moves up with its row: with
    // 5 selected, deleting row 2 makes it 4.
    if (m_selIndex == row)
        m_selIndex = -1;
    else if (m_selIndex > row)
        --m_selIndex;
    UpdateRanges();
    RefreshView();
    return true;
}

void CGUIListReport::DeleteAllItem() {
    // In one pass over the children: one by one would search the whole child
    // list for every cell.
    std::unordered_set<IGUIElement*> cells;
    for (Row& row : m_rows)
        for (Cell& cell : row.cells)
            if (cell.element != nullptr) {
                // No element is in two cells, so the set has exactly one entry for each reference
                // dropped below.
                cells.insert(cell.element);
                Unmanage(cell.element);
            }
    // The report's references still stand here, so the pointers in the set stay good until the
    // loop below drops them.
    RemoveChildren([&cells](IGUIElement* child) { return cells.count(child) != 0; });
    for (IGUIElement* e : cells)
        e->Drop();
    m_rows.clear();
    // Must be empty before RefreshView, which starts by hiding the elements in this list, and
    // those have just been dropped.
    m_shownCells.clear();
    m_selIndex = -1;
    UpdateRanges();
    RefreshView();
}

void CGUIListReport::SetSelIndex(int row) {
    // Neither scrolls to the row nor sends an event; a row out of range clears the selection.
    m_selIndex = ValidRow(row) ? row : -1;
}

bool CGUIListReport::Swap(int a, int b) {
    if (!ValidRow(a) || !ValidRow(b))
        return false;
    if (a == b)
        return true;
    // The rows change places with their cells and keys, but the selection is a position and does
    // not move: with row 2 selected, swapping 2 and 5 leaves 2 selected, now with the other row's
    // content.
    std::swap(m_rows[static_cast<size_t>(a)], m_rows[static_cast<size_t>(b)]);
    // The cells of rows out of view are hidden and get their place when they scroll in, so two
    // such rows need no refresh.
    bool aShown = a >= m_shownBegin && a < m_shownEnd;
    bool bShown = b >= m_shownBegin && b < m_shownEnd;
    if (aShown || bShown)
        RefreshView();
    return true;
}

// ---- look ----

void CGUIListReport::SetItemTextColor(int row, const CTQColor& color) {
    if (!ValidRow(row))
        return;
    // Colours the text cells the row has now. Nothing is kept in the row, so a text cell made
    // later starts with the report's colour.
    for (Cell& cell : m_rows[static_cast<size_t>(row)].cells)
        if (cell.kind == CELL_TEXT)
            cell.element->SetTextColor(color);
}

void CGUIListReport::SetSubItemTextColor(int row, int column, const CTQColor& color) {
    if (IGUIElement* e = GetCell(row, column, CELL_TEXT))
        e->SetTextColor(color);
}

void CGUIListReport::SetItemTextFont(int row, IGUIFont* font) {
    if (!ValidRow(row) || font == nullptr)
        return;
    for (Cell& cell : m_rows[static_cast<size_t>(row)].cells)
        if (cell.kind == CELL_TEXT)
            cell.element->SetFont(font);
}

// ---------------------------------------------------------------------------
// Sorting

void CGUIListReport::SortByColumn(int column, bool ascending) {
    if (column < 0 || column >= GetColumnCount() || m_rows.size() < 2)
        return;
    // The rows themselves are ordered (stable, by the column's texts), so
    // rows without a key or with equal keys keep their cells; the selection
    // stays on its row.
    const size_t n = m_rows.size();
    std::vector<const std::u16string*> texts(n);
    static const std::u16string kEmpty;
    for (size_t i = 0; i < n; ++i) {
        const Cell& cell = m_rows[i].cells[static_cast<size_t>(column)];
        // Pointers rather than copies, which holds because no text changes until the order is
        // settled. Cells of other kinds count as empty text, so they come first when ascending and
        // last when descending.
        texts[i] = cell.kind == CELL_TEXT ? &cell.element->GetText() : &kEmpty;
    }
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    // Texts are compared by character code, so 10 comes before 9. Descending swaps the operands
    // and does not reverse the result, which leaves rows with equal texts in their old order both
    // ways.
    if (ascending)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return *texts[a] < *texts[b]; });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return *texts[b] < *texts[a]; });
    std::vector<Row> sorted;
    sorted.reserve(n);
    int sel = -1;
    for (size_t i = 0; i < n; ++i) {
        // order[i] is the old index of the row that now comes to i: with the order 2, 0, 1 and row
        // 0 selected, the selection becomes 1.
        if (static_cast<int>(order[i]) == m_selIndex)
            sel = static_cast<int>(i);
        // Moving a row takes its cells' pointers along, so no reference counts change.
        sorted.push_back(std::move(m_rows[order[i]]));
    }
    m_rows.swap(sorted);
    m_selIndex = sel;
    RefreshView();
}

void CGUIListReport::ClickHead(int column) {
    if (column < 0 || column >= GetColumnCount())
        return;
    Column& c = m_columns[static_cast<size_t>(column)];
    m_selColumn = column;
    // The direction turns over before it is used, and each column keeps its own, so clicks on
    // another column leave this one's as it was.
    c.ascending = !c.ascending;
    // A sortable column is put in order here and the parent hears nothing. For another column the
    // rows stay and the parent is told the direction.
    if (c.sortable) {
        SortByColumn(column, c.ascending);
        return;
    }
    Send(c.ascending ? EGET_LISTREPORT_HEADASC : EGET_LISTREPORT_HEADDES, c.head, nullptr);
}

// ---------------------------------------------------------------------------
// Events

bool CGUIListReport::Send(int kind, IGUIElement* caller, IGUIElement* element) {
    return tessel::gui::list::SendToParent(this, kind, caller, element);
}

bool CGUIListReport::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return false;
    if (event.type == EET_KEY_INPUT_EVENT) {
        if (event.key.pressedDown != 0 && (event.key.key == kKeyUp || event.key.key == kKeyDown) &&
            !m_rows.empty()) {
            // The arrows move the selection one row and keep it in view.
            int row = m_selIndex < 0 ? 0 : m_selIndex + (event.key.key == kKeyUp ? -1 : 1);
            row = std::clamp(row, 0, GetCount() - 1);
            m_selIndex = row;
            CTQRect v = GetViewRect();
            // With rows of 20 and 200 of view at offset 0, row 12 ends at 260, so the offset
            // becomes 60 and the row lies at the bottom. A row above the view is brought to the
            // top, and one fully in view scrolls nothing.
            float top = static_cast<float>(row) * m_rowHeight;
            float y = GetScrollY();
            if (top < y)
                y = top;
            else if (top + m_rowHeight > y + (v.y2 - v.y1))
                y = top + m_rowHeight - (v.y2 - v.y1);
            if (y != GetScrollY())
                ScrollTo(GetScrollX(), y);
            Send(EGET_LISTREPORT_SELECTED, this, nullptr);
            return true;
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.type == EET_GUI_EVENT && IsBar(event.gui.caller)) {
        const bool vertical = event.gui.caller == m_bars->Vertical();
        switch (event.gui.guiKind) {
        case EGET_SCROLLBAR_CHANGED:
            // Only sideways scrolling moves the heads, while the cells follow either bar.
            if (!vertical)
                PlaceHeads();
            RefreshView();
            return true;
        case EGET_SCROLLBAR_LEFTUP:
            if (vertical)
                RefreshView();
            return true;
        case EGET_SCROLLBAR_RIGHTDOWN:
            // The down arrow: the rows follow the bar (one step), and the
            // parent hears of the change.
            if (!vertical)
                return true;
            RefreshView();
            Send(EGET_SCROLLBAR_CHANGED, this, m_bars->Vertical());
            return true;
        default:
            return IGUIElement::OnEvent(event);
        }
    }
    if (event.type != EET_MOUSE_INPUT_EVENT)
        return IGUIElement::OnEvent(event);
    const CTQVector p(event.mouse.x, event.mouse.y);
    if (event.mouse.mouseKind == EMIE_MOUSE_WHEEL) {
        // This stands before the point test: the focus decides, wherever the pointer is.
        if (tessel::gui::list::HasFocusWithin(this)) {
            float wheel = std::isfinite(event.mouse.wheel) ? event.mouse.wheel : 0.0f;
            m_bars->Wheel(wheel);
            RefreshView();
            return true;
        }
        return IGUIElement::OnEvent(event);
    }
    if (!IsPointInside(p))
        return IGUIElement::OnEvent(event);
    // Moves the selection only when the point is on a row. On the free space below the last row it
    // stays, and the cases below send nothing but still take the event.
    auto select = [&]() -> IGUIElement* {
        int row = RowAt(p);
        if (row < 0)
            return nullptr;
        m_selIndex = row;
        return this;
    };
    switch (event.mouse.mouseKind) {
    case EMIE_LMOUSE_PRESSED_DOWN: {
        // The header ends where the rows' area begins, so a press meets a head or a row, not both.
        int head = HeadAt(p);
        if (head >= 0)
            ClickHead(head);
        else if (select() != nullptr)
            Send(EGET_LISTREPORT_SELECTED, this, nullptr);
        return true;
    }
    case EMIE_RMOUSE_PRESSED_DOWN:
        // A right press selects as well, so a handler in the parent finds the row under the
        // pointer as the selection.
        if (select() != nullptr)
            Send(EGET_LISTREPORT_RCLICKED, this, nullptr);
        return true;
    case EMIE_LMOUSE_LEFT_UP:
        if (select() != nullptr)
            Send(EGET_LISTREPROT_LEFTUP, this, nullptr);
        return true;
    case EMIE_LMOUSE_DBCLICK:
        if (select() != nullptr)
            Send(EGET_LISTREPORT_DBCLICKED, this, nullptr);
        return true;
    default:
        return IGUIElement::OnEvent(event);
    }
}

// ---------------------------------------------------------------------------
// Frame

IGUIElement* CGUIListReport::GetElementFromPoint(const CTQVector& point) {
    if (!m_visible)
        return nullptr;
    // The bars are asked first, then a script's children, the heads and the cells. Each list of
    // children is gone through from its end, since what is drawn later lies in front.
    for (CGUIScrollBar* bar : {m_bars->Horizontal(), m_bars->Vertical()})
        if (bar->GetParent() == this)
            if (IGUIElement* hit = bar->GetElementFromPoint(point))
                return hit;
    const std::vector<IGUIElement*>& others = OtherChildren();
    for (auto it = others.rbegin(); it != others.rend(); ++it)
        if ((*it)->GetParent() == this)
            if (IGUIElement* hit = (*it)->GetElementFromPoint(point))
                return hit;
    CTQRect header = GetHeaderRect();
    // Heads and cells count only inside the area Draw clips them to. Without this the part of a
    // cell scrolled under the header would take clicks meant for the head.
    if (point.x >= header.x1 && point.x < header.x2 && point.y >= header.y1 && point.y < header.y2) {
        for (auto it = m_columns.rbegin(); it != m_columns.rend(); ++it)
            if (it->head != nullptr && it->head->GetParent() == this)
                if (IGUIElement* hit = it->head->GetElementFromPoint(point))
                    return hit;
    }
    CTQRect view = GetViewRect();
    if (point.x >= view.x1 && point.x < view.x2 && point.y >= view.y1 && point.y < view.y2) {
        for (auto it = m_shownCells.rbegin(); it != m_shownCells.rend(); ++it)
            if ((*it)->GetParent() == this)
                if (IGUIElement* hit = (*it)->GetElementFromPoint(point))
                    return hit;
    }
    return IsPointInside(point) ? this : nullptr;
}

void CGUIListReport::Update(float time, uint32_t ms) {
    // The heads, the cells in view and a script's own children; the cells of
    // rows out of view are hidden and have nothing to update. Scripts may run
    // meanwhile and change the report: the walk keeps its members alive and
    // skips those that left.
    m_walk.clear();
    m_walk.push_back(m_bars->Vertical());
    m_walk.push_back(m_bars->Horizontal());
    for (const Column& c : m_columns)
        if (c.head != nullptr)
            m_walk.push_back(c.head);
    m_walk.insert(m_walk.end(), m_shownCells.begin(), m_shownCells.end());
    const std::vector<IGUIElement*>& others = OtherChildren();
    m_walk.insert(m_walk.end(), others.begin(), others.end());
    // Taken over the full list before the first call, because a child's Update may change
    // m_shownCells and the list of others.
    tessel::gui::ChildSnapshot snapshot(m_walk);
    for (size_t i = 0; i < snapshot.Size(); ++i) {
        IGUIElement* child = snapshot[i];
        if (child->GetParent() != this)
            continue;
        // An exception from one child is logged, and the children after it still get their Update.
        try {
            child->Update(time, ms);
        } catch (...) {
            CTQLogManager::GetSingleton().LogMessage(u"ERROR,调用刷新函数异常！", LML_WARNING);
        }
    }
}

void CGUIListReport::Animate(uint32_t ms) {
    // Update has no such test, so a hidden report goes on updating its children but does not
    // animate them.
    if (!m_visible)
        return;
    for (CGUIScrollBar* bar : {m_bars->Vertical(), m_bars->Horizontal()})
        if (bar->GetParent() == this)
            bar->Animate(ms);
    for (const Column& c : m_columns)
        if (c.head != nullptr && c.head->GetParent() == this)
            c.head->Animate(ms);
    // By index, with the size read again each time, because a call may change the list, and that
    // could invalidate iterators.
    for (size_t i = 0; i < m_shownCells.size(); ++i)
        if (m_shownCells[i]->GetParent() == this)
            m_shownCells[i]->Animate(ms);
    const std::vector<IGUIElement*>& others = OtherChildren();
    for (size_t i = 0; i < others.size(); ++i)
        if (others[i]->GetParent() == this)
            others[i]->Animate(ms);
}

void CGUIListReport::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine == nullptr)
        return;
    // The bars lie outside the rows' area and the header, unclipped.
    for (CGUIScrollBar* bar : {m_bars->Vertical(), m_bars->Horizontal()})
        if (bar->GetParent() == this)
            bar->Draw();
    {
        // The braces end this clip before the one for the rows begins.
        tessel::gui::ClipScope clip(engine, GetHeaderRect());
        if (!clip.Empty()) {
            const CTQRect header = GetHeaderRect();
            const unsigned dark = m_headLineColor.GetHWColor();
            const unsigned light = m_headLineLightColor.GetHWColor();
            for (const Column& c : m_columns) {
                if (c.head == nullptr || c.head->GetParent() != this)
                    continue;
                c.head->Draw();
                const CTQRect& hr = c.head->GetAbsoluteRect();
                // The two lines stand at the head's right edge, the light one a pixel to the left
                // of the dark. With a header from 100 to 124 and a space of 4 they run from 104 to
                // 121.
                float top = header.y1 + m_headLineSpace;
                float bottom = header.y2 - m_headLineSpace + 1.0f;
                engine->RenderLine(hr.x2, top, hr.x2, bottom, dark, 0.5f);
                engine->RenderLine(hr.x2 - 1.0f, top, hr.x2 - 1.0f, bottom, light, 0.5f);
            }
        }
    }
    {
        const CTQRect view = GetViewRect();
        tessel::gui::ClipScope clip(engine, view);
        if (!clip.Empty()) {
            // Drawn before the cells so that it lies behind them, across the whole width of the
            // view. Row 3 with rows of 20, a view starting at 124 and an offset of 30 begins at
            // 154. A colour without alpha draws nothing.
            if (ValidRow(m_selIndex) && m_bkHoverColor.a > 0.0f) {
                float top = view.y1 + static_cast<float>(m_selIndex) * m_rowHeight - GetScrollY();
                if (top < view.y2 && top + m_rowHeight > view.y1)
                    engine->RenderFillRect(view.x1, top, view.x2, top + m_rowHeight,
                                           m_bkHoverColor.GetHWColor(), m_zValue);
            }
            for (size_t i = 0; i < m_shownCells.size(); ++i)
                if (m_shownCells[i]->GetParent() == this)
                    m_shownCells[i]->Draw();
            // A script's children come after the cells and so lie over them, clipped to the rows'
            // area too.
            const std::vector<IGUIElement*>& others = OtherChildren();
            for (size_t i = 0; i < others.size(); ++i)
                if (others[i]->GetParent() == this)
                    others[i]->Draw();
        }
    }
}

// ---------------------------------------------------------------------------
// Skin

void CGUIListReport::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack, false);
    CTQScriptFile* skin = skinTable.Skin();
    if (!skinTable.IsOpen())
        return;
    ITQEngine* engine = skinTable.Engine();
    // Without the field the present height stays. The 0 stands first in max so that NaN, which
    // compares as not greater, also gives 0.
    m_headHeight = std::max(0.0f, skin->Getfieldfloat("ELIST_HEAD_HEIGHT", m_headHeight));
    float rowHeight = skin->Getfieldfloat("SUBITEM_HEIGHT", m_rowHeight);
    // The same lower limit as in SetRowHeight. The field is written directly so that the full
    // layout runs once, at the end, and not for each value.
    m_rowHeight = std::isfinite(rowHeight) && rowHeight >= 1.0f ? rowHeight : 1.0f;
    m_headAlign = skin->Getfieldint("ELIST_HEAD_HALIGN", 2);
    // Read before the columns, because AddColumn takes it as their default. Without the field it
    // goes back to false, whatever was set before.
    m_sortDefault = skin->Getfieldbool("SORT", false);
    skin->GetfieldColor("HEADLINE_COLOR", m_headLineColor);
    skin->GetfieldColor("HEADLINE_LCOLOR", m_headLineLightColor);
    m_headLineSpace = skin->Getfieldfloat("HEADLINE_SPACE", 0.0f);
    m_bars->LoadAttributes(skin, true, true);
    m_bars->Vertical()->SetStep(m_rowHeight);
    // The listed columns are added behind those the report already has.
    if (skin->Findfield("ELIST_COLUMN_LIST")) {
        if (skin->IsTable(-1)) {
            int count = skin->GetArrayCount();
            for (int i = 1; i <= count; ++i) {
                // Remembered so that SetTop can clear the item, and whatever reading it left, off
                // the script stack, even when the item is no table.
                int top = skin->GetTop();
                if (skin->GetArrayItem(i) && skin->IsTable(-1)) {
                    std::u16string text = skin->Getfieldwchar("TEXT", u"");
                    int width = skin->Getfieldint("WIDTH", 0);
                    std::u16string file = skin->Getfieldwchar("FILE", u"");
                    CTQRect clip(0.0f, 0.0f, 0.0f, 0.0f);
                    skin->GetfieldRect("CLIP", clip);
                    int column = AddColumn(text, width, m_headAlign);
                    if (!file.empty() && engine != nullptr) {
                        if (ITexture* texture = engine->TextureLoad(file.c_str(), false)) {
                            GetHead(column)->SetBkImage(texture, clip);
                            AddResourceName(file);
                        }
                    }
                    SetColItemTextHAlign(column, skin->Getfieldint("HALIGN", 2));
                    CTQSize padding(0.0f, 0.0f);
                    // Without the field the column keeps the padding it was made with.
                    if (skin->GetfieldSize("PADDING", padding))
                        SetColumnPadding(column, padding);
                    SetColumnSort(column, skin->Getfieldbool("SORT", m_sortDefault));
                }
                skin->SetTop(top);
            }
        }
        // Belongs to the Findfield that succeeded, so it runs whether or not the field was a
        // table.
        skin->Freefield();
    }
    UpdatetShow();
}
