/*
 * Holds a custom window frame's skin and button state in m_frame and turns mouse positions into
 * window commands. The load functions fill in the skin, FrameOnSize derives the button rectangles
 * from it in screen coordinates, and FrameNcHitTest compares points with those stored rectangles.
 * Placement must therefore follow skin loading and every move or resize of the window. The mouse
 * handlers build on the hit codes to track hover and press, and post system commands instead of
 * acting on the window directly.
 */
#include <filesystem>

#include "core/TQEngineImpl.h"
#include "platform/Image.h"
#include "platform/Path.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/resources/TQScriptFile.h"

// The custom window frame: skin rectangles from a script file, the caption
// buttons' places, hit codes and button logic. Windows of this platform have no
// non-client area (the desktop draws any decoration), so nothing is painted
// there: the frame's bitmap is kept for hosts that draw the frame themselves.

namespace {

constexpr int kCaptionBand = 29;
constexpr int kCloseInset = 15;
constexpr int kButtonGap = 2;
constexpr int HTBORDER = 18;

// The order is the index order of m_frame.rects and m_frame.present, which kFrameMin and
// kFrameClose also index; moving a name here moves the skin part it fills.
const char* const kSkinRects[CTQEngineImpl::kFrameRectCount] = {
    "WND_LEFT_TOP", "WND_LEFT_BOTTOM", "WND_RIGHT_TOP", "WND_RIGHT_BOTTOM",
    "WND_LEFT",     "WND_RIGHT",       "WND_BOTTOM",    "WND_TOP",
    "WND_MIN",      "WND_CLOSE",       "WND_MIN_HOVER", "WND_CLOSE_HOVER",
};

// Right and bottom edges lie outside, so adjoining rectangles never share a point and an empty one
// contains none.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The macros keep the sign, which matters on monitors left of or above the primary one, where
// coordinates are negative.
POINT ScreenPoint(LPARAM lParam) {
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

} // namespace

// True means that the script opened, not that it named every rectangle; m_frame.present records
// which were found. If it cannot be opened, the earlier skin stays.
bool CTQEngineImpl::LoadFrameSkin(const char16_t* scriptPath) {
    if (scriptPath == nullptr)
        return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(platform::ResolvePath(platform::WStringView(scriptPath)), ec))
        return false;
    auto* script = new CTQScriptFile();
    bool opened = script->Open(scriptPath, SCRIPTFILE_CHUNK);
    if (opened) {
        for (int i = 0; i < kFrameRectCount; ++i) {
            CTQRect rect;
            m_frame.present[i] = script->GetglobalRect(kSkinRects[i], rect);
            m_frame.rects[i] = static_cast<RECT>(rect);
        }
    }
    // Gives up the reference that came with new, whether or not the script opened.
    script->Drop();
    return opened;
}

bool CTQEngineImpl::LoadFrameBitmap(const char16_t* path) {
    if (path == nullptr)
        return false;
    std::string bytes;
    if (!platform::ReadWholeFile(platform::ResolvePath(platform::WStringView(path)), bytes))
        return false;
    platform::image::Image image;
    if (!platform::image::Decode(bytes.data(), bytes.size(), image))
        return false;
    // Stored only after decoding succeeded, so a failed load leaves the previous bitmap and its
    // size in place.
    m_frame.bitmap = std::move(image.pixels);
    m_frame.bitmapWidth = image.width;
    m_frame.bitmapHeight = image.height;
    return true;
}

void CTQEngineImpl::FrameOnSize(HWND hwnd, WPARAM, LPARAM) {
    RECT window{};
    if (!platform::GetWindowRect(hwnd, &window))
        return;
    // Right-aligns a button at the given edge and centres it in the caption band: a skin 19 high
    // starts (29 - 19) / 2 = 5 below the window's top.
    auto place = [&](int index, int right) {
        const RECT& skin = m_frame.rects[index];
        int w = skin.right - skin.left;
        int h = skin.bottom - skin.top;
        int top = window.top + (kCaptionBand - h) / 2;
        return RECT{right - w, top, right, top + h};
    };
    // Close goes first because minimize is placed from its left edge. With the window's right edge
    // at 800 and a close button 20 wide, close spans 765 to 785 and minimize ends at 763.
    m_frame.close = place(kFrameClose, window.right - kCloseInset);
    m_frame.minimize = place(kFrameMin, m_frame.close.left - kButtonGap);
}

int CTQEngineImpl::FrameNcHitTest(HWND hwnd, WPARAM, LPARAM lParam) {
    RECT window{};
    platform::GetWindowRect(hwnd, &window);
    POINT p = ScreenPoint(lParam);
    // The buttons lie within the caption band, so they are tested before it; otherwise they would
    // answer as caption and drag the window.
    if (Inside(m_frame.minimize, p))
        return HTMINBUTTON;
    if (Inside(m_frame.close, p))
        return HTCLOSE;
    if (!Inside(window, p))
        return HTBORDER;
    if (p.y < window.top + kCaptionBand)
        return HTCAPTION;
    return HTCLIENT;
}

void CTQEngineImpl::FrameNcMouseMove(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // The window may have moved since the last placement, and the hit test reads stored screen
    // positions.
    FrameOnSize(hwnd, wParam, lParam);
    int hit = FrameNcHitTest(hwnd, wParam, lParam);
    int hover = (hit == HTMINBUTTON || hit == HTCLOSE) ? hit : 0;
    if (hover != m_frame.hover) {
        m_frame.hover = hover;
        FrameNcPaint(hwnd, 0, 0);
    }
}

void CTQEngineImpl::FrameNcLButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    int hit = FrameNcHitTest(hwnd, wParam, lParam);
    // Close is posted on the press, while minimize is only remembered here and waits for the
    // release.
    if (hit == HTCLOSE) {
        platform::PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    if (hit == HTMINBUTTON) {
        m_frame.pressed = hit;
        FrameNcPaint(hwnd, 0, 0);
    }
}

void CTQEngineImpl::FrameNcLButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    int hit = FrameNcHitTest(hwnd, wParam, lParam);
    // The command needs the release on the same button as the press. Sliding off before letting go
    // cancels it, since the press is cleared either way.
    if (m_frame.pressed != 0 && hit == m_frame.pressed)
        platform::PostMessage(hwnd, WM_SYSCOMMAND, hit == HTCLOSE ? SC_CLOSE : SC_MINIMIZE, 0);
    m_frame.pressed = 0;
    FrameNcPaint(hwnd, 0, 0);
}

void CTQEngineImpl::FrameGetMinMaxInfo(HWND hwnd, WPARAM wParam, platform::MINMAXINFO* info) {
    FrameOnSize(hwnd, wParam, 0);
    if (info == nullptr)
        return;
    // Limits a maximised window to the work area, which leaves the desktop's task bar uncovered.
    RECT work = platform::GetWorkArea();
    info->ptMaxPosition = POINT{work.left, work.top};
    info->ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
}

void CTQEngineImpl::FrameNcPaint(HWND, WPARAM, LPARAM) {}
void CTQEngineImpl::FrameNcActivate(HWND, WPARAM, LPARAM) {}
