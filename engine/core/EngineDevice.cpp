#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/TQEngineImpl.h"
#include "platform/Image.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "tessel/foundation/TQLogManager.h"

// Device creation and the frame bracket. The drawing operations that run inside
// the bracket live with the render device (EngineDrawing.cpp).

namespace {
bool g_recording = false;
}

platform::gfx::DeviceSetup CTQEngineImpl::CurrentSetup() const {
    platform::gfx::DeviceSetup setup{};
    setup.width = m_width;
    setup.height = m_height;
    setup.depthBuffer = m_zbuffer;
    setup.vsync = m_fps == TQFPS_VSYNC;
    setup.linearFilter = m_textureFilter;
    return setup;
}

bool CTQEngineImpl::CreateDevice() {
    platform::gfx::DeviceSetup setup = CurrentSetup();
    if (g_recording)
        m_device = platform::gfx::CreateRecordingDevice(setup);
    else
        m_device = platform::gfx::CreateGLDevice(m_window, setup);
    if (m_device == nullptr)
        return false;
    // The back buffer is 32-bit X8R8G8B8 on this platform.
    m_bpp = 32;
    if (CTQLogManager* manager = CTQLogManager::GetSingletonPtr()) {
        if (CTQLogger* log = manager->GetDefaultLog()) {
            std::u16string line =
                platform::FormatWide(u"Mode: %d x %d x %s\n", m_width, m_height, u"X8R8G8B8");
            log->LogMessage(line.c_str(), LML_NORMAL);
        }
    }
    m_device->Clear(0, m_zbuffer);
    return true;
}

bool CTQEngineImpl::ResetDevice() {
    if (m_device == nullptr)
        return false;
    if (!m_device->Reset(CurrentSetup()))
        return false;
    TQCallback restored = m_callbacks[TQS_GFXRESTOREFUNC - TQS_FOCUSLOSTFUNC];
    return restored == nullptr || restored();
}

bool CTQEngineImpl::BeginScene(HTARGET target) {
    if (m_device == nullptr || m_sceneOpen)
        return false;
    if (target != nullptr)
        return false; // render targets are created by the render device's target operations
    if (!m_device->BeginScene())
        return false;
    m_sceneOpen = true;
    return true;
}

void CTQEngineImpl::EndScene() {
    if (m_device == nullptr || !m_sceneOpen)
        return;
    m_sceneOpen = false;
    m_device->EndScene();
    m_device->Present();
}

void CTQEngineImpl::Clear(unsigned color) {
    if (m_device != nullptr)
        m_device->Clear(color, m_zbuffer);
}

bool CTQEngineImpl::WriteBackBuffer(const std::string& path, bool png) {
    if (m_device == nullptr)
        return false;
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    if (!m_device->ReadBackBuffer(pixels, width, height))
        return false;
    return png ? platform::image::WritePngFile(path, width, height, pixels.data())
               : platform::image::WriteBmpFile(path, width, height, pixels.data());
}

void CTQEngineImpl::SaveScreen(const char16_t* path) {
    if (path == nullptr)
        return;
    WriteBackBuffer(platform::ResolvePath(platform::WStringView(path)), true);
}

void CTQEngineImpl::Snapshot() {
    std::string dir = platform::ResolvePath(std::string_view("screen"));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The first free number; number 200 is overwritten once 0..199 exist.
    int i = 0;
    std::string path;
    for (;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "screen\\%04d.bmp", i);
        path = platform::ResolvePath(std::string_view(name));
        if (i == 200 || !std::filesystem::exists(path, ec))
            break;
    }
    WriteBackBuffer(path, false);
}

void CTQEngineImpl::SetUseRecordingDevice(bool recording) {
    g_recording = recording;
}
