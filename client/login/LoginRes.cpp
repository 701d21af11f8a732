/*
 * Reads skin elements from a script and turns them into control positions, button pictures and the
 * dialog's background and outline. OpenSkin has to succeed first; after that Read copies one
 * element's table into a plain Element, and the placing and loading methods work from that copy
 * alone. Bitmaps travel from the file through a CMemDC into a CTQImage or a button's strip.
 * CutRegion and OnEraseBackground later draw the same CTQImage pictures, so the window's shape
 * matches what is painted in it.
 */
#include "login/LoginRes.h"

#include <cmath>
#include <limits>
#include <vector>

#include "login/TQPushButton.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "tessel/foundation/TQRect.h"

// ---------------------------------------------------------------------------
// CMemDC and CTQImage

bool CMemDC::Create(int width, int height, uint32_t fill) {
    m_canvas.Resize(width, height, fill);
    return !m_canvas.Empty();
}

bool CMemDC::LoadBitmapFile(const std::string& windowsPath) {
    if (windowsPath.empty()) {
        m_canvas.Clear();
        return false;
    }
    // Skin scripts write their file names in the ANSI code page.
    return m_canvas.LoadImageFile(platform::ResolvePath(platform::AnsiToWide(windowsPath)));
}

void CTQImage::LoadBitmap(CMemDC bitmap, const RECT& rect) {
    m_bitmap = std::move(bitmap);
    // The rectangle is stored even when the bitmap is empty, so code that relies on ElementRect()
    // has to test Empty() as well.
    m_rect = rect;
}

void CTQImage::DrawTransparent(platform::Canvas& dc, uint32_t key) const {
    if (m_bitmap.Empty())
        return;
    // The source is the full bitmap whatever the target size: a 200x100 bitmap with an element
    // rectangle of 0,0,400,200 is drawn at double size.
    RECT whole{0, 0, m_bitmap.Width(), m_bitmap.Height()};
    dc.Blit(m_bitmap.Canvas(), whole, m_rect, key);
}

// ---------------------------------------------------------------------------
// CTQLoginRes

bool CTQLoginRes::OpenSkin(const char16_t* packagePath, const char* scriptName) {
    // Cleared first, so that after a failed reopening Read finds no elements instead of those of
    // the previous skin.
    m_open = false;
    CTQPFileLoader package;
    if (!package.Open(packagePath))
        return false;
    void* data = nullptr;
    unsigned size = 0;
    if (!package.LoadFile(scriptName, &data, &size))
        return false;
    // The size goes along with the pointer because a compiled script can contain zero bytes, which
    // would end a C string early.
    m_open = m_script.LoadChunk(static_cast<const char*>(data), size);
    return m_open;
}

CTQLoginRes::Element CTQLoginRes::Read(const char* element) {
    Element e;
    if (!m_open || !m_script.OpenGlobalTable(element))
        return e;
    // From here the table stays open until Pop below; a return in between would leave it on the
    // Lua stack.
    e.exists = true;
    std::string rect = m_script.GetStringField("Rect", "");
    if (!rect.empty()) {
        std::vector<char> text(rect.begin(), rect.end());
        text.push_back('\0');
        // ParseRect leaves the rectangle as it was when the text holds fewer
        // than four numbers.
        const float unset = std::numeric_limits<float>::quiet_NaN();
        CTQRect parsed(unset, unset, unset, unset);
        CResScript::ParseRect(text.data(), parsed);
        // Testing one coordinate is enough, as the parser fills in all four or none. "10,20,30"
        // leaves NaN and hasRect false, while "0,0,0,0" counts as a real rectangle, which a zero
        // marker could not tell apart.
        if (!std::isnan(parsed.x1)) {
            e.hasRect = true;
            // Through the engine's conversion: a skin's 3e9 or inf is no
            // undefined behaviour but the processor's INT32_MIN.
            e.rect = static_cast<RECT>(parsed);
        }
    }
    // Absent fields take the defaults, so a button without "Btn_Hover" uses picture 0 for it.
    e.texFile = m_script.GetStringField("TexFile", "");
    e.texWidth = m_script.GetIntField("TexWidth", 0);
    e.normal = m_script.GetIntField("Btn_Normal", 0);
    e.hover = m_script.GetIntField("Btn_Hover", 0);
    e.pushed = m_script.GetIntField("Btn_Pushed", 0);
    e.disable = m_script.GetIntField("Btn_Disable", 0);
    m_script.Pop();
    return e;
}

