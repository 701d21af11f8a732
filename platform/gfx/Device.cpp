// The device's state, its textures and the primitive stream shared by every device.

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/Gfx.h"

namespace platform::gfx {
namespace {

// Vertices kept before a draw call is forced: 16384 quads go out in one call.
// Allocated once.
constexpr size_t kStreamVertices = kMaxBatchVertices;
constexpr int kMaxSide = 16384;

bool SizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

} // namespace

size_t CompressedLevelSize(TextureFormat format, int width, int height) {
    if (!IsCompressed(format) || width <= 0 || height <= 0)
        return 0;
    size_t blocks = static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4);
    return blocks * (format == TextureFormat::Dxt1 ? 8u : 16u);
}

int FullMipChain(int width, int height) {
    int levels = 1;
    int side = std::max(width, height);
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

// ---- textures --------------------------------------------------------------------------------

Texture::Texture(Device* device, int width, int height, TextureFormat format, int levels, bool renderTarget,
                 bool depth)
    : m_device(device), m_width(width), m_height(height), m_format(format), m_levels(levels),
      m_renderTarget(renderTarget), m_depth(depth) {
    if (!IsCompressed(format))
        m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
}

Texture::~Texture() {
    if (m_device != nullptr)
        m_device->ForgetTexture(*this);
}

uint32_t* Texture::Lock(bool readOnly, int x, int y, int w, int h) {
    if (m_locked || IsCompressed(m_format))
        return nullptr;
    if (w == 0 || h == 0) {
        x = y = 0;
        w = m_width;
        h = m_height;
    }
    if (x < 0 || y < 0 || w < 0 || h < 0 || x > m_width - w || y > m_height - h)
        return nullptr;
    if (m_renderTarget && m_gpuNewer && m_device != nullptr) {
        // What the GPU drew is newer than the copy in memory.
        m_device->Flush();
        if (!m_device->DoReadTexture(*this))
            return nullptr;
        m_gpuNewer = false;
    }
    m_locked = true;
    m_lockReadOnly = readOnly;
    m_lockX = x;
    m_lockY = y;
    m_lockW = w;
    m_lockH = h;
    return m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
}

void Texture::Unlock() {
    if (!m_locked)
        return;
    m_locked = false;
    if (m_lockReadOnly || m_device == nullptr)
        return;
    // Primitives already handed to the device were drawn with the old pixels.
    m_device->FlushIfUsing(*this);
    m_device->DoUpdateTexture(*this, m_lockX, m_lockY, m_lockW, m_lockH);
}

bool Texture::SetCompressedLevel(int level, const void* blocks, size_t size) {
    if (!IsCompressed(m_format) || blocks == nullptr || level < 0 || level >= m_levels)
        return false;
    int w = std::max(1, m_width >> level);
    int h = std::max(1, m_height >> level);
    if (size != CompressedLevelSize(m_format, w, h))
        return false;
    if (m_device == nullptr)
        return false;
    m_device->FlushIfUsing(*this);
    return m_device->DoUploadCompressed(*this, level, blocks, size);
}

// ---- device state ----------------------------------------------------------------------------

struct Device::State {
    DeviceSetup setup;
    Viewport viewport;
    Matrix view = Matrix::Identity();
    Matrix projection = Matrix::Identity();
    Matrix combined = Matrix::Identity();
    int blend = kBlendDefault;
    bool depthTest = false;
    bool inScene = false;
    const Texture* texture = nullptr;
    Texture* target = nullptr;
    std::vector<Vertex> stream;
    bool streamWhite = true; // every queued vertex is opaque white
    PrimitiveType streamType = PrimitiveType::Triangles;
    FrameStats current;
    FrameStats last;
    std::unordered_set<Texture*> textures;

    int TargetWidth() const { return target ? target->Width() : setup.width; }
    int TargetHeight() const { return target ? target->Height() : setup.height; }

    void ResetDrawingState() {
        target = nullptr;
        texture = nullptr;
        viewport = Viewport{0, 0, setup.width, setup.height, 0.0f, 1.0f};
        view = projection = combined = Matrix::Identity();
        blend = kBlendDefault;
        depthTest = setup.depthBuffer;
    }
};

Device::Device(const DeviceSetup& setup) : m_state(std::make_unique<State>()) {
    m_state->setup = setup;
    m_state->stream.reserve(kStreamVertices);
    m_state->ResetDrawingState();
}

Device::~Device() {
    // Textures that outlive the device keep their pixels and draw as none.
    for (Texture* texture : m_state->textures)
        texture->m_device = nullptr;
}

void Device::ReleaseTextures() {
    State& s = *m_state;
    s.stream.clear();
    s.texture = nullptr;
    s.target = nullptr;
    for (Texture* texture : s.textures) {
        DoDestroyTexture(*texture);
        texture->m_native = Texture::Native{};
        texture->m_device = nullptr;
    }
    s.textures.clear();
}

void Device::ForgetTexture(Texture& texture) {
    State& s = *m_state;
    FlushIfUsing(texture);
    if (s.texture == &texture)
        s.texture = nullptr;
    if (s.target == &texture) {
        // The target goes away under the device: drawing returns to the back buffer.
        s.target = nullptr;
        s.viewport = Viewport{0, 0, s.setup.width, s.setup.height, 0.0f, 1.0f};
    }
    DoDestroyTexture(texture);
    s.textures.erase(&texture);
    texture.m_device = nullptr;
}

void Device::FlushIfUsing(const Texture& texture) {
    State& s = *m_state;
    if (!s.stream.empty() && (s.texture == &texture || s.target == &texture))
        Flush();
}

void Device::EndBatchForStateChange() {
    State& s = *m_state;
    if (s.stream.empty())
        return;
    s.current.stateChanges += 1;
    Flush();
}

bool Device::Reset(const DeviceSetup& setup) {
    RecordCall(RecordedCall::Kind::Reset, [&](RecordedCall& call) {
        call.viewport = Viewport{0, 0, setup.width, setup.height, 0.0f, 1.0f};
    });
    State& s = *m_state;
    if (s.inScene)
        EndScene();
    if (!SizeAllowed(setup.width, setup.height))
        return false;
    s.stream.clear();
    if (!DoReset(setup))
        return false;
    s.setup = setup;
    s.ResetDrawingState();
    return true;
}

const DeviceSetup& Device::Setup() const {
    return m_state->setup;
}

void Device::Clear(uint32_t argb, bool clearDepth) {
    RecordCall(RecordedCall::Kind::Clear, [&](RecordedCall& call) {
        call.colour = argb;
        call.flag = clearDepth;
    });
    State& s = *m_state;
    Flush();
    bool depth = clearDepth && (s.target ? s.target->HasDepth() : s.setup.depthBuffer);
    DoClear(argb, depth, s.viewport, s.target);
    if (s.target != nullptr)
        s.target->m_gpuNewer = true;
}

bool Device::BeginScene() {
    State& s = *m_state;
    bool ok = !s.inScene;
    if (ok) {
        s.inScene = true;
        s.current = FrameStats{};
    }
    RecordCall(RecordedCall::Kind::BeginScene, [&](RecordedCall& call) { call.flag = ok; });
    return ok;
}

void Device::EndScene() {
    RecordCall(RecordedCall::Kind::EndScene);
    State& s = *m_state;
    if (!s.inScene)
        return;
    Flush();
    s.inScene = false;
    s.last = s.current;
}

bool Device::InScene() const {
    return m_state->inScene;
}

void Device::Present() {
    RecordCall(RecordedCall::Kind::Present);
    Flush();
    DoPresent();
}

bool Device::ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) {
    RecordCall(RecordedCall::Kind::ReadBack);
    Flush();
    return DoReadBack(pixels, width, height);
}

