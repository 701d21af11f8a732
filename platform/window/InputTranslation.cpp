// Translation of SDL's input and window events into the system's messages, the
// keyboard and mouse state kept from them, and synthetic input that takes the
// same path.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "WindowState.h"

namespace platform::win {
namespace {

// Physical keys: SDL scan code → virtual-key code, PC scan code (set 1) and the
// extended-key flag of the key messages' lParam.
struct KeyInfo {
    SDL_Scancode scancode;
    // Modifiers carry the code shared by both sides (VK_SHIFT, not VK_LSHIFT); `side` tells the
    // two keys apart.
    uint8_t vk;
    // DeliverKey places this in bits 16 to 23 of lParam.
    uint8_t scan;
    // Separates keys that share a scan code: Return and keypad Enter are both 0x1C with VK_RETURN,
    // and this flag alone tells them apart.
    bool extended;
    uint8_t side; // 1 left, 2 right, for Shift, Control and Alt
};

// Searched from the top, first match wins, so order matters where a virtual-key code occurs twice:
// Return stands before keypad Enter, the US backslash before the non-US hash key, and the left
// modifiers before the right ones. Moving such rows changes which physical key KeyByVirtualKey
// picks. A key missing from the table produces no key message when it comes from SDL.
constexpr KeyInfo kKeys[] = {
    {SDL_SCANCODE_A, 'A', 0x1E, false, 0},
    {SDL_SCANCODE_B, 'B', 0x30, false, 0},
    {SDL_SCANCODE_C, 'C', 0x2E, false, 0},
    {SDL_SCANCODE_D, 'D', 0x20, false, 0},
    {SDL_SCANCODE_E, 'E', 0x12, false, 0},
    {SDL_SCANCODE_F, 'F', 0x21, false, 0},
    {SDL_SCANCODE_G, 'G', 0x22, false, 0},
    {SDL_SCANCODE_H, 'H', 0x23, false, 0},
    {SDL_SCANCODE_I, 'I', 0x17, false, 0},
    {SDL_SCANCODE_J, 'J', 0x24, false, 0},
    {SDL_SCANCODE_K, 'K', 0x25, false, 0},
    {SDL_SCANCODE_L, 'L', 0x26, false, 0},
    {SDL_SCANCODE_M, 'M', 0x32, false, 0},
    {SDL_SCANCODE_N, 'N', 0x31, false, 0},
    {SDL_SCANCODE_O, 'O', 0x18, false, 0},
    {SDL_SCANCODE_P, 'P', 0x19, false, 0},
    {SDL_SCANCODE_Q, 'Q', 0x10, false, 0},
    {SDL_SCANCODE_R, 'R', 0x13, false, 0},
    {SDL_SCANCODE_S, 'S', 0x1F, false, 0},
    {SDL_SCANCODE_T, 'T', 0x14, false, 0},
    {SDL_SCANCODE_U, 'U', 0x16, false, 0},
    {SDL_SCANCODE_V, 'V', 0x2F, false, 0},
    {SDL_SCANCODE_W, 'W', 0x11, false, 0},
    {SDL_SCANCODE_X, 'X', 0x2D, false, 0},
    {SDL_SCANCODE_Y, 'Y', 0x15, false, 0},
    {SDL_SCANCODE_Z, 'Z', 0x2C, false, 0},
    {SDL_SCANCODE_1, '1', 0x02, false, 0},
    {SDL_SCANCODE_2, '2', 0x03, false, 0},
    {SDL_SCANCODE_3, '3', 0x04, false, 0},
    {SDL_SCANCODE_4, '4', 0x05, false, 0},
    {SDL_SCANCODE_5, '5', 0x06, false, 0},
    {SDL_SCANCODE_6, '6', 0x07, false, 0},
    {SDL_SCANCODE_7, '7', 0x08, false, 0},
    {SDL_SCANCODE_8, '8', 0x09, false, 0},
    {SDL_SCANCODE_9, '9', 0x0A, false, 0},
    {SDL_SCANCODE_0, '0', 0x0B, false, 0},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false, 0},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false, 0},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false, 0},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false, 0},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false, 0},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false, 0},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false, 0},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false, 0},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false, 0},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false, 0},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false, 0},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false, 0},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false, 0},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false, 0},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false, 0},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false, 0},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2 /* VK_OEM_102 */, 0x56, false, 0},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false, 0},
    {SDL_SCANCODE_F1, VK_F1 + 0, 0x3B, false, 0},
    {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C, false, 0},
    {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D, false, 0},
    {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E, false, 0},
    {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F, false, 0},
    {SDL_SCANCODE_F6, VK_F1 + 5, 0x40, false, 0},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41, false, 0},
    {SDL_SCANCODE_F8, VK_F1 + 7, 0x42, false, 0},
    {SDL_SCANCODE_F9, VK_F1 + 8, 0x43, false, 0},
    {SDL_SCANCODE_F10, VK_F1 + 9, 0x44, false, 0},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0x57, false, 0},
    {SDL_SCANCODE_F12, VK_F1 + 11, 0x58, false, 0},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true, 0},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false, 0},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false, 0},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true, 0},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true, 0},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true, 0},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true, 0},
    {SDL_SCANCODE_END, VK_END, 0x4F, true, 0},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true, 0},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true, 0},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true, 0},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true, 0},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true, 0},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true, 0},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false, 0},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false, 0},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false, 0},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true, 0},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F, false, 0},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50, false, 0},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51, false, 0},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B, false, 0},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C, false, 0},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D, false, 0},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, false, 0},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48, false, 0},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49, false, 0},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false, 0},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false, 0},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true, 0},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false, 1},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false, 1},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false, 1},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true, 0},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true, 2},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false, 2},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38, true, 2},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true, 0},
};

