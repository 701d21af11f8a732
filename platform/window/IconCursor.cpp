// Icons, cursors (.ico/.cur containers, the first frame of .ani files) and the
// caret.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "../image/ByteReader.h"
#include "IconFormat.h"
#include "WindowState.h"
#include "platform/Image.h"

namespace platform::win {
namespace {

using bytes::ByteReader;
using bytes::Le16;
using bytes::Le32;

// 4u << 20 is 4,194,304 bytes. The check runs before a block is appended, so a file of exactly
// this size still loads.
constexpr size_t kMaxIconFile = 4u << 20; // icon and cursor files are small

// Fails for a file that cannot be opened, is empty, exceeds the limit or breaks off with a read
// error. After a failure `out` may hold part of the contents, so callers must not use it.
bool ReadSmallFile(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    uint8_t buffer[65536];
    bool ok = true;
    for (;;) {
        size_t got = std::fread(buffer, 1, sizeof buffer, f);
        if (got == 0)
            break;
        if (out.size() + got > kMaxIconFile) {
            ok = false;
            break;
        }
        out.insert(out.end(), buffer, buffer + got);
    }
    // fread gives 0 both at the end of the file and on an error; ferror tells them apart and must
    // be asked before the file is closed.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok && !out.empty();
}

// ---- handle registries -------------------------------------------------------------------

struct Registry {
    // Guards the other fields here. It is not recursive, so AddIcon, AddCursor and FindIcon must
    // be called without it.
    std::mutex mutex;
    // Shared records let a caller of FindIcon go on reading the pixels after DestroyIcon has
    // dropped the map entry.
    std::unordered_map<uintptr_t, std::shared_ptr<IconRecord>> icons;
    std::unordered_map<uintptr_t, std::shared_ptr<CursorRecord>> cursors;
    // One counter serves icons and cursors. Starting at 1 and shifted left by four, it cannot give
    // a null handle at the start.
    uintptr_t nextHandle = 1;
    HICON defaultIcon = nullptr;
    HCURSOR arrow = nullptr;
    // Null after SetCursor(nullptr), and also once the current cursor has been destroyed.
    HCURSOR current = nullptr;
    bool cursorHidden = false;
};

// Allocated once and not deleted, so handles can still be looked up while static objects are being
// destroyed at exit.
Registry& R() {
    static Registry* registry = new Registry;
    return *registry;
}

HICON AddIcon(IconImage&& image) {
    auto record = std::make_shared<IconRecord>();
    record->width = image.width;
    record->height = image.height;
    record->pixels = std::move(image.pixels);
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The low four bits tell the kinds apart: counter 1 gives icon handle 0x11, and a cursor made
    // next gets 0x22.
    uintptr_t handle = (r.nextHandle++ << 4) | 1;
    r.icons[handle] = std::move(record);
    return reinterpret_cast<HICON>(handle);
}

std::shared_ptr<IconRecord> FindIcon(HICON icon) {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.icons.find(reinterpret_cast<uintptr_t>(icon));
    return it == r.icons.end() ? nullptr : it->second;
}

// Pixels are 0xAARRGGBB with no gap between rows. The caller owns the surface and must free it, as
// AddCursor does.
SDL_Surface* SurfaceFromPixels(int width, int height, const std::vector<uint32_t>& pixels) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    // Copied row by row because SDL may pad its rows: the target advances by pitch, the source by
    // width.
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                    pixels.data() + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
    return surface;
}

// A handle comes back even off the video thread or when SDL makes no cursor. Its record then has a
// null SDL cursor, which SetCursor replaces with the default one.
HCURSOR AddCursor(const IconImage& image) {
    auto record = std::make_shared<CursorRecord>();
    if (IsVideoThread()) {
        if (SDL_Surface* surface = SurfaceFromPixels(image.width, image.height, image.pixels)) {
            record->cursor = SDL_CreateColorCursor(surface, image.hotspot.x, image.hotspot.y);
            SDL_FreeSurface(surface);
        }
    }
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    uintptr_t handle = (r.nextHandle++ << 4) | 2;
    r.cursors[handle] = std::move(record);
    return reinterpret_cast<HCURSOR>(handle);
}

} // namespace

// Null for an unknown handle or when SDL cannot make the surface; otherwise the caller must free
// the result.
SDL_Surface* CreateSurfaceFromIcon(HICON icon) {
    auto record = FindIcon(icon);
    return record ? SurfaceFromPixels(record->width, record->height, record->pixels) : nullptr;
}