bool Device::SetViewport(int x, int y, int width, int height, float minZ, float maxZ) {
    State& s = *m_state;
    Viewport v{x, y, width, height, minZ, maxZ};
    bool ok = x >= 0 && y >= 0 && width >= 0 && height >= 0 && x <= s.TargetWidth() - width &&
              y <= s.TargetHeight() - height && minZ >= 0.0f && maxZ <= 1.0f && minZ <= maxZ;
    RecordCall(RecordedCall::Kind::SetViewport, [&](RecordedCall& call) {
        call.viewport = v;
        call.flag = ok;
    });
    if (!ok)
        return false;
    ChangeState(s.viewport, v);
    return true;
}

void Device::GetViewport(int& x, int& y, int& width, int& height, float& minZ, float& maxZ) const {
    const Viewport& v = m_state->viewport;
    x = v.x;
    y = v.y;
    width = v.width;
    height = v.height;
    minZ = v.minZ;
    maxZ = v.maxZ;
}

Viewport Device::GetViewport() const {
    return m_state->viewport;
}

void Device::SetTransform(TransformKind kind, const float m[16]) {
    if (!m)
        return;
    Matrix value;
    std::memcpy(value.m, m, sizeof value.m);
    RecordCall(RecordedCall::Kind::SetTransform, [&](RecordedCall& call) {
        call.transform = kind;
        call.matrix = value;
    });
    State& s = *m_state;
    Matrix& target = kind == TransformKind::View ? s.view : s.projection;
    if (target == value)
        return;
    EndBatchForStateChange();
    target = value;
    s.combined = s.view * s.projection;
}