// Keypad keys with Num Lock off act as the navigation keys (not extended).
struct KeypadNavigation {
    SDL_Scancode scancode;
    // Replaces the virtual-key code and nothing else. Keypad 7 becomes VK_HOME but keeps scan code
    // 0x47 without the extended flag, which is how a receiver can tell it from the Home key.
    uint8_t vk;
};
// Covers the digits and the period; the keypad operators and Enter keep their codes whatever Num
// Lock says.
constexpr KeypadNavigation kKeypadNavigation[] = {
    {SDL_SCANCODE_KP_0, VK_INSERT}, {SDL_SCANCODE_KP_1, VK_END},         {SDL_SCANCODE_KP_2, VK_DOWN},
    {SDL_SCANCODE_KP_3, VK_NEXT},   {SDL_SCANCODE_KP_4, VK_LEFT},        {SDL_SCANCODE_KP_5, VK_CLEAR},
    {SDL_SCANCODE_KP_6, VK_RIGHT},  {SDL_SCANCODE_KP_7, VK_HOME},        {SDL_SCANCODE_KP_8, VK_UP},
    {SDL_SCANCODE_KP_9, VK_PRIOR},  {SDL_SCANCODE_KP_PERIOD, VK_DELETE},
};

// Gives a pointer into the static table, valid for the life of the program, or null for a key the
// table lacks; TranslateKey drops the event in that case.
const KeyInfo* KeyByScancode(SDL_Scancode scancode) {
    for (const KeyInfo& key : kKeys)
        if (key.scancode == scancode)
            return &key;
    return nullptr;
}

// The physical key for a virtual-key code (left-hand keys for the modifiers).
const KeyInfo* KeyByVirtualKey(int vk) {
    // The side-specific modifier codes name one side of the shared code.
    struct Sided {
        // `shared` is the code under which kKeys lists the key, `vk` the side-specific one a
        // caller may pass.
        int vk, shared;
        uint8_t side;
    };
    static constexpr Sided kSided[] = {
        {VK_LSHIFT, VK_SHIFT, 1},     {VK_RSHIFT, VK_SHIFT, 2}, {VK_LCONTROL, VK_CONTROL, 1},
        {VK_RCONTROL, VK_CONTROL, 2}, {VK_LMENU, VK_MENU, 1},   {VK_RMENU, VK_MENU, 2},
    };
    // Zero accepts either side, so a plain VK_SHIFT finds the first row, the left key.
    uint8_t side = 0;
    // VK_RCONTROL turns into VK_CONTROL with side 2; the search below then passes over the left
    // Ctrl row and returns the right one, scan code 0x1D with the extended flag.
    for (const Sided& s : kSided)
        if (s.vk == vk) {
            vk = s.shared;
            side = s.side;
            break;
        }
    for (const KeyInfo& key : kKeys)
        if (key.vk == vk && (side == 0 || key.side == side))
            return &key;
    // Codes such as VK_CLEAR have no row of their own; InjectKey handles null by delivering the
    // key without a scan code.
    return nullptr;
}

// Names the codes that the keypad yields with Num Lock on. InjectKey needs the distinction, since
// TranslateKey would otherwise turn VK_NUMPAD1 into VK_END.
bool IsKeypadDigitKey(int vk) {
    return (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) || vk == VK_DECIMAL;
}

struct SideKeys {
    // In the key table, `generic` counts as pressed while at least one of the two sides is;
    // DeliverKey maintains that.
    int generic, left, right;
};
constexpr SideKeys kSideKeys[] = {
    {VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL}, {VK_MENU, VK_LMENU, VK_RMENU}};

// Bit 0x80 of an entry means pressed, bit 0x01 is the toggle state. The index is not checked, so
// callers pass codes from 0 to 255.
bool Down(const BYTE* keys, int vk) {
    return (keys[vk] & 0x80) != 0;
}

// Takes the lock itself, and a std::mutex must not be locked twice by one thread, so call it
// without holding g.mutex. An id with no entry gives null.
HWND WindowForSdl(uint32_t id) {
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto it = g.bySdlId.find(id);
    return it == g.bySdlId.end() ? nullptr : it->second;
}

// Keyboard input goes to the focus window when it lies inside the window the
// event belongs to, else to that window.
HWND KeyboardTargetLocked(HWND topLevel) {
    Global& g = G();
    // A focus window in another top-level window's tree is passed over, so a key does not stray
    // into a window the event was not for.
    if (g.focus && IsInSubtreeLocked(topLevel, g.focus))
        return g.focus;
    return topLevel;
}

