/*
 * Declares the single interface through which client code, scripts and the GUI drive the engine,
 * together with the state numbers and callback types it uses. Callers obtain the shared object
 * from CreateEngineObject, configure it through SetState, hand it window messages through WndProc
 * and draw between BeginScene and EndScene. Resources such as textures, sprites and animations are
 * created by the engine and then passed back to its drawing operations. All callers work on the
 * same object, so states, clipping, transform and the event receiver are shared between them.
 */
#pragma once

#include <cstdint>

#include "platform/Win32.h"
#include "tessel/Export.h"
#include "tessel/core/IEventReceiver.h"

struct lua_State;
namespace platform {
struct MINMAXINFO;
}
// Forward declarations are enough because the interface only passes pointers to these types. Code
// that calls into a returned object must include that type's own header.
class ITexture;
class ISprite;
class IAnimation;
class ISceneManager;
class IGUIEnvironment;
class ISoundManager;
struct TQVertex;
struct TQTriple;
struct TQQuad;
// Render targets are opaque to callers: HTARGET is a pointer to a type not defined here, to be
// handed back to BeginScene, TargetGetTexture and TargetFree.
struct TQRenderTarget;
using HTARGET = TQRenderTarget*;

// Engine callbacks (states 10 to 17). Callbacks that answer nothing in their
// meaning return false.
using TQCallback = bool (*)();
using TQShowWindowCallback = void (*)(bool shown);
using TQTimerCallback = void (*)(int id, int value);

// Engine states: the number decides the group and with it the value's type.
enum TQEngineState {
    // bool
    TQS_WINDOWED = 1,
    // The numbers 1 to 9 take the bool overload of SetState and are read with GetStateBool. A
    // literal 1 or 0 is an int and picks the int overload instead, so pass true or false.
    TQS_ZBUFFER = 2,
    TQS_TEXTUREFILTER = 3,
    TQS_USESOUND = 4,
    TQS_DONTSUSPEND = 5,
    TQS_SPAREFLAG = 6,
    TQS_TRAYICON = 7,
    TQS_LOGWINDOW = 8,
    TQS_NOCAPTION = 9,
    // callback
    TQS_FOCUSLOSTFUNC = 10,
    // These states hold a TQCallback, which has no parameters. The show-window and timer callbacks
    // have other signatures and therefore their own operations, SetShowWindowCallback and
    // TimerSet.
    TQS_FOCUSGAINFUNC = 11,
    TQS_GFXRESTOREFUNC = 12,
    TQS_EXITFUNC = 13,
    TQS_FRAMEFUNC = 14,
    TQS_RENDERFUNC = 15,
    TQS_POSTRENDERFUNC = 16,
    TQS_LOOPFUNC = 17,
    // window
    TQS_HWND = 18,
    // An HWND state goes through SetState(int, HWND) and GetStateWindow.
    TQS_HWNDPARENT = 19,
    TQS_HWNDTRAY = 20,
    TQS_HWNDLOG = 21,
    // int
    TQS_SCREENWIDTH = 22,
    TQS_SCREENHEIGHT = 23,
    TQS_SCREENBPP = 24,
    // Last of the int group 22 to 25: a frame rate is set with SetState(TQS_FPS, 60), which
    // resolves to the int overload, and is read back with GetStateInt.
    TQS_FPS = 25,
    // text
    TQS_ICON = 26,
    TQS_TITLE = 27,
    TQS_INIFILE = 28,
    // The groups follow each other without gaps, so a new state cannot join an earlier group
    // without renumbering the ones after it.
    TQS_LOGFILE = 29,
};

// Negative, so it stays apart from any real number of frames per second.
constexpr int TQFPS_VSYNC = -1;
// Windows leaves the range from WM_USER (1024) up to private window messages, so this number does
// not clash with the system's own. Any other private message sent to the same window needs a
// different number.
constexpr UINT TQ_TRAY_MESSAGE = WM_USER + 100; // 1124