Matrix Device::GetTransform(TransformKind kind) const {
    return kind == TransformKind::View ? m_state->view : m_state->projection;
}

void Device::SetBlendMode(int bits) {
    bits &= kBlendColourAdd | kBlendAlpha | kBlendDepthWrite;
    RecordCall(RecordedCall::Kind::SetBlendMode, [&](RecordedCall& call) { call.value = bits; });
    ChangeState(m_state->blend, bits);
}

int Device::GetBlendMode() const {
    return m_state->blend;
}

void Device::SetDepthTest(bool on) {
    RecordCall(RecordedCall::Kind::SetDepthTest, [&](RecordedCall& call) { call.flag = on; });
    ChangeState(m_state->depthTest, on);
}

bool Device::GetDepthTest() const {
    return m_state->depthTest;
}

std::unique_ptr<Texture> Device::CreateTexture(int width, int height, TextureFormat format, int levels) {
    if (!SizeAllowed(width, height) || (IsCompressed(format) && !SupportsFormat(format)))
        return nullptr;
    levels = std::clamp(levels, 1, FullMipChain(width, height));
    std::unique_ptr<Texture> texture(new Texture(this, width, height, format, levels, false, false));
    if (!DoCreateTexture(*texture)) {
        texture->m_device = nullptr;
        return nullptr;
    }
    m_state->textures.insert(texture.get());
    return texture;
}

std::unique_ptr<Texture> Device::CreateRenderTarget(int width, int height, bool depth) {
    if (!SizeAllowed(width, height))
        return nullptr;
    std::unique_ptr<Texture> texture(
        new Texture(this, width, height, TextureFormat::X8R8G8B8, 1, true, depth));
    if (!DoCreateTexture(*texture)) {
        texture->m_device = nullptr;
        return nullptr;
    }
    m_state->textures.insert(texture.get());
    return texture;
}

bool Device::SupportsFormat(TextureFormat format) const {
    return !IsCompressed(format) || DoSupportsCompressed();
}

void Device::SetTexture(const Texture* texture) {
    if (texture != nullptr && texture->m_device != this)
        texture = nullptr;
    RecordCall(RecordedCall::Kind::SetTexture, [&](RecordedCall& call) { call.texture = texture; });
    ChangeState(m_state->texture, texture);
}

const Texture* Device::GetTexture() const {
    return m_state->texture;
}

bool Device::SetRenderTarget(Texture* target) {
    bool ok = target == nullptr || (target->m_device == this && target->m_renderTarget);
    RecordCall(RecordedCall::Kind::SetRenderTarget, [&](RecordedCall& call) {
        call.texture = target;
        call.flag = ok;
    });
    if (!ok)
        return false;
    State& s = *m_state;
    int width = target ? target->Width() : s.setup.width;
    int height = target ? target->Height() : s.setup.height;
    Viewport whole{0, 0, width, height, 0.0f, 1.0f};
    if (target != s.target || !(whole == s.viewport))
        EndBatchForStateChange();
    s.target = target;
    s.viewport = whole;
    return true;
}