// Handles stay valid. LoadArrowCursor makes the arrow's SDL cursor again when next called; other
// cursors show as the default one from then on.
void ReleaseSdlCursors() {
    // SDL frees its cursors when video shuts down; forget ours.
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto& [handle, cursor] : r.cursors)
        cursor->cursor = nullptr;
}

} // namespace platform::win

namespace platform {

using namespace win;

// The first four bytes choose the parser, not the file extension. Data shorter than that goes to
// ParseIconContainer, which refuses anything under six bytes.
HCURSOR LoadCursorFromFile(const std::string& path) {
    std::vector<uint8_t> data;
    if (!ReadSmallFile(path, data))
        return nullptr;
    IconImage image;
    bool ok = data.size() >= 4 && std::memcmp(data.data(), "RIFF", 4) == 0
                  ? ParseAnimatedCursor(data.data(), data.size(), image)
                  : ParseIconContainer(data.data(), data.size(), image);
    return ok ? AddCursor(image) : nullptr;
}

// One arrow handle is kept and handed out again. A later call on the video thread also supplies
// the SDL cursor if the first call could not, or if ReleaseSdlCursors cleared it.
HCURSOR LoadArrowCursor() {
    Registry& r = R();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.arrow) {
            // Indexing finds an existing record here, since DestroyCursor refuses to erase the
            // arrow.
            auto& record = r.cursors[reinterpret_cast<uintptr_t>(r.arrow)];
            if (!record->cursor && IsVideoThread())
                record->cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
            return r.arrow;
        }
    }
    auto record = std::make_shared<CursorRecord>();
    record->arrow = true;
    // The offscreen driver has no system cursors; the handle still works.
    if (IsVideoThread())
        record->cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    std::lock_guard<std::mutex> lock(r.mutex);
    uintptr_t handle = (r.nextHandle++ << 4) | 2;
    r.cursors[handle] = std::move(record);
    r.arrow = reinterpret_cast<HCURSOR>(handle);
    return r.arrow;
}

// Gives back the cursor set before. An unknown handle changes nothing and yields the current one.
HCURSOR SetCursor(HCURSOR cursor) {
    Registry& r = R();
    SDL_Cursor* sdl = nullptr;
    HCURSOR previous;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.cursors.find(reinterpret_cast<uintptr_t>(cursor));
        // Null is not in the map either, but it is a valid request to hide the pointer and must
        // pass.
        if (cursor && it == r.cursors.end())
            return r.current;
        if (cursor)
            sdl = it->second->cursor;
        previous = r.current;
        r.current = cursor;
    }
    // Off the video thread only the record changes; SDL's pointer is left alone.
    if (!IsVideoThread())
        return previous;
    // A null cursor hides the pointer, as on the system.
    if (!cursor) {
        SDL_ShowCursor(SDL_DISABLE);
        return previous;
    }
    SDL_ShowCursor(SDL_ENABLE);
    // A record without an SDL cursor still shows a pointer.
    SDL_SetCursor(sdl ? sdl : SDL_GetDefaultCursor());
    return previous;
}

// The entry leaves the map under the lock, while the local shared pointer keeps the record alive
// for the SDL calls after it.
void DestroyCursor(HCURSOR cursor) {
    Registry& r = R();
    std::shared_ptr<CursorRecord> record;
    bool current;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.cursors.find(reinterpret_cast<uintptr_t>(cursor));
        if (it == r.cursors.end() || cursor == r.arrow)
            return; // the shared arrow stays
        record = it->second;
        r.cursors.erase(it);
        current = r.current == cursor;
        if (current)
            r.current = nullptr;
    }
    if (record->cursor && IsVideoThread()) {
        // SDL is moved to its default cursor first, so that the one on display is not the one
        // being freed.
        if (current)
            SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(record->cursor);
    }
}

// Copies width * height pixels, so the caller keeps its buffer. The side limit caps the copy at
// 1024 * 1024 pixels.
HICON CreateIconFromPixels(int width, int height, const uint32_t* pixels) {
    if (!pixels || width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide)
        return nullptr;
    IconImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    return AddIcon(std::move(image));
}

