#pragma once

#include <memory>
#include <string>

#include "extras/ResScript.h"
#include "platform/Canvas.h"
#include "platform/Dialog.h"
#include "tessel/resources/TQPFileLoader.h"

class CTQPushButton;

// A memory drawing surface: the picture a skinned dialog keeps of a bitmap, and
// the surface its background is composed in before it reaches the screen.
class CMemDC {
public:
    CMemDC() = default;
    // A surface of the given size, every pixel `fill`.
    bool Create(int width, int height, uint32_t fill = 0);
    // Replaces the surface by the decoded bitmap file (a file name of the
    // system, resolved from the program directory); empty on failure.
    bool LoadBitmapFile(const std::string& windowsPath);
    void Release() { m_canvas.Clear(); }
    int Width() const { return m_canvas.Width(); }
    int Height() const { return m_canvas.Height(); }
    bool Empty() const { return m_canvas.Empty(); }
    platform::Canvas& Canvas() { return m_canvas; }
    const platform::Canvas& Canvas() const { return m_canvas; }

private:
    platform::Canvas m_canvas;
};

// A picture of a skin: the loaded bitmap and the element's rectangle.
class CTQImage {
public:
    void LoadBitmap(CMemDC bitmap, const RECT& rect);
    // The whole bitmap stretched into the element's rectangle, pixels of the key
    // colour left out. Nothing for an empty picture.
    void DrawTransparent(platform::Canvas& dc, uint32_t key = platform::kKeyColour) const;
    const RECT& ElementRect() const { return m_rect; }
    bool Empty() const { return m_bitmap.Empty(); }

private:
    CMemDC m_bitmap;
    RECT m_rect{};
};

// The skin reader: a skin script of "login.tqp" run in a private Lua state; the
// elements it defines place the dialog's controls and give them their pictures.
// Each element is a global table with "Rect" ("x,y,w,h"), "TexFile" (a bitmap
// relative to the program directory), and for buttons "TexWidth" and the picture
// indices "Btn_Normal", "Btn_Hover", "Btn_Pushed", "Btn_Disable".
class CTQLoginRes {
public:
    // Opens the package (a file name of the system) and runs the script in a
    // fresh state. False when either is missing: the dialog stays unskinned.
    bool OpenSkin(const char16_t* packagePath, const char* scriptName);

    // Moves and sizes the control to the element's "Rect" and shows it; false
    // (the control as it was) when the element or its rectangle is missing.
    bool PlaceWindow(const char* element, platform::dialog::Control* control);
    // The element's bitmap and rectangle into the picture; false when the
    // element is missing (a missing bitmap file gives an empty picture).
    bool LoadPicture(const char* element, CTQImage& picture);
    bool LoadBitmapButton(const char* element, platform::dialog::BitmapButton* button);
    bool LoadPushButton(const char* element, CTQPushButton* button);

    // The element's rectangle; false when it has none.
    bool ElementRect(const char* element, RECT& rect);

private:
    struct Element {
        bool exists = false;
        bool hasRect = false;
        RECT rect{};
        std::string texFile;
        int texWidth = 0;
        int normal = 0, hover = 0, pushed = 0, disable = 0;
    };
    Element Read(const char* element);
    static bool Place(const Element& e, platform::dialog::Control* control);
    bool LoadStrip(const Element& e, platform::Canvas& strip);

    CResScript m_script;
    bool m_open = false;
};

// Dialog setup shared by the skinned dialogs: the size of the background
// picture's right and bottom edges, centred again; and the window region that
// leaves out every key-colour pixel of the pictures.
namespace skin {
void SizeToBackground(platform::dialog::Dialog& dialog, const CTQImage& background);
void CutRegion(platform::dialog::Dialog& dialog, std::initializer_list<const CTQImage*> pictures);
} // namespace skin

// What the three skinned dialogs share: the background picture and an optional
// picture over it, drawn with the key colour left out where the background is
// erased, and the bitmap buttons that the skin then gives their pictures.
class CSkinnedDlg : public platform::dialog::Dialog {
protected:
    // A bitmap button where the dialog's own layout puts it, with its text for
    // when no skin gives it pictures.
    platform::dialog::BitmapButton* AddButton(int id, const RECT& rect, const char16_t* text);
    // The dialog's size from the background picture, centred again.
    void FitToBackground() { skin::SizeToBackground(*this, m_background); }
    // The window region from the key colour of both pictures.
    void CutRegion() { skin::CutRegion(*this, {&m_background, &m_overlay}); }
    bool OnEraseBackground(platform::Canvas& canvas) override;

    CTQImage m_background;
    CTQImage m_overlay;
};
