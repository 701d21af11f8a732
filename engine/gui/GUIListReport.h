#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "tessel/gui/IGUIElement.h"

class CGUIScrollBars;
class CGUIStaticText;
class IAnimation;
class ITexture;

// A table: a header of column heads (static texts, id = column index) and
// rows of cells, each cell a child element (a static text, an image list, an
// animation image or a button given by the script), a key per row, one
// selected row and sorting by a click on a column head. Type "GUIListReport".
//
// Rows can number in the tens of thousands, so a frame touches only the rows
// in view: the cells of the other rows are invisible and disabled, and the
// report's own Update, Draw, Animate and hit test walk the scroll bars, the
// heads, the cells shown and whatever else a script hung below it, never the
// whole child list. Cells of rows outside the view are placed when they come
// into view. The report holds a reference to each head and cell while it hangs
// below it.
class TQ_API CGUIListReport : public IGUIElement {
public:
    CGUIListReport(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
                   bool equalColumns);
    ~CGUIListReport() override;

    static constexpr const char16_t* kTypeName = u"GUIListReport";

    // What a cell holds; a row's cell of a column may also be none.
    enum CellKind { CELL_NONE, CELL_TEXT, CELL_IMAGE, CELL_ANIMATION, CELL_BUTTON };

    void Draw() override;
    void Update(float time, uint32_t ms) override;
    void Animate(uint32_t ms) override;
    IGUIElement* GetElementFromPoint(const CTQVector& point) override;
    bool AddChild(IGUIElement* child) override;
    bool InsertChild(IGUIElement* anchor, IGUIElement* child) override;
    void RemoveChild(IGUIElement* child) override;
    bool OnEvent(const InputEvent& event) override;
    void LoadAttributes(const char* table, bool onStack) override;
    void OnSizeChanged() override;

    // Columns. Answers the new column's index.
    int AddColumn(const std::u16string& text, int width, int headAlign);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    CGUIStaticText* GetHead(int column) const;
    void SetHeadText(int column, const std::u16string& text);
    void SetHeadColorFont(const CTQColor& color, IGUIFont* font);
    void SetColItemTextHAlign(int column, int align);
    void SetColumnPadding(int column, const CTQSize& padding);
    void SetColumnSort(int column, bool sortable);
    bool IsColumnSortable(int column) const;

    // Rows of text cells.
    int AppendItemText(const std::u16string& text);
    bool InsertItemText(int row, const std::u16string& text);
    bool SetItemText(int row, int column, const std::u16string& text);
    std::u16string GetItemText(int row, int column) const;
    // Picture cells: the texture cut into pieces of the size, or one clip.
    int AppendItemImage(ITexture* texture, const CTQSize& size);
    bool InsertItemImage(int row, ITexture* texture, const CTQSize& size);
    bool SetItemImage(int row, int column, ITexture* texture, const CTQSize& size);
    bool SetItemImageRect(int row, int column, ITexture* texture, const CTQRect& clip);
    // Animation cells.
    int AppendItemAnimation(IAnimation* animation);
    bool InsertItemAnimation(int row, IAnimation* animation);
    bool SetItemAnimation(int row, int column, IAnimation* animation);
    bool PlayItemAnimation(int row, int column);
    bool StopItemAnimation(int row, int column);
    bool SetCurrentItemAnimation(int row, int column, const char16_t* name);
    // The button becomes the cell (moved into the report).
    bool SetItemBtn(int row, int column, IGUIElement* button);
    // The cell element of a kind, null when the cell is none or another kind.
    IGUIElement* GetCell(int row, int column, CellKind kind) const;
    CellKind GetCellKind(int row, int column) const;

    // Keys and rows.
    void SetItemKey(int row, const std::u16string& key);
    std::u16string GetItemKey(int row) const;
    int FindItem(const std::u16string& key) const;
    bool IsSelKey(const std::u16string& key) const;
    bool DeleteItem(int row);
    void DeleteAllItem();
    int GetCount() const { return static_cast<int>(m_rows.size()); }
    int GetSelIndex() const { return m_selIndex; }
    void SetSelIndex(int row);
    int GetSelColumn() const { return m_selColumn; }
    bool Swap(int a, int b);

    // The look of text cells.
    void SetItemTextColor(int row, const CTQColor& color);
    void SetSubItemTextColor(int row, int column, const CTQColor& color);
    void SetItemTextFont(int row, IGUIFont* font);

    // The first row in view; re-placing every row.
    int GetFirstShow() const;
    void UpdatetShow();