HICON LoadIconFromFile(const std::string& path) {
    std::vector<uint8_t> data;
    if (!ReadSmallFile(path, data))
        return nullptr;
    IconImage image;
    // The bytes 00 00 01 00 mark an icon container; anything else is tried as an ordinary image,
    // under the same side limit.
    if (data.size() >= 4 && Le16(data.data()) == 0 && Le16(data.data() + 2) == 1) {
        if (!ParseIconContainer(data.data(), data.size(), image))
            return nullptr;
    } else {
        image::Image decoded;
        if (!image::Decode(data.data(), data.size(), decoded) || decoded.width > kMaxIconSide ||
            decoded.height > kMaxIconSide)
            return nullptr;
        image.width = decoded.width;
        image.height = decoded.height;
        image.pixels = std::move(decoded.pixels);
    }
    return AddIcon(std::move(image));
}

HICON LoadDefaultIcon() {
    Registry& r = R();
    {
        // The lock is dropped again before drawing, because AddIcon takes the same mutex.
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.defaultIcon)
            return r.defaultIcon;
    }
    // A plain application icon: a framed square.
    IconImage image;
    image.width = image.height = 32;
    image.pixels.resize(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The frame is two pixels wide (0, 1 and 30, 31 on each axis); the bar fills rows 2 to
            // 7 inside it.
            bool edge = x < 2 || y < 2 || x > 29 || y > 29;
            bool bar = y >= 2 && y < 8;
            image.pixels[y * 32 + x] = edge ? 0xFF1F3F6Fu : bar ? 0xFF3F6FAFu : 0xFFF0F0F0u;
        }
    HICON icon = AddIcon(std::move(image));
    std::lock_guard<std::mutex> lock(r.mutex);
    // Another thread may have stored its icon meanwhile. The first one stored wins, so callers
    // share one handle.
    if (!r.defaultIcon)
        r.defaultIcon = icon;
    return r.defaultIcon;
}

// The shared default icon stays; unknown handles are ignored.
void DestroyIcon(HICON icon) {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (icon == r.defaultIcon)
        return;
    r.icons.erase(reinterpret_cast<uintptr_t>(icon));
}

// Hands out a copy, which later changes to the registry do not touch. The outputs stay as they
// were when the handle is unknown.
bool GetIconImage(HICON icon, int& width, int& height, std::vector<uint32_t>& pixels) {
    auto record = FindIcon(icon);
    if (!record)
        return false;
    width = record->width;
    height = record->height;
    pixels = record->pixels;
    return true;
}

// ---- caret ------------------------------------------------------------------------------
// The caret is drawn by whoever owns it; the system only keeps its state.

bool CreateCaret(HWND hwnd, int width, int height) {
    // The caret lives in the global window state under its own mutex, not in the icon registry. A
    // new caret replaces the previous one and starts at (0, 0).
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!FindLocked(hwnd))
        return false;
    g.caretWindow = hwnd;
    g.caretWidth = width;
    g.caretHeight = height;
    g.caretX = g.caretY = 0;
    return true;
}

bool SetCaretPos(int x, int y) {
    Global& g = G();
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        if (!g.caretWindow)
            return false;
        g.caretX = x;
        g.caretY = y;
        // The input method follows the caret: its rectangle in the top-level
        // window's client coordinates.
        auto caret = FindLocked(g.caretWindow);
        auto top = FindLocked(TopLevelLocked(g.caretWindow));
        if (caret && top) {
            // Both origins are in the same coordinates, so their difference shifts the caret: with
            // origins (110, 220) and (100, 200), caret (5, 7) becomes (15, 27).
            POINT from = ClientOriginLocked(*caret), to = ClientOriginLocked(*top);
            int left = x + from.x - to.x, topY = y + from.y - to.y;
            // At least one pixel each way, so a caret created with zero width still gives a
            // rectangle with an area.
            top->textInputRect =
                RECT{left, topY, left + std::max(1, g.caretWidth), topY + std::max(1, g.caretHeight)};
            top->hasTextInputRect = true;
        }
    }
    // Runs after the block above has released the mutex.
    ApplyTextInput();
    return true;
}

bool GetCaretPos(POINT* point) {
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!g.caretWindow || !point)
        return false;
    *point = POINT{g.caretX, g.caretY};
    return true;
}

bool DestroyCaret() {
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!g.caretWindow)
        return false;
    // A null window is what marks the caret as gone; the old size and position remain but
    // GetCaretPos no longer reports them.
    g.caretWindow = nullptr;
    return true;
}

} // namespace platform