// Derives the MK_ flags from the key table, so the table must be up to date first: TranslateButton
// records the button before calling this, which puts a pressed button in its own message and
// leaves a released one out. Call with the lock held.
WPARAM MouseKeyFlagsLocked() {
    const BYTE* keys = G().keys;
    WPARAM flags = 0;
    if (Down(keys, VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (Down(keys, VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (Down(keys, VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (Down(keys, VK_SHIFT))
        flags |= MK_SHIFT;
    if (Down(keys, VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

// ---- keys ----------------------------------------------------------------------------

struct KeyInput {
    // Used as an index into the 256-entry key table, so it must lie between 0 and 255.
    int vk = 0;
    uint8_t scan = 0;
    bool extended = false;
    // 1 left, 2 right; for a modifier, DeliverKey treats other values as left.
    uint8_t side = 0;
    bool down = false;
};

// Common end of the path for real and synthetic keys. Under the lock it brings the key table up to
// date and picks the target; the message is then built from the state before the change (repeat
// bit) and after it (Alt and Ctrl). An unknown window returns early and leaves the key table
// untouched.
void DeliverKey(HWND topLevel, const KeyInput& key) {
    Global& g = G();
    HWND target;
    bool wasDown, altDown, ctrlDown;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        if (!FindLocked(topLevel))
            return;
        BYTE* keys = g.keys;
        wasDown = Down(keys, key.vk);
        // Auto-repeat arrives as further presses of a key that is already down; testing wasDown
        // keeps a held Caps Lock from flipping again and again.
        if (key.down && !wasDown)
            keys[key.vk] ^= 0x01; // every press flips the toggle bit (Caps Lock, Num Lock)
        for (const SideKeys& s : kSideKeys) {
            if (s.generic != key.vk)
                continue;
            int sided = key.side == 2 ? s.right : s.left;
            // For a modifier the side's own previous state counts. Pressing right Shift while left
            // Shift is held is a new press, although VK_SHIFT was already down.
            wasDown = Down(keys, sided);
            keys[sided] = static_cast<BYTE>(key.down ? (keys[sided] | 0x80) : (keys[sided] & ~0x80));
            // With both Shift keys held, releasing the left one clears VK_LSHIFT but leaves
            // VK_SHIFT pressed until the right one is up too.
            bool either = Down(keys, s.left) || Down(keys, s.right);
            keys[s.generic] =
                static_cast<BYTE>(either ? (keys[s.generic] | 0x80) : (keys[s.generic] & ~0x80));
        }
        // The loop above has settled the three shared modifier codes; writing them here as well
        // would clear VK_SHIFT on the first release while the other side is still held.
        if (key.vk != VK_SHIFT && key.vk != VK_CONTROL && key.vk != VK_MENU)
            keys[key.vk] = static_cast<BYTE>(key.down ? (keys[key.vk] | 0x80) : (keys[key.vk] & ~0x80));
        // Read after the update, so pressing Alt already sees altDown as true, while releasing it
        // sees false. That is why altContext below tests for the Alt release separately.
        altDown = Down(keys, VK_MENU);
        ctrlDown = Down(keys, VK_CONTROL);
        target = KeyboardTargetLocked(topLevel);
    }
    // The system's "system keys": anything pressed with Alt (but not Ctrl+Alt,
    // which is AltGr), the Alt key itself, and F10.
    bool altContext = altDown || (key.vk == VK_MENU && !key.down);
    // Alt+F4 gives WM_SYSKEYDOWN; Ctrl+Alt+Q gives WM_KEYDOWN because ctrlDown cancels the Alt
    // part; F10, written as VK_F1 + 9, is a system key with or without modifiers.
    bool system = (altContext && !ctrlDown) || key.vk == VK_F1 + 9;
    UINT message = key.down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The low word is the repeat count, fixed at 1. A first press of A (scan code 0x1E) gives
    // 0x001E0001, and its release, with bits 30 and 31 added below, 0xC01E0001.
    uint32_t lParam = 1u | (static_cast<uint32_t>(key.scan) << 16);
    if (key.extended)
        lParam |= 1u << 24;
    // Bit 29 stands for the Alt context, so F10 pressed without Alt is a system key that leaves it
    // clear.
    if (system && altContext)
        lParam |= 1u << 29;
    if (!key.down || wasDown)
        lParam |= 1u << 30; // the key was down before
    if (!key.down)
        lParam |= 1u << 31; // released
    PostMessage(target, message, static_cast<WPARAM>(key.vk), static_cast<LPARAM>(lParam));
}

// Looks the physical key up, corrects the keypad for Num Lock and hands the result to DeliverKey.
// `fromSystem` is false for events the Inject functions made.
void TranslateKey(HWND topLevel, const SDL_KeyboardEvent& e, bool fromSystem) {
    // Goes by scan code rather than by the key's symbol, so the virtual-key code follows the
    // position on a US keyboard: the key right of Tab is 'Q' even where the user's layout prints A
    // on it.
    const KeyInfo* info = KeyByScancode(e.keysym.scancode);
    if (!info)
        return;
    // Synthetic events skip this: InjectKey sets mod to KMOD_NUM or KMOD_NONE just to steer the
    // keypad lookup, and copying that would overwrite the recorded lock state.
    if (fromSystem) {
        // The system knows the lock keys' state better than our count of presses.
        Global& g = G();
        std::lock_guard<std::mutex> lock(g.mutex);
        // The 0x80 bit is kept because whether the key is held is DeliverKey's to record; the
        // toggle bit is what gets replaced.
        g.keys[VK_CAPITAL] =
            static_cast<BYTE>((g.keys[VK_CAPITAL] & 0x80) | ((e.keysym.mod & KMOD_CAPS) ? 1 : 0));
        g.keys[VK_NUMLOCK] =
            static_cast<BYTE>((g.keys[VK_NUMLOCK] & 0x80) | ((e.keysym.mod & KMOD_NUM) ? 1 : 0));
    }
    KeyInput key{info->vk, info->scan, info->extended, info->side, e.state == SDL_PRESSED};
    // Decided by the event's own modifier state, not by the key table, which lets InjectKey ask
    // for a keypad digit without switching the recorded Num Lock.
    if (!(e.keysym.mod & KMOD_NUM)) {
        for (const KeypadNavigation& nav : kKeypadNavigation)
            if (nav.scancode == e.keysym.scancode)
                key.vk = nav.vk;
    }
    DeliverKey(topLevel, key);
}

// Text arrives apart from the key events and bypasses kKeys, so characters that no single key of
// the table yields, such as those from an input method, still come through.
void TranslateText(HWND topLevel, const char* utf8) {
    WString text = Utf8ToWide(utf8);
    Global& g = G();
    HWND target;
    UINT message;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        if (!FindLocked(topLevel))
            return;
        // A window with text input off gets none, as from the system.
        if (auto top = FindLocked(topLevel); top && top->textInputOff)
            return;
        target = KeyboardTargetLocked(topLevel);
        bool alt = Down(g.keys, VK_MENU), ctrl = Down(g.keys, VK_CONTROL);
        // Ctrl and Alt together count as ordinary text, in line with the system-key test in
        // DeliverKey.
        message = alt && !ctrl ? WM_SYSCHAR : WM_CHAR;
    }
    // One message per UTF-16 unit: a character beyond U+FFFF arrives as two, so U+1F600 is posted
    // as 0xD83D and then 0xDE00. The receiver has to join them. The lParam holds a repeat count of
    // 1 and no scan code.
    for (char16_t unit : text)
        PostMessage(target, message, unit, 1);
}

// ---- mouse ------------------------------------------------------------------------------

struct MouseTarget {
    HWND hwnd = nullptr;
    // Relative to `hwnd`, which under capture can be another window than the one the event came
    // from; values may then be negative.
    POINT client{};
    POINT screen{};
    // Left at zero by LocateMouseLocked; the callers that need it fill it in once the button state
    // is current.
    WPARAM keys = 0;
    bool doubleClicks = false;
};

// Records the pointer at (x, y) of the top-level window and finds the window the
// message goes to: the capturing window if there is one, else the top-level
// window (child windows get no input of their own). Call with the lock held.
bool LocateMouseLocked(HWND topLevel, int x, int y, MouseTarget& out) {
    // More than a lookup: it updates the pointer position, the window under it and that window's
    // mouseInside flag, which other functions read later. If the window is unknown, nothing is
    // recorded and `out` stays as it was.
    Global& g = G();
    auto top = FindLocked(topLevel);
    if (!top)
        return false;
    POINT origin = ClientOriginLocked(*top);
    // With the client origin at (100, 50), the point (10, 20) becomes (110, 70) on the screen. If
    // a capturing window has its origin at (300, 50), its client point below is (-190, 20).
    out.screen = POINT{origin.x + x, origin.y + y};
    g.mouseScreen = out.screen;
    g.mouseWindow = topLevel;
    top->mouseInside = true;
    auto target = g.capture ? FindLocked(g.capture) : top;
    // The capture may name a window that can no longer be found; the input then goes to the
    // top-level window instead of being lost.
    if (!target)
        target = top;
    POINT targetOrigin = ClientOriginLocked(*target);
    out.hwnd = target->handle;
    out.client = POINT{out.screen.x - targetOrigin.x, out.screen.y - targetOrigin.y};
    // A window may have no class recorded, hence the test before the style is read.
    out.doubleClicks = target->cls && (target->cls->style & CS_DBLCLKS);
    return true;
}

void TranslateMotion(HWND topLevel, int x, int y) {
    MouseTarget t;
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        if (!LocateMouseLocked(topLevel, x, y, t))
            return;
        // Taken under the same lock as the position, so the flags and the point in the message
        // belong together.
        t.keys = MouseKeyFlagsLocked();
    }
    PostMessage(t.hwnd, WM_MOUSEMOVE, t.keys, PointParam(t.client.x, t.client.y));
}

void TranslateButton(HWND topLevel, const SDL_MouseButtonEvent& e) {
    // Selects the entry in the four arrays below, which must all keep the order left, right,
    // middle.
    int index;
    switch (e.button) {
    case SDL_BUTTON_LEFT:
        index = 0;
        break;
    case SDL_BUTTON_RIGHT:
        index = 1;
        break;
    case SDL_BUTTON_MIDDLE:
        index = 2;
        break;
    default:
        return; // extra buttons have no messages here
    }
    static const int kVirtualKeys[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const UINT kDouble[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    bool down = e.state == SDL_PRESSED;
    MouseTarget t;
    {
        Global& g = G();
        std::lock_guard<std::mutex> lock(g.mutex);
        if (!LocateMouseLocked(topLevel, e.x, e.y, t))
            return;
        // Recorded before the flags are computed: a left press carries MK_LBUTTON, a left release
        // does not.
        BYTE& key = g.keys[kVirtualKeys[index]];
        key = static_cast<BYTE>(down ? (key | 0x80) : (key & ~0x80));
        t.keys = MouseKeyFlagsLocked();
    }
    UINT message = kUp[index];
    // For a class with CS_DBLCLKS, click counts 1, 2, 3, 4 give down, double, down, double. A
    // release stays kUp whatever kind of press it ends.
    if (down) {
        // SDL counts the clicks within the double-click time and distance; every
        // second one is a double-click for classes that ask for them.
        message = (t.doubleClicks && e.clicks >= 2 && e.clicks % 2 == 0) ? kDouble[index] : kDown[index];
    }
    PostMessage(t.hwnd, message, t.keys, PointParam(t.client.x, t.client.y));
}

void TranslateWheel(HWND topLevel, const SDL_MouseWheelEvent& e) {
    // preciseY carries fractions of a notch from touchpads and fine wheels; the whole-number field
    // serves when it is zero.
    float amount = e.preciseY != 0.0f ? e.preciseY : static_cast<float>(e.y);
    // With a flipped wheel SDL reports the opposite sign; negating it restores the usual meaning,
    // positive for away from the user.
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED)
        amount = -amount;
    // One notch is WHEEL_DELTA, 120, so a quarter notch becomes 30.
    long delta = std::lround(amount * WHEEL_DELTA);
    // The delta travels as a signed 16-bit value. Unclamped, 300 notches would be 36000, which
    // wraps to -29536 and scrolls the other way.
    delta = std::clamp<long>(delta, -32768, 32767);
    // Reached by purely horizontal scrolling and by movements that round to nothing, such as 0.004
    // notches (0.48). The remainder is not carried over to the next event.
    if (delta == 0)
        return;
    HWND target;
    POINT screen;
    WPARAM keys;
    {
        Global& g = G();
        std::lock_guard<std::mutex> lock(g.mutex);
        MouseTarget t;
        // Called also for its record of the pointer; its choice of window counts just when there
        // is a capture, since the wheel otherwise follows the focus.
        if (!LocateMouseLocked(topLevel, e.mouseX, e.mouseY, t))
            return;
        // The wheel goes to the focus window, as on the system, with the pointer
        // in screen coordinates.
        target = g.capture ? t.hwnd : KeyboardTargetLocked(topLevel);
        screen = t.screen;
        keys = MouseKeyFlagsLocked();
    }
    // Flags in the low word, delta in the high word; -120 is stored there as 0xFF88, and the
    // receiver must read it back as signed.
    PostMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<uint16_t>(keys), static_cast<uint16_t>(delta)),
                PointParam(screen.x, screen.y));
}

void TranslateLeave(HWND topLevel) {
    // Windows that asked for a leave message are gathered under the lock, and the messages are
    // posted after it is left.
    std::vector<HWND> tracked;
    {
        Global& g = G();
        std::lock_guard<std::mutex> lock(g.mutex);
        auto top = FindLocked(topLevel);
        if (!top)
            return;
        top->mouseInside = false;
        std::vector<HWND> pending{topLevel};
        // Walks the whole subtree breadth first. The list grows during the loop and may move in
        // memory, so it is indexed instead of iterated.
        for (size_t i = 0; i < pending.size(); ++i) {
            auto w = FindLocked(pending[i]);
            if (!w)
                continue;
            if (w->trackLeave) {
                w->trackLeave = false; // one message per request
                tracked.push_back(w->handle);
            }
            pending.insert(pending.end(), w->children.begin(), w->children.end());
        }
    }
    for (HWND hwnd : tracked)
        PostMessage(hwnd, WM_MOUSELEAVE, 0, 0);
}

// ---- window events ------------------------------------------------------------------------

void TranslateWindowEvent(HWND hwnd, const SDL_WindowEvent& e) {
    // Compares the event with the window record under the lock, updates the record, then posts
    // outside it. Sizes and positions must already be in the program's units, which
    // TranslateSdlEvent sees to.
    Global& g = G();
    auto w = Find(hwnd);
    if (!w)
        return;
    // Width in the low word and height in the high word, each cut to 16 bits: 800 by 600 gives
    // 0x02580320.
    auto sizeParam = [](const RECT& r) {
        return MAKELPARAM(static_cast<uint16_t>(r.right - r.left), static_cast<uint16_t>(r.bottom - r.top));
    };
    // Changes the program made itself were reported when it made them; only what
    // differs from the recorded state becomes a message.
    switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_HIDDEN: {
        bool shown = e.event == SDL_WINDOWEVENT_SHOWN;
        if (shown && !w->parent) {
            // A window that comes up again on its own (the system window made
            // anew for its first picture, on X11) comes up where it was first
            // made; the recorded place is the one the program gave it.
            RECT r;
            {
                std::lock_guard<std::mutex> lock(g.mutex);
                r = w->rect;
            }
            // The recorded place is in the program's units, so it is converted before it is given
            // to SDL. Maximized and fullscreen windows are left where the system put them.
            if (SDL_Window* sdl = SDL_GetWindowFromID(e.windowID);
                sdl != nullptr && !(SDL_GetWindowFlags(sdl) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)))
                SDL_SetWindowPosition(sdl, ToDisplay(r.left), ToDisplay(r.top));
        }
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            // When the program showed or hid the window itself, the flag already agrees and no
            // second WM_SHOWWINDOW is posted.
            if (w->visible == shown)
                return;
            w->visible = shown;
        }
        PostMessage(hwnd, WM_SHOWWINDOW, shown ? 1 : 0, 0);
        return;
    }
    case SDL_WINDOWEVENT_MINIMIZED: {
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            if (w->minimized)
                return;
            w->minimized = true;
        }
        // Carries no size, and the recorded rectangle keeps its old one, so the message for coming
        // back can report it.
        PostMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        return;
    }
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
        bool maximized = e.event == SDL_WINDOWEVENT_MAXIMIZED;
        RECT r;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            // A minimized window gets through whatever its maximized flag says: coming back from
            // the taskbar to the maximized state leaves that flag unchanged but still has to be
            // reported.
            if (!w->minimized && w->maximized == maximized)
                return;
            w->minimized = false;
            w->maximized = maximized;
            // The size recorded so far; if the system changes it as well, the SIZE_CHANGED case
            // reports the new one.
            r = w->rect;
        }
        PostMessage(hwnd, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, sizeParam(r));
        return;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        RECT r;
        bool maximized;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            if (w->rect.right - w->rect.left == e.data1 && w->rect.bottom - w->rect.top == e.data2)
                return;
            // The left and top edges stay and the far edges follow; a change of position is left
            // to the MOVED case.
            w->rect.right = w->rect.left + e.data1;
            w->rect.bottom = w->rect.top + e.data2;
            r = w->rect;
            maximized = w->maximized;
        }
        PostMessage(hwnd, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, sizeParam(r));
        RequestPaint(hwnd);
        return;
    }
    case SDL_WINDOWEVENT_MOVED: {
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            if (w->rect.left == e.data1 && w->rect.top == e.data2)
                return;
            // Size is carried over to the new place: (10, 10, 110, 60) moved to (30, 40) becomes
            // (30, 40, 130, 90).
            int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
            w->rect = RECT{e.data1, e.data2, e.data1 + width, e.data2 + height};
        }
        PostMessage(hwnd, WM_MOVE, 0, PointParam(e.data1, e.data2));
        return;
    }
    case SDL_WINDOWEVENT_EXPOSED:
        RequestPaint(hwnd);
        return;
    case SDL_WINDOWEVENT_ENTER: {
        // Notes the pointer's presence without a message; TranslateLeave clears the flag again.
        std::lock_guard<std::mutex> lock(g.mutex);
        w->mouseInside = true;
        return;
    }
    case SDL_WINDOWEVENT_LEAVE:
        TranslateLeave(hwnd);
        return;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        ChangeActivation(hwnd, Delivery::Post);
        return;
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        bool active;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            // The loss may arrive after another window has already become active. Checking first
            // keeps that late event from deactivating the new window.
            active = g.active == hwnd;
        }
        if (active)
            ChangeActivation(nullptr, Delivery::Post);
        return;
    }
    case SDL_WINDOWEVENT_CLOSE:
        // Just a request, sent the way a system menu's Close command would be; the window is not
        // destroyed here and its handler decides.
        PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    default:
        return;
    }
}