    // A head click on a column as a left press on it does (the sort, or the
    // event that asks the script to sort).
    void ClickHead(int column);
    // Sorts the rows by the texts of a column, stable, ascending or descending.
    void SortByColumn(int column, bool ascending);

    // Scrolling, through the scroll bar pair: the vertical offset is limited
    // to the rows below the view, the horizontal one to the heads beyond it.
    CGUIScrollBars* GetScrollBars() const { return m_bars.get(); }
    float GetScrollX() const;
    float GetScrollY() const;
    void ScrollTo(float x, float y);
    float GetMaxScrollX() const;
    float GetMaxScrollY() const;
    // Rows in view: [first, end).
    int GetShownEnd() const { return m_shownEnd; }
    // The rows' area (absolute): the rectangle without header and visible bars.
    CTQRect GetViewRect() const;
    CTQRect GetHeaderRect() const;
    // The row under an absolute point inside the rows' area, or -1.
    int RowAt(const CTQVector& point) const;

    float GetHeadHeight() const { return m_headHeight; }
    float GetRowHeight() const { return m_rowHeight; }
    void SetHeadHeight(float h);
    void SetRowHeight(float h);
    void SetHeadLine(const CTQColor& color, const CTQColor& light, float space);

private:
    struct Cell {
        IGUIElement* element = nullptr; // one reference of the report's
        CellKind kind = CELL_NONE;
        CTQSize content{0.0f, 0.0f}; // pictures and buttons: their own size, centred
    };
    struct Row {
        std::u16string key;
        std::vector<Cell> cells; // one per column
    };
    struct Column {
        CGUIStaticText* head = nullptr; // one reference of the report's
        float x = 0.0f;
        float width = 0.0f;
        int cellAlign = 2;
        CTQSize padding{0.0f, 0.0f};
        bool sortable = false;
        bool ascending = false;
    };

    bool ValidRow(int row) const { return row >= 0 && row < static_cast<int>(m_rows.size()); }
    bool ValidCell(int row, int column) const {
        return ValidRow(row) && column >= 0 && column < static_cast<int>(m_columns.size());
    }
    Row NewRow() const;
    int InsertRow(int row);
    // Puts an element in a cell (the report takes a reference of it), dropping
    // the cell's old element.
    void SetCell(int row, int column, IGUIElement* element, CellKind kind, const CTQSize& content);
    void ReleaseCell(Cell& cell);
    CGUIStaticText* MakeTextCell(int column, const std::u16string& text);
    IGUIElement* MakeImageCell(ITexture* texture, const CTQSize& size, const CTQRect* clip, CTQSize& content);
    IGUIElement* MakeAnimationCell(IAnimation* animation);
    void PlaceCell(int row, int column);
    void PlaceHeads();
    void LayOutEqualColumns();
    // The bars' ranges from the heads' width and the rows' height.
    void UpdateRanges();
    // New cells go to the end of the children; the bars stay after them.
    void KeepBarsLast();
    bool IsBar(const IGUIElement* element) const;
    // Shows the rows now in view (placing their cells) and hides those that
    // left it.
    void RefreshView();
    // The cell meets the rows' area.
    bool CellInView(int row, int column) const;
    void ShowCell(IGUIElement* element, bool shown);
    // Sends a GUI event to the parent.
    bool Send(int kind, IGUIElement* caller, IGUIElement* element);
    int HeadAt(const CTQVector& point) const;
    bool IsManaged(IGUIElement* element) const { return m_managed.count(element) != 0; }
    void Manage(IGUIElement* element);
    void Unmanage(IGUIElement* element);
    // Children that are neither heads nor cells (a script's own); empty in
    // the common case.
    const std::vector<IGUIElement*>& OtherChildren();

    bool m_equalColumns;
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    float m_headHeight = 30.0f;
    float m_rowHeight = 20.0f;
    int m_headAlign = 2;
    bool m_sortDefault = false;
    int m_selIndex = -1;
    int m_selColumn = -1;
    CTQColor m_headLineColor{0.0f, 0.0f, 0.0f, 0.0f};
    CTQColor m_headLineLightColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_headLineSpace = 0.0f;
    std::unique_ptr<CGUIScrollBars> m_bars;

    // The rows in view when the view was last refreshed and the cells shown.
    int m_shownBegin = 0;
    int m_shownEnd = 0;
    std::vector<IGUIElement*> m_shownCells;
    // Heads and cells (each held once by the report besides the tree).
    std::unordered_set<IGUIElement*> m_managed;
    // The children that are neither heads nor cells, rebuilt after the
    // report's children changed in a way the report did not make itself.
    std::vector<IGUIElement*> m_others;
    bool m_othersDirty = false;
    std::vector<IGUIElement*> m_walk;
};