Texture* Device::GetRenderTarget() const {
    return m_state->target;
}

int Device::TargetWidth() const {
    return m_state->TargetWidth();
}

int Device::TargetHeight() const {
    return m_state->TargetHeight();
}

void Device::DrawPrimitives(PrimitiveType type, const Vertex* vertices, int primitiveCount) {
    int perPrimitive = static_cast<int>(type);
    bool knownType =
        type == PrimitiveType::Lines || type == PrimitiveType::Triangles || type == PrimitiveType::Quads;
    RecordCall(RecordedCall::Kind::DrawPrimitives, [&](RecordedCall& call) {
        call.primitive = type;
        call.count = primitiveCount;
        if (vertices && primitiveCount > 0 && knownType)
            call.vertices.assign(vertices, vertices + static_cast<size_t>(primitiveCount) * perPrimitive);
    });
    State& s = *m_state;
    if (!s.inScene || !vertices || primitiveCount <= 0 || !knownType)
        return;
    // One stream holds one kind of primitive; quads stay quads, for the device
    // draws them through a fixed index pattern.
    if (type != s.streamType) {
        EndBatchForStateChange();
        s.streamType = type;
    }
    s.current.primitives += static_cast<uint32_t>(primitiveCount);
    size_t per = static_cast<size_t>(perPrimitive);
    for (int done = 0; done < primitiveCount;) {
        if (s.stream.size() + per > kStreamVertices)
            Flush();
        size_t room = (kStreamVertices - s.stream.size()) / per;
        int count = static_cast<int>(std::min(room, static_cast<size_t>(primitiveCount - done)));
        const Vertex* v = vertices + static_cast<size_t>(done) * per;
        const Vertex* end = v + static_cast<size_t>(count) * per;
        if (s.streamWhite)
            for (const Vertex* p = v; p != end; ++p)
                s.streamWhite = s.streamWhite && p->col == 0xFFFFFFFFu;
        s.stream.insert(s.stream.end(), v, end);
        done += count;
    }
}

void Device::Flush() {
    State& s = *m_state;
    if (s.stream.empty())
        return;
    Batch batch;
    batch.type = s.streamType;
    batch.vertices = s.stream.data();
    batch.vertexCount = static_cast<int>(s.stream.size());
    batch.blend = s.blend;
    batch.depthTest = s.depthTest;
    batch.transform = s.combined;
    batch.viewport = s.viewport;
    batch.texture = s.texture;
    batch.target = s.target;
    batch.white = s.streamWhite;
    DoDraw(batch);
    if (s.target != nullptr)
        s.target->m_gpuNewer = true;
    s.current.drawCalls += 1;
    s.current.vertices += static_cast<uint32_t>(s.stream.size());
    s.stream.clear();
    s.streamWhite = true;
}

FrameStats Device::CurrentFrameStats() const {
    return m_state->current;
}
FrameStats Device::LastFrameStats() const {
    return m_state->last;
}

// ---- the recording device ----------------------------------------------------------------

RecordingDevice::RecordingDevice(const DeviceSetup& setup) : Device(setup) {
    EnableRecording();
}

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
    call.vertices.assign(batch.vertices, batch.vertices + batch.vertexCount);
    m_calls.push_back(std::move(call));
}

bool RecordingDevice::DoReadBack(std::vector<uint32_t>& pixels, int& width, int& height) {
    width = Setup().width;
    height = Setup().height;
    pixels.assign(static_cast<size_t>(width) * height, m_cleared);
    return true;
}

bool RecordingDevice::DoCreateTexture(Texture& texture) {
    NativeOf(texture).id = m_nextId++;
    return true;
}

std::unique_ptr<RecordingDevice> CreateRecordingDevice(const DeviceSetup& setup) {
    if (!SizeAllowed(setup.width, setup.height))
        return nullptr;
    return std::make_unique<RecordingDevice>(setup);
}

} // namespace platform::gfx