// One SDL event for a known top-level window (or, for windows without a system
// window of their own, the window given to the synthetic input functions).
void TranslateFor(HWND topLevel, const SDL_Event& event, bool fromSystem) {
    // Events for an SDL window that is not in our table arrive here with null and are dropped.
    if (!topLevel)
        return;
    // A disabled window (the owner of a modal dialog) takes no input; releases
    // still pass so that the key and button state does not stay pressed, and the
    // mouse still reaches a window that holds the capture.
    bool keyPress = event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT;
    bool mousePress =
        event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEWHEEL;
    // Window events belong to neither group, so a disabled window still learns of moves, size
    // changes and focus.
    if ((keyPress || (mousePress && !GetCapture())) && !IsWindowEnabled(topLevel))
        return;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(topLevel, event.key, fromSystem);
        break;
    case SDL_TEXTINPUT:
        TranslateText(topLevel, event.text.text);
        break;
    case SDL_MOUSEMOTION:
        TranslateMotion(topLevel, event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(topLevel, event.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(topLevel, event.wheel);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(topLevel, event.window);
        break;
    default:
        break;
    }
}

// Takes the lock itself; call it without holding g.mutex.
HWND ActiveTopLevel() {
    std::lock_guard<std::mutex> lock(G().mutex);
    return G().active;
}

// The top-level window that synthetic input for `hwnd` arrives at.
HWND InjectionTarget(HWND hwnd) {
    std::lock_guard<std::mutex> lock(G().mutex);
    return TopLevelLocked(hwnd);
}

uint32_t SdlIdOf(HWND topLevel) {
    // Zero when the window record cannot be found. Synthetic events are routed by handle, so the
    // id merely completes the event.
    auto w = Find(topLevel);
    return w ? w->sdlId : 0;
}

} // namespace

