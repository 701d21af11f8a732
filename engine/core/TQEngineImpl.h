#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Gfx.h"
#include "platform/Window.h"
#include "tessel/Export.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/TQGraphics.h"
#include "tessel/resources/TQPackageList.h"

class CTQAnimation;
class CTQLogManager;
class CTQLogWindow;
class CTQTexture;
class IScriptFile;
struct TQEngineFigures;
namespace platform {
class Font;
}

// The engine object: one per process, reference counted, reached by the window
// procedure, the timer procedure and the Lua functions through the engine pointer.
class TQ_API CTQEngineImpl final : public ITQEngine {
public:
    static CTQEngineImpl* Instance(); // null while no engine exists
    static CTQEngineImpl* Create(int width, int height, bool windowed, IEventReceiver* receiver);

    // ---- ITQEngine ----
    void Release() override;
    bool Initiate(HWND host) override;
    void Shutdown() override;
    bool Start() override;
    const char16_t* GetErrorMessage() override;
    bool ShellOpen(const char16_t* target) override;
    void SaveScreen(const char16_t* path) override;
    void Quit() override;
    void LogWindowAddLine(const char16_t* text) override;
    HCURSOR SetCursorFileW(const char16_t* path) override;
    HCURSOR SetCursor(const char* path) override;
    ISoundManager* GetSoundManager() override;
    ISceneManager* GetSceneManager() override;
    IGUIEnvironment* GetGUIEnvironment() override;
    IEventReceiver* GetEventReceiver() override;
    void SetEventReceiver(IEventReceiver* receiver) override;
    void RegisterScript(lua_State* L) override;
    void CopyToClipboard(const char* text) override;
    const char* GetTextFromClipboard() override;
    void SetSpareFlag(bool flag) override;
    void Minimize() override;
    void CloseWindow() override;
    void SetState(int state, bool value) override;
    void SetState(int state, TQCallback value) override;
    void SetState(int state, HWND value) override;
    void SetState(int state, int value) override;
    void SetState(int state, const char16_t* value) override;
    bool GetStateBool(int state) override;
    TQCallback GetStateCallback(int state) override;
    HWND GetStateWindow(int state) override;
    int GetStateInt(int state) override;
    const char16_t* GetStateText(int state) override;
    void* LoadDiskFile(const char16_t* path, unsigned* size) override;
    void FreeDiskFile(void* data) override;
    const char16_t* MakePath(const char16_t* relative) override;
    bool PacketOpen(const char16_t* path) override;
    bool PacketRemove(const char16_t* name) override;
    bool PackeAllRemove() override;
    bool PacketLoadFile(const char16_t* name, void** data, unsigned* size) override;
    bool PacketFreeFile(const char16_t* name) override;
    bool PacketFreeAllFile(const char16_t* packageName) override;
    bool IniSetInt(const char16_t* section, const char16_t* key, int value) override;
    int IniGetInt(const char16_t* section, const char16_t* key, int def) override;
    bool IniSetFloat(const char16_t* section, const char16_t* key, float value) override;
    float IniGetFloat(const char16_t* section, const char16_t* key, float def) override;
    bool IniSetString(const char16_t* section, const char16_t* key, const char16_t* value) override;
    const char16_t* IniGetString(const char16_t* section, const char16_t* key, const char16_t* def) override;
    void InputGetMousePos(float* x, float* y) override;
    unsigned TimerGetMilliseconds() override;
    float TimerGetTime() override;
    float TimerGetDelta() override;
    int TimerGetFPS() override;
    bool TimerSet(TQTimerCallback callback, int id, unsigned elapseMs, int value) override;
    bool TimerKill(int id) override;
    void TimerKillAll() override;
    bool BeginScene(HTARGET target) override;
    void EndScene() override;
    void Clear(unsigned color) override;
    void Reserved58(float, float, float, float, unsigned, float) override {}
    void RenderLine(float x1, float y1, float x2, float y2, unsigned color, float z) override;
    void RenderTriple(const TQTriple* triple) override;
    void RenderQuad(const TQQuad* quad) override;
    TQVertex* StartBatch(int primType, ITexture* texture, int blend, int* maxPrim) override;
    void FinishBatch(int primitives) override;
    void GfxSetClipping(int x, int y, int w, int h) override;
    void GfxSetTransform(float x, float y, float dx, float dy, float rot, float hscale,
                         float vscale) override;
    void GfxGetClipping(int* x, int* y, int* w, int* h) override;
    HTARGET TargetCreate(int width, int height, bool zbuffer) override;
    void TargetFree(HTARGET target) override;
    ITexture* TargetGetTexture(HTARGET target) override;
    IAnimation* AnimationCreate(const char16_t* name, int frameCount, const char16_t* textureNames, int cols,
                                int rows, float speed, bool loop) override;
    IAnimation* AnimationCreateGIF(const char16_t* name) override;
    IAnimation* AnimationCreateScript(const char16_t* name, const void* data, unsigned size) override;
    void AnimationAllFree() override;
    void Snapshot() override;
    ITexture* TextureCreate(int width, int height) override;
    ITexture* TextureLoad(const char16_t* name, bool mipmap) override;
    ITexture* TextureLoadMemory(const char16_t* name, const void* data, unsigned size, bool mipmap) override;
    ITexture* TextureFind(const char16_t* name) override;
    void TextureFree(const char16_t* name) override;
    void TextureRemove(const char16_t* name) override;
    void TextureAllFree() override;
    bool TextureRenderClip(ITexture* tex, float x, float y, float w, float h, float sx, float sy, float sw,
                           float sh, float rot, float z, unsigned color) override;
    bool TextureRender(ITexture* tex, float x, float y, float z, unsigned color) override;
    bool TextureRenderEx(ITexture* tex, float x, float y, float rot, float hscale, float vscale, float z,
                         unsigned color) override;
    bool TextureRenderRotate(ITexture* tex, float px, float py, float x, float y, float degrees, float hscale,
                             float vscale, float z, unsigned color) override;
    bool TextureRenderStretch(ITexture* tex, float x1, float y1, float x2, float y2, float z,
                              unsigned color) override;
    bool TextureRender4V(ITexture* tex, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                         float y3, float sx, float sy, float sw, float sh, float z, unsigned color) override;
    ISprite* SpriteCreate(ITexture* tex, float x, float y, float w, float h) override;
    ISprite* SpriteLoad(const char16_t* textureName, float x, float y, float w, float h) override;
    bool SpriteRender(ISprite* sprite, float x, float y) override;
    bool SpriteRenderEx(ISprite* sprite, float x, float y, float rot, float hscale, float vscale) override;
    bool SpriteRenderStretch(ISprite* sprite, float x1, float y1, float x2, float y2) override;
    bool SpriteRender4V(ISprite* sprite, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                        float y3) override;
    void RenderBox(float x1, float y1, float x2, float y2, unsigned color, int thickness, float z) override;
    void RenderFrame(float x1, float y1, float x2, float y2, unsigned colorTopLeft, unsigned colorBottomRight,
                     float z) override;
    void RenderFillRect(float x1, float y1, float x2, float y2, unsigned color, float z) override;
    void RenderGradientRect(float x1, float y1, float x2, float y2, unsigned colorTop, unsigned colorBottom,
                            float z) override;
    void RenderGradient3(float x1, float y1, float x2, float y2, unsigned color1, unsigned color2,
                         unsigned color3, unsigned color4, float z) override;
    LRESULT Reserved99(HWND, WPARAM, LPARAM) override { return 1; }
    void FrameNcPaint(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    int FrameNcHitTest(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void FrameNcActivate(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void FrameNcMouseMove(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void FrameNcLButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void FrameNcLButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void FrameGetMinMaxInfo(HWND hwnd, WPARAM wParam, platform::MINMAXINFO* info) override;
    LRESULT Reserved107(HWND, WPARAM, LPARAM) override { return 1; }
    void FrameOnSize(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    bool LoadFrameBitmap(const char16_t* path) override;
    bool LoadFrameSkin(const char16_t* scriptPath) override;
    void SetTrayIcon(HICON icon) override;
    void SetTrayTip(const char16_t* text) override;
    void SetFrameMetric1(int value) override { m_frameMetrics[0] = value; }
    void SetFrameMetric2(int value) override { m_frameMetrics[1] = value; }
    void SetFrameMetric3(int value) override { m_frameMetrics[2] = value; }
    void SetFrameMetric4(int value) override { m_frameMetrics[3] = value; }
    void SetShowWindowCallback(TQShowWindowCallback callback) override;
    void Render() override;
    bool Update(float time) override;
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    // ---- for the engine's own parts and for hosts ----
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int& handled);
    // The GUI toolkit, the scene graph and the sound system attach their managers
    // here; the engine holds one reference to each.
    void AttachGUIEnvironment(IGUIEnvironment* gui);
    void AttachSceneManager(ISceneManager* scene);
    // An animation from the global "SPRITE_ANIM" of a script whose chunk has
    // run (skin tables of picture widgets carry one), kept under `name`.
    IAnimation* AnimationFromDescription(const char16_t* name, IScriptFile& script);
    int GetReferenceCount() const { return m_refCount; }
    unsigned GetMinFramePeriod() const { return m_minFramePeriod; }
    bool IsAttached() const { return m_attached; }
    bool IsActive() const { return m_active; }
    bool HasDevice() const { return m_device != nullptr; }
    bool IsDragging() const { return m_dragging; }
    platform::gfx::Device* GetDevice() { return m_device.get(); }
    // Draw calls, primitives and the state changes that split batches, of the
    // last frame the device completed.
    platform::gfx::FrameStats GetFrameStats() const;
    // The figures of the frame drawn so far (tessel::GetEngineFigures).
    void CollectFigures(TQEngineFigures& out);
    // A texture is being destroyed: a primitive still queued with it is drawn
    // first, and the texture registry forgets it.
    void OnTextureDestroyed(CTQTexture* texture);
    size_t GetTextureCount() const { return m_textures.size(); }
    // An animation is being destroyed: the animation registry forgets it.
    void OnAnimationDestroyed(CTQAnimation* animation);
    IAnimation* AnimationFind(const char16_t* name);
    // A script dropped the creator's reference of a texture or an animation in
    // place of the registry that kept it: the registry forgets the entry.
    void ForgetTexture(ITexture* texture);
    void ForgetAnimation(IAnimation* animation);
    // The debug log window while it is open (state 8, windowed), else null.
    CTQLogWindow* GetLogWindow() { return m_logDialog.get(); }
    // Frame-delta rule of the engine-owned loop: a raw delta (ms) to seconds.
    static float ClampFrameDelta(unsigned rawDeltaMs, unsigned minPeriodMs);
    // Tests and headless tools can choose the recording device instead of OpenGL.
    static void SetUseRecordingDevice(bool recording);

private:
    CTQEngineImpl(int width, int height, bool windowed, IEventReceiver* receiver);
    ~CTQEngineImpl() override;

    bool CreateGameWindow(HWND host);
    void CentreWindow();
    void CreateLogWindow();
    // The window classes' icon: state 26, or the default application icon.
    HICON ClassIcon() const;
    bool CreateDevice();
    platform::gfx::DeviceSetup CurrentSetup() const;
    bool ResetDevice();
    void ReleaseDevice();
    // State 1 once the device exists: the other presentation setup, when it has a format.
    void SwitchPresentation(bool windowed);
    // The drawing state of a new or reset device: batch, view, projection, target.
    void InitDrawingState();
    void SetScreenProjection(int width, int height);
    // The engine's batch of one primitive.
    void FlushBatch();
    void SelectBatch(int primType, const platform::gfx::Texture* texture, int blend);
    bool DrawTextureQuad(ITexture* tex, const float corners[8], float sx, float sy, float sw, float sh,
                         float z, unsigned color);
    bool DispatchInput(const InputEvent& event);
    void OnMouseMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool WriteBackBuffer(const std::string& path, bool png);
    static void TimerProc(HWND hwnd, UINT message, uintptr_t id, DWORD tick);

    int m_refCount = 1;
    std::string m_appDir;
    HWND m_window = nullptr;
    bool m_attached = false;
    bool m_active = false;
    bool m_spareFlag = true;

    // States.
    bool m_windowed = true;
    bool m_zbuffer = false;
    bool m_textureFilter = true;
    bool m_useSound = true;
    bool m_dontSuspend = false;
    bool m_stateSpare = true;
    bool m_trayIcon = false;
    bool m_logWindow = false;
    bool m_noCaption = false;
    TQCallback m_callbacks[8] = {}; // states 10..17
    HWND m_parent = nullptr;
    int m_width = 800;
    int m_height = 600;
    int m_bpp = 32;
    int m_fps = 0;
    std::u16string m_icon;
    std::u16string m_title;
    std::u16string m_iniFile;
    std::u16string m_logFile;

    // Timing of the engine-owned loop.
    unsigned m_frameCounter = 0;
    unsigned m_lastFrameTime = 0;
    unsigned m_lastFpsSample = 0;
    unsigned m_rawDelta = 0;
    float m_delta = 0.0f;
    float m_time = 0.0f;
    int m_framesPerSecond = 0;
    unsigned m_minFramePeriod = 0;

    IEventReceiver* m_receiver = nullptr;
    IGUIEnvironment* m_gui = nullptr;
    ISceneManager* m_scene = nullptr;
    ISoundManager* m_sound = nullptr;
    CTQLogManager* m_logManager = nullptr;
    TQShowWindowCallback m_showWindowCallback = nullptr;

    // Drawing. The batch is open (m_sceneOpen) between BeginScene and EndScene;
    // it holds at most 2 lines, 1 triangle or 1 quad, drawn when the next
    // primitive needs another type, texture or blend, or the batch is full. The
    // device streams what the batch hands it into draw calls.
    std::unique_ptr<platform::gfx::Device> m_device;
    bool m_sceneOpen = false;
    TQVertex m_batch[4] = {};
    int m_batchType = TQPRIM_QUADS;
    int m_batchCount = 0;
    const platform::gfx::Texture* m_batchTexture = nullptr;
    int m_batchBlend = BLEND_ALPHABLEND;
    std::vector<TQRenderTarget*> m_targets; // newest first
    TQRenderTarget* m_target = nullptr;     // null: the screen
    RECT m_windowedRect{};                  // the window while full screen
    // Named textures; the registry's reference is each texture's first one.
    std::map<std::u16string, CTQTexture*> m_textures;
    // Named animations; the registry holds one reference of each.
    std::map<std::u16string, CTQAnimation*> m_animations;
    void RegisterAnimation(CTQAnimation* animation);
    IAnimation* AnimationFromGif(const char16_t* name);
    // Frames cut from a sheet texture (null: frames without texture) into
    // rows × columns cells.
    void CutSheet(CTQAnimation& animation, ITexture* sheet, int cols, int rows);

    // Input.
    bool m_dragging = false;
    POINT m_dragStart{};
    bool m_trackingLeave = false;

    // Tray and log window.
    HICON m_trayIconHandle = nullptr;
    bool m_trayAdded = false;
    std::unique_ptr<CTQLogWindow> m_logDialog;
    std::shared_ptr<platform::Font> m_logFont; // made with the first log window, kept until shutdown

public:
    static constexpr int kFrameRectCount = 12;
    static constexpr int kFrameMin = 8;
    static constexpr int kFrameClose = 9;
    struct FrameSkin {
        RECT rects[kFrameRectCount] = {};
        bool present[kFrameRectCount] = {};
        RECT minimize{};
        RECT close{};
        int hover = 0;
        int pressed = 0;
        std::vector<uint32_t> bitmap;
        int bitmapWidth = 0;
        int bitmapHeight = 0;
    };
    const FrameSkin& GetFrameSkin() const { return m_frame; }

private:
    FrameSkin m_frame;

    // Resource packages, searched front to back.
    CTQPackageList m_packages;

    // Services.
    std::u16string m_pathBuffer;
    std::u16string m_iniBuffer;
    std::string m_clipboardBuffer;
    struct TimerRecord {
        TQTimerCallback callback;
        int id;
        int value;
    };
    std::map<int, TimerRecord> m_timers;
    int m_frameMetrics[4] = {};
    HCURSOR m_cursor = nullptr;
    // Cursors loaded by file, by resolved path: a script that sets its cursor
    // every frame loads each file once.
    HCURSOR LoadCachedCursor(const std::string& path);
    void DestroyCachedCursors();
    std::map<std::string, HCURSOR> m_cursors;
};