bool CTQLoginRes::ElementRect(const char* element, RECT& rect) {
    Element e = Read(element);
    if (!e.hasRect)
        return false;
    rect = e.rect;
    return true;
}

bool CTQLoginRes::Place(const Element& e, platform::dialog::Control* control) {
    if (control == nullptr || !e.hasRect)
        return false;
    control->Move(e.rect);
    control->Show(true);
    return true;
}

bool CTQLoginRes::PlaceWindow(const char* element, platform::dialog::Control* control) {
    return Place(Read(element), control);
}

bool CTQLoginRes::LoadPicture(const char* element, CTQImage& picture) {
    Element e = Read(element);
    if (!e.exists)
        return false;
    CMemDC bitmap;
    bitmap.LoadBitmapFile(e.texFile); // a missing file: an empty picture
    // Only the table has to exist. Without a "Rect" the picture gets an all-zero rectangle, which
    // SizeToBackground then ignores.
    picture.LoadBitmap(std::move(bitmap), e.rect);
    return true;
}

bool CTQLoginRes::LoadStrip(const Element& e, platform::Canvas& strip) {
    CMemDC bitmap;
    if (!bitmap.LoadBitmapFile(e.texFile))
        return false;
    strip = std::move(bitmap.Canvas());
    return true;
}

bool CTQLoginRes::LoadBitmapButton(const char* element, platform::dialog::BitmapButton* button) {
    Element e = Read(element);
    if (button == nullptr || !e.exists)
        return false;
    // The result is ignored on purpose: an element without a rectangle leaves the button where the
    // layout put it, yet still gives it pictures.
    Place(e, button);
    platform::Canvas strip;
    if (LoadStrip(e, strip) && button->SetImageList(strip, e.texWidth)) {
        button->SetImages(e.normal, e.pushed, e.hover, e.disable);
        button->SizeToImage();
    }
    return true;
}

bool CTQLoginRes::LoadPushButton(const char* element, CTQPushButton* button) {
    Element e = Read(element);
    if (button == nullptr || !e.exists)
        return false;
    Place(e, button);
    platform::Canvas strip;
    // The order here is normal, hover, pushed, whereas SetImages above takes pushed before hover.
    // "Btn_Disable" is not used for push buttons.
    if (LoadStrip(e, strip))
        button->SetPictures(strip, e.texWidth, e.normal, e.hover, e.pushed, -1);
    return true;
}

// ---------------------------------------------------------------------------
// Dialog setup

namespace skin {

void SizeToBackground(platform::dialog::Dialog& dialog, const CTQImage& background) {
    // The right and bottom edges count, not the width and height: a picture from 10,10 to 390,310
    // makes a client area of 390x310, which keeps the margin at the left and top.
    const RECT& r = background.ElementRect();
    if (background.Empty() || r.right <= 0 || r.bottom <= 0)
        return; // no background: the dialog keeps its own size
    dialog.SetClientSize(r.right, r.bottom);
    dialog.CenterOn(dialog.Owner());
}

void CutRegion(platform::dialog::Dialog& dialog, std::initializer_list<const CTQImage*> pictures) {
    SIZE size = dialog.ClientSize();
    CMemDC dc;
    // Filling with the key colour first puts every pixel that no picture covers outside the window
    // region.
    if (!dc.Create(size.cx, size.cy, platform::kKeyColour))
        return;
    bool drawn = false;
    for (const CTQImage* picture : pictures)
        if (picture != nullptr && !picture->Empty()) {
            // Key pixels are skipped while drawing, so an overlay cannot cut holes into the
            // background; a pixel is lost only where all the pictures leave it out.
            picture->DrawTransparent(dc.Canvas());
            drawn = true;
        }
    if (!drawn)
        return; // an unskinned dialog keeps its rectangle
    dialog.SetRegion(platform::KeyColourRegion(dc.Canvas()));
}

} // namespace skin

// ---------------------------------------------------------------------------
// CSkinnedDlg

platform::dialog::BitmapButton* CSkinnedDlg::AddButton(int id, const RECT& rect, const char16_t* text) {
    auto* button = Add(std::make_unique<platform::dialog::BitmapButton>(id));
    button->Move(rect);
    button->SetText(text);
    return button;
}

bool CSkinnedDlg::OnEraseBackground(platform::Canvas& canvas) {
    // The base class erases first, then the overlay goes over the background, in the same order in
    // which CutRegion composes them.
    Dialog::OnEraseBackground(canvas);
    m_background.DrawTransparent(canvas);
    m_overlay.DrawTransparent(canvas);
    return true;
}
