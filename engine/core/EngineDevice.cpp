#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/TQEngineImpl.h"
#include "core/TQTexture.h"
#include "platform/Image.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "tessel/foundation/TQLogManager.h"

// Device creation, reset, the presentation setups and the frame bracket. The
// drawing operations that run inside the bracket live in EngineDrawing.cpp.

using platform::gfx::Matrix;
using platform::gfx::TransformKind;

namespace {
bool g_recording = false;
constexpr int kMaxSnapshot = 200;
} // namespace

platform::gfx::DeviceSetup CTQEngineImpl::CurrentSetup() const {
    platform::gfx::DeviceSetup setup{};
    setup.width = m_width;
    setup.height = m_height;
    setup.depthBuffer = m_zbuffer;
    setup.vsync = m_fps == TQFPS_VSYNC;
    setup.linearFilter = m_textureFilter;
    setup.fullScreen = !m_windowed;
    return setup;
}

bool CTQEngineImpl::CreateDevice() {
    // Full screen needs a display mode of exactly the back buffer's size.
    if (!m_windowed && !platform::gfx::HasDisplayMode(m_width, m_height))
        return false;
    platform::gfx::DeviceSetup setup = CurrentSetup();
    if (g_recording)
        m_device = platform::gfx::CreateRecordingDevice(setup);
    else
        m_device = platform::gfx::CreateGLDevice(m_window, setup);
    if (m_device == nullptr)
        return false;
    // The back buffer is X8R8G8B8 on this platform, in both setups.
    m_bpp = 32;
    if (CTQLogManager* manager = CTQLogManager::GetSingletonPtr()) {
        if (CTQLogger* log = manager->GetDefaultLog()) {
            std::u16string line =
                platform::FormatWide(u"Mode: %d x %d x %s\n", m_width, m_height, u"X8R8G8B8");
            log->LogMessage(line.c_str(), LML_NORMAL);
        }
    }
    InitDrawingState();
    m_device->Clear(0, m_zbuffer);
    return true;
}

void CTQEngineImpl::ReleaseDevice() {
    if (m_device != nullptr && m_sceneOpen)
        EndScene();
    m_sceneOpen = false;
    m_batchCount = 0;
    // Targets go with the device; a script that still holds a target's texture
    // keeps it, without a device behind it.
    std::vector<TQRenderTarget*> targets;
    targets.swap(m_targets);
    m_target = nullptr;
    for (TQRenderTarget* target : targets) {
        target->texture->Drop();
        delete target;
    }
    m_batchTexture = nullptr;
    m_device.reset();
}

void CTQEngineImpl::SetScreenProjection(int width, int height) {
    // Pixel (0, 0) is the top-left pixel and pixel centres fall on integer
    // coordinates of the device, half a pixel from the engine's.
    float h = static_cast<float>(height);
    Matrix projection = Matrix::Scaling(1.0f, -1.0f, 1.0f) * Matrix::Translation(-0.5f, h + 0.5f, 0.0f) *
                        Matrix::OrthoOffCenterLH(0.0f, static_cast<float>(width), 0.0f, h, 0.0f, 1.0f);
    m_device->SetTransform(TransformKind::Projection, projection);
}

void CTQEngineImpl::InitDrawingState() {
    // The device starts (and restarts after a reset) with blend 2, no texture and
    // the back buffer as its target.
    m_batchType = TQPRIM_QUADS;
    m_batchBlend = BLEND_ALPHABLEND;
    m_batchTexture = nullptr;
    m_batchCount = 0;
    m_target = nullptr;
    m_device->SetDepthTest(m_zbuffer);
    m_device->SetTransform(TransformKind::View, Matrix::Identity());
    SetScreenProjection(m_width, m_height);
}

bool CTQEngineImpl::ResetDevice() {
    if (m_device == nullptr)
        return false;
    if (m_sceneOpen) {
        FlushBatch();
        m_sceneOpen = false;
    }
    if (!m_device->Reset(CurrentSetup()))
        return false;
    InitDrawingState();
    TQCallback restored = m_callbacks[TQS_GFXRESTOREFUNC - TQS_FOCUSLOSTFUNC];
    return restored == nullptr || restored();
}

