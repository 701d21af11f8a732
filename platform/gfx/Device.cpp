// The device's state and the primitive stream shared by every device.

#include <algorithm>
#include <cstring>

#include "platform/Gfx.h"

namespace platform::gfx {
namespace {

// Vertices kept before a draw call is forced: large enough that a frame of GUI
// quads goes out in a handful of calls, allocated once.
constexpr size_t kStreamVertices = 6 * 8192;

bool IsLineType(PrimitiveType type) {
    return type == PrimitiveType::Lines;
}

} // namespace

struct Device::State {
    DeviceSetup setup;
    Viewport viewport;
    Matrix view = Matrix::Identity();
    Matrix projection = Matrix::Identity();
    Matrix combined = Matrix::Identity();
    int blend = kBlendDefault;
    bool depthTest = false;
    bool inScene = false;
    std::vector<Vertex> stream;
    PrimitiveType streamType = PrimitiveType::Triangles; // Lines or Triangles
    FrameStats current;
    FrameStats last;

    void ResetDrawingState() {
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

Device::~Device() = default;

bool Device::Reset(const DeviceSetup& setup) {
    if (m_recording) {
        RecordedCall call;
        call.kind = RecordedCall::Kind::Reset;
        call.viewport = Viewport{0, 0, setup.width, setup.height, 0.0f, 1.0f};
        Record(call);
    }
    State& s = *m_state;
    if (s.inScene)
        EndScene();
    if (setup.width <= 0 || setup.height <= 0 || setup.width > 16384 || setup.height > 16384)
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
    if (m_recording) {
        RecordedCall call;
        call.kind = RecordedCall::Kind::Clear;
        call.colour = argb;
        call.flag = clearDepth;
        Record(call);
    }
    Flush();
    DoClear(argb, clearDepth && m_state->setup.depthBuffer, m_state->viewport);
}

bool Device::BeginScene() {
    State& s = *m_state;
    bool ok = !s.inScene;
    if (ok) {
        s.inScene = true;
        s.current = FrameStats{};
    }
    if (m_recording) {
        RecordedCall call;
        call.kind = RecordedCall::Kind::BeginScene;
        call.flag = ok;
        Record(call);
    }
    return ok;
}

void Device::EndScene() {
    if (m_recording) {
        RecordedCall call;
        call.kind = RecordedCall::Kind::EndScene;
        Record(call);
    }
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
    if (m_recording) {
        RecordedCall call;
        call.kind = RecordedCall::Kind::Present;
        Record(call);
    }
    Flush();
    DoPresent();
}

bool Device::ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (m_recording) {
        RecordedCall call;
        call.kind = RecordedCall::Kind::ReadBack;
        Record(call);
    }
    Flush();
    return DoReadBack(pixels, width, height);
}

bool Device::SetViewport(int x, int y, int width, int height, float minZ, float maxZ) {
    State& s = *m_state;
    Viewport v{x, y, width, height, minZ, maxZ};
    bool ok = x >= 0 && y >= 0 && width >= 0 && height >= 0 && x <= s.setup.width - width &&
              y <= s.setup.height - height && minZ >= 0.0f && maxZ <= 1.0f && minZ <= maxZ;
    if (m_recording) {
        RecordedCall call;
        call.kind = RecordedCall::Kind::SetViewport;
        call.viewport = v;
        call.flag = ok;
        Record(call);
    }
    if (!ok)
        return false;
    if (!(v == s.viewport)) {
        Flush();
        s.viewport = v;
    }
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
    if (m_recording) {
        RecordedCall call;
        call.kind = RecordedCall::Kind::SetTransform;
        call.transform = kind;
        call.matrix = value;
        Record(call);
    }
    State& s = *m_state;
    Matrix& target = kind == TransformKind::View ? s.view : s.projection;
    if (target == value)
        return;
    Flush();
    target = value;
    s.combined = s.view * s.projection;
}

Matrix Device::GetTransform(TransformKind kind) const {
    return kind == TransformKind::View ? m_state->view : m_state->projection;
}

void Device::SetBlendMode(int bits) {
    bits &= kBlendColourAdd | kBlendAlpha | kBlendDepthWrite;
    if (m_recording) {
        RecordedCall call;
        call.kind = RecordedCall::Kind::SetBlendMode;
        call.value = bits;
        Record(call);
    }
    if (bits == m_state->blend)
        return;
    Flush();
    m_state->blend = bits;
}

int Device::GetBlendMode() const {
    return m_state->blend;
}

void Device::SetDepthTest(bool on) {
    if (m_recording) {
        RecordedCall call;
        call.kind = RecordedCall::Kind::SetDepthTest;
        call.flag = on;
        Record(call);
    }
    if (on == m_state->depthTest)
        return;
    Flush();
    m_state->depthTest = on;
}

bool Device::GetDepthTest() const {
    return m_state->depthTest;
}

void Device::DrawPrimitives(PrimitiveType type, const Vertex* vertices, int primitiveCount) {
    int perPrimitive = static_cast<int>(type);
    bool knownType =
        type == PrimitiveType::Lines || type == PrimitiveType::Triangles || type == PrimitiveType::Quads;
    if (m_recording) {
        RecordedCall call;
        call.kind = RecordedCall::Kind::DrawPrimitives;
        call.primitive = type;
        call.count = primitiveCount;
        if (vertices && primitiveCount > 0 && knownType)
            call.vertices.assign(vertices, vertices + static_cast<size_t>(primitiveCount) * perPrimitive);
        Record(call);
    }
    State& s = *m_state;
    if (!s.inScene || !vertices || primitiveCount <= 0 || !knownType)
        return;
    PrimitiveType streamType = IsLineType(type) ? PrimitiveType::Lines : PrimitiveType::Triangles;
    if (!s.stream.empty() && streamType != s.streamType)
        Flush();
    s.streamType = streamType;
    s.current.primitives += static_cast<uint32_t>(primitiveCount);
    size_t out = type == PrimitiveType::Quads ? 6 : static_cast<size_t>(perPrimitive);
    for (int i = 0; i < primitiveCount; ++i) {
        if (s.stream.size() + out > kStreamVertices)
            Flush();
        const Vertex* v = vertices + static_cast<size_t>(i) * perPrimitive;
        if (type == PrimitiveType::Quads) {
            // The index order of the quad: 0, 1, 2, 2, 3, 0.
            const Vertex quad[6] = {v[0], v[1], v[2], v[2], v[3], v[0]};
            s.stream.insert(s.stream.end(), quad, quad + 6);
        } else {
            s.stream.insert(s.stream.end(), v, v + perPrimitive);
        }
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
    DoDraw(batch);
    s.current.drawCalls += 1;
    s.current.vertices += static_cast<uint32_t>(s.stream.size());
    s.stream.clear();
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

void RecordingDevice::DoClear(uint32_t argb, bool, const Viewport&) {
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
    call.vertices.assign(batch.vertices, batch.vertices + batch.vertexCount);
    m_calls.push_back(std::move(call));
}

bool RecordingDevice::DoReadBack(std::vector<uint32_t>& pixels, int& width, int& height) {
    width = Setup().width;
    height = Setup().height;
    pixels.assign(static_cast<size_t>(width) * height, m_cleared);
    return true;
}

std::unique_ptr<RecordingDevice> CreateRecordingDevice(const DeviceSetup& setup) {
    if (setup.width <= 0 || setup.height <= 0 || setup.width > 16384 || setup.height > 16384)
        return nullptr;
    return std::make_unique<RecordingDevice>(setup);
}

} // namespace platform::gfx