// Entry point for events from SDL: finds the window by its SDL id, converts a copy to the
// program's units and passes it on as coming from the system. The Inject functions join the path
// at TranslateFor.
void TranslateSdlEvent(const SDL_Event& event) {
    HWND top = nullptr;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        top = WindowForSdl(event.key.windowID);
        // Keys and text can fall back on the active window. Mouse events cannot, because their
        // coordinates are relative to the window they name.
        if (!top)
            top = ActiveTopLevel();
        break;
    case SDL_TEXTINPUT:
        top = WindowForSdl(event.text.windowID);
        if (!top)
            top = ActiveTopLevel();
        break;
    case SDL_MOUSEMOTION:
        // Mouse motion that SDL derives from touch can come without a window; there is nothing to
        // measure its position against.
        if (event.motion.which == SDL_TOUCH_MOUSEID && event.motion.windowID == 0)
            return;
        top = WindowForSdl(event.motion.windowID);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        top = WindowForSdl(event.button.windowID);
        break;
    case SDL_MOUSEWHEEL:
        top = WindowForSdl(event.wheel.windowID);
        break;
    case SDL_WINDOWEVENT:
        top = WindowForSdl(event.window.windowID);
        break;
    default:
        return; // wake-ups and events the message model has no use for
    }
    // The event is const and belongs to the caller, so the conversion works on a copy. Synthetic
    // events skip it, as their coordinates are already in the program's units.
    SDL_Event scaled = event;
    EventFromDisplay(scaled);
    TranslateFor(top, scaled, true);
}