void CTQEngineImpl::SwitchPresentation(bool windowed) {
    if (m_device == nullptr || windowed == m_windowed)
        return;
    // Both setups need a format: the full-screen one exists only where the
    // display offers a mode of the back buffer's size.
    if (!platform::gfx::HasDisplayMode(m_width, m_height))
        return;
    if (!windowed && m_window != nullptr)
        platform::GetWindowRect(m_window, &m_windowedRect);
    m_windowed = windowed;
    ResetDevice();
    if (m_device->Setup().fullScreen == windowed) {
        // The device could not take the new setup and kept the old one.
        m_windowed = !windowed;
        return;
    }
    m_bpp = 32;
    if (windowed && m_window != nullptr && m_windowedRect.right > m_windowedRect.left) {
        platform::SetWindowPos(m_window, nullptr, m_windowedRect.left, m_windowedRect.top,
                               m_windowedRect.right - m_windowedRect.left,
                               m_windowedRect.bottom - m_windowedRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool CTQEngineImpl::BeginScene(HTARGET target) {
    if (m_device == nullptr || m_sceneOpen)
        return false;
    if (target != m_target) {
        // Only targets this engine made (and has not freed) can be selected.
        if (target != nullptr && std::find(m_targets.begin(), m_targets.end(), target) == m_targets.end())
            return false;
        platform::gfx::Texture* surface = target != nullptr ? target->texture->GetHandle() : nullptr;
        if (!m_device->SetRenderTarget(surface))
            return false;
        m_device->SetDepthTest(target != nullptr ? target->depth : m_zbuffer);
        m_device->SetTransform(TransformKind::View, Matrix::Identity());
        if (target != nullptr)
            SetScreenProjection(target->width, target->height);
        else
            SetScreenProjection(m_width, m_height);
        m_target = target;
    }
    if (!m_device->BeginScene())
        return false;
    m_batchCount = 0;
    m_sceneOpen = true;
    return true;
}

void CTQEngineImpl::EndScene() {
    if (m_device == nullptr || !m_sceneOpen)
        return;
    FlushBatch();
    m_sceneOpen = false;
    m_device->EndScene();
    if (m_target == nullptr)
        m_device->Present();
}

void CTQEngineImpl::Clear(unsigned color) {
    if (m_device == nullptr)
        return;
    // The depth buffer is cleared with the target that has one.
    bool depth = m_target != nullptr ? m_target->depth : m_zbuffer;
    m_device->Clear(color, depth);
}

platform::gfx::FrameStats CTQEngineImpl::GetFrameStats() const {
    return m_device != nullptr ? m_device->LastFrameStats() : platform::gfx::FrameStats{};
}

bool CTQEngineImpl::WriteBackBuffer(const std::string& path, bool png) {
    if (m_device == nullptr)
        return false;
    // A picture taken inside the frame must hold the primitive still waiting in
    // the batch: it is often the frame's last, a hall's whole backdrop.
    FlushBatch();
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    if (!m_device->ReadBackBuffer(pixels, width, height))
        return false;
    bool written = png ? platform::image::WritePngFile(path, width, height, pixels.data())
                       : platform::image::WriteBmpFile(path, width, height, pixels.data());
    if (!written)
        platform::LogWriteFailure(path, errno);
    return written;
}

void CTQEngineImpl::SaveScreen(const char16_t* path) {
    if (path == nullptr)
        return;
    WriteBackBuffer(platform::ResolvePathForWrite(platform::WStringView(path)), true);
}

void CTQEngineImpl::Snapshot() {
    if (m_device == nullptr)
        return;
    std::string dir = platform::ResolvePathForWrite(std::string_view("screen\\"));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The first free number; number 200 is overwritten once 0..199 exist.
    std::string path;
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "screen\\%04d.bmp", i);
        path = platform::ResolvePathForWrite(std::string_view(name));
        if (i == kMaxSnapshot || !std::filesystem::exists(path, ec))
            break;
    }
    WriteBackBuffer(path, false);
}

void CTQEngineImpl::SetUseRecordingDevice(bool recording) {
    g_recording = recording;
}