// The engine's interface. The order of the operations is the interface's slot
// order and is kept as it stands.
class ITQEngine {
public:
    // The destructor is protected, so a caller cannot delete the engine through this interface.
    // Each CreateEngineObject call adds a reference, which makes Release the counterpart for a
    // holder that is done.
    virtual void Release() = 0;                                                                         // 0
    virtual bool Initiate(HWND host) = 0;                                                               // 1
    virtual void Shutdown() = 0;                                                                        // 2
    virtual bool Start() = 0;                                                                           // 3
    virtual const char16_t* GetErrorMessage() = 0;                                                      // 4
    virtual bool ShellOpen(const char16_t* target) = 0;                                                 // 5
    virtual void SaveScreen(const char16_t* path) = 0;                                                  // 6
    virtual void Quit() = 0;                                                                            // 7
    virtual void LogWindowAddLine(const char16_t* text) = 0;                                            // 8
    virtual HCURSOR SetCursorFileW(const char16_t* path) = 0;                                           // 9
    virtual HCURSOR SetCursor(const char* path) = 0;                                                    // 10
    virtual ISoundManager* GetSoundManager() = 0;                                                       // 11
    virtual ISceneManager* GetSceneManager() = 0;                                                       // 12
    virtual IGUIEnvironment* GetGUIEnvironment() = 0;                                                   // 13
    virtual IEventReceiver* GetEventReceiver() = 0;                                                     // 14
    // There is one receiver at a time, as the single getter shows. IEventReceiver is not reference
    // counted, so the engine cannot keep it alive: its owner must set another receiver before
    // destroying it. Code that only takes over for a while should read the old one first and put
    // it back.
    virtual void SetEventReceiver(IEventReceiver* receiver) = 0;                                        // 15
    virtual void RegisterScript(lua_State* L) = 0;                                                      // 16
    virtual void CopyToClipboard(const char* text) = 0;                                                 // 17
    virtual const char* GetTextFromClipboard() = 0;                                                     // 18
    virtual void SetSpareFlag(bool flag) = 0;                                                           // 19
    virtual void Minimize() = 0;                                                                        // 20
    virtual void CloseWindow() = 0;                                                                     // 21
    // The compiler picks the overload from the argument's type, not from the state number, so the
    // two must be matched by hand. A narrow string literal or a function with another signature
    // still compiles, because both convert to bool and land in this overload. A bare nullptr does
    // not compile, since several pointer overloads fit equally well.
    virtual void SetState(int state, bool value) = 0;                                                   // 22
    virtual void SetState(int state, TQCallback value) = 0;                                             // 23
    virtual void SetState(int state, HWND value) = 0;                                                   // 24
    virtual void SetState(int state, int value) = 0;                                                    // 25
    virtual void SetState(int state, const char16_t* value) = 0;                                        // 26
    // The getters cannot be overloaded because they would differ only in their return type, so
    // each value type has its own name. Choose the one for the state's group, for example
    // GetStateText for TQS_TITLE.
    virtual bool GetStateBool(int state) = 0;                                                           // 27
    virtual TQCallback GetStateCallback(int state) = 0;                                                 // 28
    virtual HWND GetStateWindow(int state) = 0;                                                         // 29
    virtual int GetStateInt(int state) = 0;                                                             // 30
    virtual const char16_t* GetStateText(int state) = 0;                                                // 31
    // The block is returned and its length comes back through size. It belongs with FreeDiskFile,
    // which takes the pointer; files from a packet are released by name instead.
    virtual void* LoadDiskFile(const char16_t* path, unsigned* size) = 0;                               // 32
    virtual void FreeDiskFile(void* data) = 0;                                                          // 33
    virtual const char16_t* MakePath(const char16_t* relative) = 0;                                     // 34
    virtual bool PacketOpen(const char16_t* path) = 0;                                                  // 35
    virtual bool PacketRemove(const char16_t* name) = 0;                                                // 36
    virtual bool PackeAllRemove() = 0;                                                                  // 37
    // The bool is the result, while the block and its length come back through data and size.
    // PacketFreeFile takes the name, so a caller has to keep the name for as long as it uses the
    // data.
    virtual bool PacketLoadFile(const char16_t* name, void** data, unsigned* size) = 0;                 // 38
    virtual bool PacketFreeFile(const char16_t* name) = 0;                                              // 39
    virtual bool PacketFreeAllFile(const char16_t* packageName) = 0;                                    // 40
    virtual bool IniSetInt(const char16_t* section, const char16_t* key, int value) = 0;                // 41
    // The result carries no success flag, so a stored value equal to def looks the same as getting
    // the default. Pass a def that the key can never hold if the difference matters.
    virtual int IniGetInt(const char16_t* section, const char16_t* key, int def) = 0;                   // 42
    virtual bool IniSetFloat(const char16_t* section, const char16_t* key, float value) = 0;            // 43
    virtual float IniGetFloat(const char16_t* section, const char16_t* key, float def) = 0;             // 44
    virtual bool IniSetString(const char16_t* section, const char16_t* key, const char16_t* value) = 0; // 45
    virtual const char16_t* IniGetString(const char16_t* section, const char16_t* key,
                                         const char16_t* def) = 0;                                // 46
    virtual void InputGetMousePos(float* x, float* y) = 0;                                        // 47
    // Being unsigned, the difference of two readings stays right across a wrap of the counter: a
    // start of 4294967280 and a later reading of 16 subtract to 32 milliseconds.
    virtual unsigned TimerGetMilliseconds() = 0;                                                  // 48
    virtual float TimerGetTime() = 0;                                                             // 49
    virtual float TimerGetDelta() = 0;                                                            // 50
    virtual int TimerGetFPS() = 0;                                                                // 51
    // The callback receives an id and a value, so one function can serve several timers and tell
    // them apart. The id is also the only key TimerKill takes, so separate timers need different
    // ids.
    virtual bool TimerSet(TQTimerCallback callback, int id, unsigned elapseMs, int value) = 0;    // 52
    virtual bool TimerKill(int id) = 0;                                                           // 53
    virtual void TimerKillAll() = 0;                                                              // 54
    // Scenes come in pairs with EndScene. The answer is a bool, so test it before issuing the
    // drawing operations that follow.
    virtual bool BeginScene(HTARGET target) = 0;                                                  // 55
    virtual void EndScene() = 0;                                                                  // 56
    virtual void Clear(unsigned color) = 0;                                                       // 57
    virtual void Reserved58(float x1, float y1, float x2, float y2, unsigned color, float z) = 0; // 58
    virtual void RenderLine(float x1, float y1, float x2, float y2, unsigned color, float z) = 0; // 59
    virtual void RenderTriple(const TQTriple* triple) = 0;                                        // 60
    virtual void RenderQuad(const TQQuad* quad) = 0;                                              // 61
    // Hands out vertex storage for the caller to fill directly and reports through maxPrim how
    // many primitives fit. FinishBatch is then told how many were really written, which must not
    // exceed that limit. The count is in primitives, not vertices.
    virtual TQVertex* StartBatch(int primType, ITexture* texture, int blend, int* maxPrim) = 0;   // 62
    virtual void FinishBatch(int primitives) = 0;                                                 // 63
    // The clip is state of the one shared engine and outlasts the call. A drawer that narrows it
    // should first read the current rectangle with GfxGetClipping and set it again afterwards, or
    // later drawing is cut as well.
    virtual void GfxSetClipping(int x, int y, int w, int h) = 0;                                  // 64
    virtual void GfxSetTransform(float x, float y, float dx, float dy, float rot, float hscale,
                                 float vscale) = 0;                        // 65
    virtual void GfxGetClipping(int* x, int* y, int* w, int* h) = 0;       // 66
    virtual HTARGET TargetCreate(int width, int height, bool zbuffer) = 0; // 67
    virtual void TargetFree(HTARGET target) = 0;                           // 68
    virtual ITexture* TargetGetTexture(HTARGET target) = 0;                // 69
    virtual IAnimation* AnimationCreate(const char16_t* name, int frameCount, const char16_t* textureNames,
                                        int cols, int rows, float speed, bool loop) = 0; // 70
    virtual IAnimation* AnimationCreateGIF(const char16_t* name) = 0;                    // 71
    // Works from a block in memory, so the length must be passed along; the other two creators are
    // given names only.
    virtual IAnimation* AnimationCreateScript(const char16_t* name, const void* data,
                                              unsigned size) = 0;         // 72
    virtual void AnimationAllFree() = 0;                                  // 73
    virtual void Snapshot() = 0;                                          // 74
    virtual ITexture* TextureCreate(int width, int height) = 0;           // 75
    virtual ITexture* TextureLoad(const char16_t* name, bool mipmap) = 0; // 76
    virtual ITexture* TextureLoadMemory(const char16_t* name, const void* data, unsigned size,
                                        bool mipmap) = 0;    // 77
    virtual ITexture* TextureFind(const char16_t* name) = 0; // 78
    virtual void TextureFree(const char16_t* name) = 0;      // 79
    virtual void TextureRemove(const char16_t* name) = 0;    // 80
    virtual void TextureAllFree() = 0;                       // 81
    // The destination is a position with a width and height, and sx, sy, sw, sh select the source
    // part. TextureRenderStretch takes two corners instead: x 10, y 10, w 20, h 10 here
    // corresponds to corners 10, 10 and 30, 20 there.
    virtual bool TextureRenderClip(ITexture* tex, float x, float y, float w, float h, float sx, float sy,
                                   float sw, float sh, float rot, float z, unsigned color) = 0; // 82
    virtual bool TextureRender(ITexture* tex, float x, float y, float z, unsigned color) = 0;   // 83
    virtual bool TextureRenderEx(ITexture* tex, float x, float y, float rot, float hscale, float vscale,
                                 float z,
                                 unsigned color) = 0; // 84
    virtual bool TextureRenderRotate(ITexture* tex, float px, float py, float x, float y, float degrees,
                                     float hscale, float vscale, float z, unsigned color) = 0; // 85
    virtual bool TextureRenderStretch(ITexture* tex, float x1, float y1, float x2, float y2, float z,
                                      unsigned color) = 0; // 86
    virtual bool TextureRender4V(ITexture* tex, float x0, float y0, float x1, float y1, float x2, float y2,
                                 float x3, float y3, float sx, float sy, float sw, float sh, float z,
                                 unsigned color) = 0;                                                 // 87
    virtual ISprite* SpriteCreate(ITexture* tex, float x, float y, float w, float h) = 0;             // 88
    virtual ISprite* SpriteLoad(const char16_t* textureName, float x, float y, float w, float h) = 0; // 89
    // The sprite drawing operations have no colour or depth parameter because the sprite keeps
    // both per vertex. Change them with SetColor and SetZ on the sprite before drawing.
    virtual bool SpriteRender(ISprite* sprite, float x, float y) = 0;                                 // 90
    virtual bool SpriteRenderEx(ISprite* sprite, float x, float y, float rot, float hscale,
                                float vscale) = 0;                                                 // 91
    virtual bool SpriteRenderStretch(ISprite* sprite, float x1, float y1, float x2, float y2) = 0; // 92
    virtual bool SpriteRender4V(ISprite* sprite, float x0, float y0, float x1, float y1, float x2, float y2,
                                float x3, float y3) = 0; // 93
    virtual void RenderBox(float x1, float y1, float x2, float y2, unsigned color, int thickness,
                           float z) = 0; // 94
    virtual void RenderFrame(float x1, float y1, float x2, float y2, unsigned colorTopLeft,
                             unsigned colorBottomRight, float z) = 0;                                 // 95
    virtual void RenderFillRect(float x1, float y1, float x2, float y2, unsigned color, float z) = 0; // 96
    virtual void RenderGradientRect(float x1, float y1, float x2, float y2, unsigned colorTop,
                                    unsigned colorBottom,
                                    float z) = 0; // 97
    virtual void RenderGradient3(float x1, float y1, float x2, float y2, unsigned color1, unsigned color2,
                                 unsigned color3, unsigned color4, float z) = 0;                      // 98
    virtual LRESULT Reserved99(HWND hwnd, WPARAM wParam, LPARAM lParam) = 0;                          // 99
    // The Frame operations take a window message's parameters unchanged, so they are meant to be
    // called from a window procedure with the values it received.
    virtual void FrameNcPaint(HWND hwnd, WPARAM wParam, LPARAM lParam) = 0;                           // 100
    virtual int FrameNcHitTest(HWND hwnd, WPARAM wParam, LPARAM lParam) = 0;                          // 101
    virtual void FrameNcActivate(HWND hwnd, WPARAM wParam, LPARAM lParam) = 0;                        // 102
    virtual void FrameNcMouseMove(HWND hwnd, WPARAM wParam, LPARAM lParam) = 0;                       // 103
    virtual void FrameNcLButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam) = 0;                     // 104
    virtual void FrameNcLButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam) = 0;                       // 105
    // Takes a typed pointer, whereas the window message carries the structure's address in its
    // LPARAM, so the caller has to convert it.
    virtual void FrameGetMinMaxInfo(HWND hwnd, WPARAM wParam, platform::MINMAXINFO* info) = 0;        // 106
    virtual LRESULT Reserved107(HWND hwnd, WPARAM wParam, LPARAM lParam) = 0;                         // 107
    virtual void FrameOnSize(HWND hwnd, WPARAM wParam, LPARAM lParam) = 0;                            // 108
    virtual bool LoadFrameBitmap(const char16_t* path) = 0;                                           // 109
    virtual bool LoadFrameSkin(const char16_t* scriptPath) = 0;                                       // 110
    virtual void SetTrayIcon(HICON icon) = 0;                                                         // 111
    virtual void SetTrayTip(const char16_t* text) = 0;                                                // 112
    virtual void SetFrameMetric1(int value) = 0;                                                      // 113
    virtual void SetFrameMetric2(int value) = 0;                                                      // 114
    virtual void SetFrameMetric3(int value) = 0;                                                      // 115
    virtual void SetFrameMetric4(int value) = 0;                                                      // 116
    virtual void SetShowWindowCallback(TQShowWindowCallback callback) = 0;                            // 117
    virtual void Render() = 0;                                                                        // 118
    virtual bool Update(float time) = 0;                                                              // 119
    // The message's result and whether it was handled are reported separately, because 0 is a
    // valid result too. GameWndProc takes handled by reference, so the pointer given here must
    // point to a real int.
    virtual LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int* handled) = 0; // 120

protected:
    // Declared after slot 120 so that the destructor's own table entries do not shift the numbered
    // slots. An operation inserted further up would move every one behind it and break callers
    // built against the old order.
    virtual ~ITQEngine() = default;
};

// Creates the process's one engine object on the first call; every call adds a
// reference and answers the same object.
extern "C++" TQ_API ITQEngine* CreateEngineObject(int width, int height, bool windowed,
                                                  IEventReceiver* receiver);

// The window procedure body of the engine (slot 120 forwards to it).
TQ_API LRESULT GameWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int& handled);