void ResetInputState() {
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    // Toggle bits go too: Caps Lock and Num Lock read as off until the next key from the system
    // brings their real state. Focus, capture and the active window are not touched.
    std::memset(g.keys, 0, sizeof g.keys);
    g.mouseScreen = POINT{};
    g.mouseWindow = nullptr;
}

} // namespace platform::win

namespace platform {

using namespace win;

// Answers from the key table that translated events maintain, so it reflects input handled so far.
// Out-of-range codes read as not pressed.
int16_t GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    std::lock_guard<std::mutex> lock(G().mutex);
    BYTE k = G().keys[virtualKey];
    // Bit 15 makes the result negative for a held key: a table entry of 0x81 (held and toggled on)
    // returns 0x8001, or -32767.
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int16_t GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    std::lock_guard<std::mutex> lock(G().mutex);
    // Reads the same table as GetKeyState and leaves the toggle bit out.
    return static_cast<int16_t>((G().keys[virtualKey] & 0x80) ? 0x8000 : 0);
}

bool GetKeyboardState(BYTE state[256]) {
    if (!state)
        return false;
    std::lock_guard<std::mutex> lock(G().mutex);
    // Copies 256 bytes whatever the caller's array holds, since the size in the parameter is not
    // enforced.
    std::memcpy(state, G().keys, 256);
    return true;
}

