// The recording device: the device's state and batching without a GPU, every
// call and every draw call kept in order for tests.

#include <algorithm>

#include "platform/Gfx.h"

namespace platform::gfx {

RecordingDevice::RecordingDevice(const DeviceSetup& setup) : Device(setup) {
    EnableRecording();
}

RecordingDevice::~RecordingDevice() {
    // Any virtual call made after this body, from the base destructor, can no longer reach the Do
    // overrides of this class.
    ReleaseTextures(); // while the pixels sent to it can still be given back
}

// Returns copies in the order the calls were recorded, so later calls don't alter a result already
// taken; empty when none match.
std::vector<RecordedCall> RecordingDevice::CallsOf(RecordedCall::Kind kind) const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& call : m_calls)
        if (call.kind == kind)
            out.push_back(call);
    return out;
}

bool RecordingDevice::DoReset(const DeviceSetup&) {
    return true;
}

void RecordingDevice::DoClear(uint32_t argb, bool, const Viewport&, const Texture* target) {
    // Only a clear with no target texture sets the colour DoReadBack reports, with alpha forced
    // opaque: 0x00102030 is kept as 0xFF102030. The viewport is ignored.
    if (target == nullptr)
        m_cleared = argb | 0xFF000000u;
}

void RecordingDevice::DoDraw(const Batch& batch) {
    RecordedCall call;
    call.kind = RecordedCall::Kind::DrawBatch;
    call.primitive = batch.type;
    call.count = batch.vertexCount;
    call.value = batch.blend;
    call.flag = batch.depthTest;
    call.matrix = batch.transform;
    call.viewport = batch.viewport;
    call.texture = batch.texture;
    call.target = batch.target;
    // Copied, so the record stays valid when the batch's vertex memory is reused.
    call.vertices.assign(batch.vertices, batch.vertices + batch.vertexCount);
    m_calls.push_back(std::move(call));
}

// Fills the whole image with the last clear colour; draws never show up in it.
bool RecordingDevice::DoReadBack(std::vector<uint32_t>& pixels, int& width, int& height) {
    width = Setup().width;
    height = Setup().height;
    pixels.assign(static_cast<size_t>(width) * height, m_cleared);
    return true;
}

bool RecordingDevice::DoCreateTexture(Texture& texture) {
    NativeOf(texture).id = m_nextId++;
    // This copy plays the part of GPU memory. Render targets and textures without pixels get no
    // entry, which makes DoUpdateTexture return false for them.
    if (!texture.IsRenderTarget() && !PixelsOf(texture).empty())
        m_uploaded[NativeOf(texture).id] = PixelsOf(texture);
    return true;
}

bool RecordingDevice::DoUpdateTexture(Texture& texture, int x, int y, int w, int h) {
    auto it = m_uploaded.find(NativeOf(texture).id);
    const std::vector<uint32_t>& pixels = PixelsOf(texture);
    // Equal sizes let the same offsets serve both buffers below.
    if (it == m_uploaded.end() || it->second.size() != pixels.size())
        return false;
    const size_t width = static_cast<size_t>(texture.Width());
    // The rectangle must lie inside the texture. With width 8, x 2, y 1 and w 3, the first row
    // copies pixels 10 to 12.
    for (int r = y; r < y + h; ++r)
        std::copy(pixels.begin() + static_cast<ptrdiff_t>(r * width + x),
                  pixels.begin() + static_cast<ptrdiff_t>(r * width + x + w),
                  it->second.begin() + static_cast<ptrdiff_t>(r * width + x));
    return true;
}

bool RecordingDevice::DoReadTexture(Texture& texture) {
    if (texture.IsRenderTarget())
        return true; // nothing draws into them here: the pixels in memory stay
    auto it = m_uploaded.find(NativeOf(texture).id);
    std::vector<uint32_t>& pixels = PixelsOf(texture);
    if (it == m_uploaded.end() || it->second.size() != pixels.size())
        return false;
    // Replaces the pixels in memory, dropping edits that were never sent through DoUpdateTexture.
    pixels = it->second;
    return true;
}

void RecordingDevice::DoDestroyTexture(Texture& texture) {
    m_uploaded.erase(NativeOf(texture).id);
}

bool RecordingDevice::DoWritePixels(Texture& texture, int x, int y, int w, int h, const uint32_t* pixels,
                                    int rowLength) {
    // Only surfaces without managed pixels are written here; they keep what
    // they are given, for tests to see.
    std::vector<uint32_t>& storage = PixelsOf(texture);
    const size_t width = static_cast<size_t>(texture.Width());
    // The first write allocates the full surface as zeros, so parts not yet written read as 0.
    if (storage.empty())
        storage.assign(width * static_cast<size_t>(texture.Height()), 0u);
    // rowLength counts pixels, not bytes, and x and y offset only the destination. With rowLength
    // 5, width 8, x 2 and y 1, row 1 goes from source index 5 to storage index 18.
    for (int r = 0; r < h; ++r)
        std::copy(pixels + static_cast<size_t>(r) * rowLength,
                  pixels + static_cast<size_t>(r) * rowLength + w,
                  storage.begin() + static_cast<ptrdiff_t>((static_cast<size_t>(y) + r) * width + x));
    return true;
}

// Returns a reference to the live storage, not a copy, so later writes show through it.
const std::vector<uint32_t>& RecordingDevice::SurfacePixels(const Texture& surface) {
    return PixelsOf(const_cast<Texture&>(surface));
}

std::unique_ptr<RecordingDevice> CreateRecordingDevice(const DeviceSetup& setup) {
    // Each side must be 1 to 16384; otherwise the caller gets null and no device is built.
    if (setup.width <= 0 || setup.height <= 0 || setup.width > 16384 || setup.height > 16384)
        return nullptr;
    return std::make_unique<RecordingDevice>(setup);
}

} // namespace platform::gfx