// Works from the state passed in, not from the live table, so the caller can ask about a made-up
// combination. The layout is a fixed US one, and 0 means the key gives no character.
char16_t KeyToChar(int virtualKey, const BYTE state[256]) {
    if (!state || virtualKey < 0 || virtualKey > 255)
        return 0;
    bool shift = state[VK_SHIFT] & 0x80, ctrl = state[VK_CONTROL] & 0x80, alt = state[VK_MENU] & 0x80;
    // Caps Lock counts by its toggle bit, not by whether the key is being held.
    bool caps = state[VK_CAPITAL] & 0x01;
    int vk = virtualKey;
    if (ctrl && alt)
        return 0; // AltGr: nothing on the US layout
    // Each path in this branch returns, so the tables further down are used without Ctrl. Shift
    // makes no difference here: Ctrl+C gives 3 either way.
    if (ctrl) {
        // The control characters of the US layout.
        if (vk >= 'A' && vk <= 'Z')
            return static_cast<char16_t>(vk - 'A' + 1);
        switch (vk) {
        case VK_OEM_4:
            return 0x1B;
        case VK_OEM_5:
            return 0x1C;
        case VK_OEM_6:
            return 0x1D;
        case VK_RETURN:
            return 0x0A;
        case VK_BACK:
            return 0x7F;
        case VK_SPACE:
            return u' ';
        case VK_ESCAPE:
            return 0x1B;
        case VK_TAB:
            return 0; // Ctrl+Tab gives no character
        default:
            return 0;
        }
    }
    // Shift and Caps Lock cancel each other: with both on, 'A' yields a lower-case a.
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<char16_t>((shift != caps) ? vk : vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9') {
        // Indexed by digit, so it begins with the character above 0; Shift+2 reads entry 2, '@'.
        static const char16_t kShiftedDigits[] = u")!@#$%^&*(";
        return shift ? kShiftedDigits[vk - '0'] : static_cast<char16_t>(vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return static_cast<char16_t>(u'0' + (vk - VK_NUMPAD0));
    // Both columns are filled even where Shift changes nothing, as for the keypad operators.
    struct Pair {
        int vk;
        char16_t plain, shifted;
    };
    static const Pair kPairs[] = {
        {VK_SPACE, u' ', u' '},      {VK_RETURN, 0x0D, 0x0D},    {VK_BACK, 0x08, 0x08},
        {VK_TAB, 0x09, 0x09},        {VK_ESCAPE, 0x1B, 0x1B},    {VK_OEM_1, u';', u':'},
        {VK_OEM_PLUS, u'=', u'+'},   {VK_OEM_COMMA, u',', u'<'}, {VK_OEM_MINUS, u'-', u'_'},
        {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},     {VK_OEM_3, u'`', u'~'},
        {VK_OEM_4, u'[', u'{'},      {VK_OEM_5, u'\\', u'|'},    {VK_OEM_6, u']', u'}'},
        {VK_OEM_7, u'\'', u'"'},     {0xE2, u'\\', u'|'},        {VK_MULTIPLY, u'*', u'*'},
        {VK_ADD, u'+', u'+'},        {VK_SUBTRACT, u'-', u'-'},  {VK_DECIMAL, u'.', u'.'},
        {VK_DIVIDE, u'/', u'/'},
    };
    for (const Pair& p : kPairs)
        if (p.vk == vk)
            return shift ? p.shifted : p.plain;
    // Arrow, function and other keys without a character end up here.
    return 0;
}

bool GetCursorPos(POINT* point) {
    if (!point)
        return false;
    Global& g = G();
    // SDL is asked for the live position just on the video thread and with a display. Other
    // callers get the position last recorded by LocateMouseLocked, which also makes synthetic
    // mouse moves visible in a headless run.
    if (IsVideoThread() && !g.headless) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        *point = POINT{FromDisplay(x), FromDisplay(y)};
        return true;
    }
    std::lock_guard<std::mutex> lock(g.mutex);
    *point = g.mouseScreen;
    return true;
}

// ---- synthetic input --------------------------------------------------------------------

void InjectKey(HWND hwnd, int virtualKey, bool down) {
    HWND top = InjectionTarget(hwnd);
    // The upper bound matters because DeliverKey uses the code as an index into the key table.
    if (!top || virtualKey <= 0 || virtualKey > 255)
        return;
    const KeyInfo* info = KeyByVirtualKey(virtualKey);
    if (!info) {
        // A key without a physical place on this keyboard: its message all the same.
        DeliverKey(top, KeyInput{virtualKey, 0, false, 0, down});
        return;
    }
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SdlIdOf(top);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // TranslateKey looks this up again and so reaches the same row, with its scan code, extended
    // flag and side.
    event.key.keysym.scancode = info->scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(info->scancode);
    // Without KMOD_NUM, TranslateKey would apply the Num Lock correction and VK_NUMPAD4 would
    // arrive as VK_LEFT.
    event.key.keysym.mod = static_cast<Uint16>(IsKeypadDigitKey(virtualKey) ? KMOD_NUM : KMOD_NONE);
    TranslateFor(top, event, false);
}

// Goes through the same text event as typed input, so a disabled window or one with text input off
// receives nothing. Empty text sends no event.
void InjectText(HWND hwnd, WStringView text) {
    HWND top = InjectionTarget(hwnd);
    if (!top)
        return;
    std::string utf8 = WideToUtf8(text);
    // SDL hands text over in pieces of at most 31 bytes, cut between characters.
    size_t pos = 0;
    while (pos < utf8.size()) {
        // One byte of the event's buffer stays free for the terminating zero; the zeroed event
        // below supplies it.
        size_t end = std::min(utf8.size(), pos + sizeof(SDL_TextInputEvent::text) - 1);
        // Steps back while the first byte left out is a UTF-8 continuation byte (10xxxxxx). Eleven
        // three-byte characters make 33 bytes: the cut at 31 falls inside the last one and moves
        // to 30, leaving 3 bytes for a second event.
        while (end > pos && end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        // Also ends the loop: without progress `pos` would stay put and the loop would not finish.
        if (end == pos)
            break; // not UTF-8 the converter would make; nothing sensible to send
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SdlIdOf(top);
        std::memcpy(event.text.text, utf8.data() + pos, end - pos);
        TranslateFor(top, event, false);
        pos = end;
    }
}

void InjectMouseButton(HWND hwnd, int button, bool down, int x, int y, int clicks) {
    HWND top = InjectionTarget(hwnd);
    // 0 is left, 1 right and 2 middle, the order of kButtons below.
    if (!top || button < 0 || button > 2)
        return;
    static const Uint8 kButtons[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    // Client coordinates of `hwnd` become those of its top-level window.
    POINT p{x, y};
    // `hwnd` may be a child window, while LocateMouseLocked expects coordinates of the top-level
    // window. Going through screen coordinates adds the offset between the two.
    ClientToScreen(hwnd, &p);
    ScreenToClient(top, &p);
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SdlIdOf(top);
    event.button.button = kButtons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // SDL's count is one byte and starts at 1. Passing 2 on a press gives a double-click if the
    // target's class asks for them.
    event.button.clicks = static_cast<Uint8>(std::clamp(clicks, 1, 255));
    event.button.x = p.x;
    event.button.y = p.y;
    TranslateFor(top, event, false);
}

// Takes client coordinates of `hwnd` and moves the recorded pointer, not the one on the screen.
void InjectMouseMove(HWND hwnd, int x, int y) {
    HWND top = InjectionTarget(hwnd);
    if (!top)
        return;
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    ScreenToClient(top, &p);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SdlIdOf(top);
    event.motion.x = p.x;
    event.motion.y = p.y;
    TranslateFor(top, event, false);
}

void InjectMouseWheel(HWND hwnd, int notches, int x, int y) {
    HWND top = InjectionTarget(hwnd);
    if (!top)
        return;
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    ScreenToClient(top, &p);
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SdlIdOf(top);
    event.wheel.y = notches;
    // TranslateWheel prefers this field, so it must agree with the whole-number one; -2 notches
    // become a delta of -240.
    event.wheel.preciseY = static_cast<float>(notches);
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    // Needed although the wheel follows the focus: the message carries the pointer's screen
    // position, worked out from these.
    event.wheel.mouseX = p.x;
    event.wheel.mouseY = p.y;
    TranslateFor(top, event, false);
}

namespace {
// Leaves data1 and data2 at zero, so it suits kinds that carry no size or position, like the ones
// passed by its callers below.
void InjectWindowEvent(HWND hwnd, Uint8 kind) {
    HWND top = InjectionTarget(hwnd);
    if (!top)
        return;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SdlIdOf(top);
    event.window.event = kind;
    TranslateFor(top, event, false);
}
} // namespace

void InjectMouseLeave(HWND hwnd) {
    InjectWindowEvent(hwnd, SDL_WINDOWEVENT_LEAVE);
}

void InjectFocus(HWND hwnd, bool gained) {
    // A loss has an effect just when the top-level window is the active one, as with real events.
    InjectWindowEvent(hwnd, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

void InjectClose(HWND hwnd) {
    // Ends in a posted WM_SYSCOMMAND, so the window still exists when this returns.
    InjectWindowEvent(hwnd, SDL_WINDOWEVENT_CLOSE);
}

} // namespace platform
