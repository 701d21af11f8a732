// The OpenGL 3.3 core device. It draws into a frame buffer of its own, the size
// of the back buffer, so that the back buffer keeps Direct3D's meaning: a fixed
// size independent of the window, readable at any time, shown (stretched to the
// window's drawable size) by Present.

#include <epoxy/gl.h>

#include <cstring>
#include <string>

#include "../window/SdlWindow.h"
#include "platform/Gfx.h"
#include "platform/Os.h"

namespace platform::gfx {
namespace {

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec2 a_texcoord;
uniform mat4 u_transform;
uniform vec2 u_pixelOffset;
out vec4 v_colour;
out vec2 v_texcoord;
void main() {
    vec4 p = u_transform * vec4(a_position, 1.0);
    // Direct3D puts pixel centres on integer coordinates, OpenGL halfway between
    // them: shift by half a pixel so that the same vertices cover the same pixels.
    p.xy += u_pixelOffset * p.w;
    // Direct3D's depth range 0..1 becomes OpenGL's -1..1.
    p.z = p.z * 2.0 - p.w;
    gl_Position = p;
    v_colour = a_colour;
    v_texcoord = a_texcoord;
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec4 v_colour;
in vec2 v_texcoord;
out vec4 o_colour;
void main() {
    vec4 c = v_colour;
    // The alpha test: reference 1, pass when greater or equal.
    if (c.a * 255.0 < 0.5)
        discard;
    o_colour = c;
}
)";

GLuint CompileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        DebugOutput(std::string("gfx: shader does not compile: ") + log + "\n");
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram() {
    GLuint vs = CompileShader(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        DebugOutput(std::string("gfx: shaders do not link: ") + log + "\n");
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

class GLDevice final : public Device {
public:
    GLDevice(HWND hwnd, SDL_Window* window, const DeviceSetup& setup)
        : Device(setup), m_hwnd(hwnd), m_window(window) {}
    ~GLDevice() override;

    bool Initialise(const DeviceSetup& setup);

protected:
    bool DoReset(const DeviceSetup& setup) override;
    void DoClear(uint32_t argb, bool clearDepth, const Viewport& viewport) override;
    void DoDraw(const Batch& batch) override;
    void DoPresent() override;
    bool DoReadBack(std::vector<uint32_t>& pixels, int& width, int& height) override;

private:
    bool MakeCurrent();
    bool CreateBackBuffer(const DeviceSetup& setup);
    void DestroyBackBuffer();
    void ForgetAppliedState() { m_applied = Applied{}; }
    void ApplyViewport(const Viewport& v);
    void ApplyBlend(int blend);
    void ApplyDepthTest(bool on);

    HWND m_hwnd;
    SDL_Window* m_window;
    SDL_GLContext m_context = nullptr;
    GLuint m_program = 0, m_vao = 0, m_vbo = 0;
    GLint m_uTransform = -1, m_uPixelOffset = -1;
    GLuint m_fbo = 0, m_colour = 0, m_depth = 0;
    int m_width = 0, m_height = 0;
    size_t m_vboBytes = 0;

    // What the GL state currently is, so that only changes are sent.
    struct Applied {
        bool viewportSet = false;
        Viewport viewport;
        bool transformSet = false;
        Matrix transform{};
        int blend = -1;
        int depthTest = -1;
    } m_applied;
};

GLDevice::~GLDevice() {
    if (!m_context)
        return;
    // The window may already be gone; the context's objects go with the context.
    if (win::SdlWindowOf(m_hwnd) == m_window && SDL_GL_MakeCurrent(m_window, m_context) == 0) {
        DestroyBackBuffer();
        glDeleteBuffers(1, &m_vbo);
        glDeleteVertexArrays(1, &m_vao);
        glDeleteProgram(m_program);
    }
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(m_context);
}

bool GLDevice::MakeCurrent() {
    if (win::SdlWindowOf(m_hwnd) != m_window)
        return false; // the window was destroyed under the device
    if (SDL_GL_GetCurrentContext() == m_context)
        return true;
    return SDL_GL_MakeCurrent(m_window, m_context) == 0;
}

bool GLDevice::Initialise(const DeviceSetup& setup) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        DebugOutput(std::string("gfx: no OpenGL 3.3 core context: ") + SDL_GetError() + "\n");
        return false;
    }
    if (SDL_GL_MakeCurrent(m_window, m_context) != 0 || epoxy_gl_version() < 33) {
        DebugOutput("gfx: OpenGL 3.3 is not available\n");
        return false;
    }
    SDL_GL_SetSwapInterval(setup.vsync ? 1 : 0);
    m_program = LinkProgram();
    if (!m_program)
        return false;
    m_uTransform = glGetUniformLocation(m_program, "u_transform");
    m_uPixelOffset = glGetUniformLocation(m_program, "u_pixelOffset");
    glUseProgram(m_program);

    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    m_vboBytes = 6 * 8192 * sizeof(Vertex);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vboBytes), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    // 0xAARRGGBB in memory is B, G, R, A: the BGRA attribute order.
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, col)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, tx)));

    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthFunc(GL_LEQUAL);
    if (!CreateBackBuffer(setup))
        return false;
    return glGetError() == GL_NO_ERROR;
}

bool GLDevice::CreateBackBuffer(const DeviceSetup& setup) {
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glGenRenderbuffers(1, &m_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, setup.width, setup.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    if (setup.depthBuffer) {
        glGenRenderbuffers(1, &m_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, setup.width, setup.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DebugOutput("gfx: the back buffer cannot be made\n");
        DestroyBackBuffer();
        return false;
    }
    m_width = setup.width;
    m_height = setup.height;
    ForgetAppliedState();
    // A new back buffer starts black, as a new device's does.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | (setup.depthBuffer ? GL_DEPTH_BUFFER_BIT : 0));
    return true;
}

void GLDevice::DestroyBackBuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (m_depth)
        glDeleteRenderbuffers(1, &m_depth);
    if (m_colour)
        glDeleteRenderbuffers(1, &m_colour);
    if (m_fbo)
        glDeleteFramebuffers(1, &m_fbo);
    m_fbo = m_colour = m_depth = 0;
}

bool GLDevice::DoReset(const DeviceSetup& setup) {
    if (!MakeCurrent())
        return false;
    GLuint oldFbo = m_fbo, oldColour = m_colour, oldDepth = m_depth;
    int oldWidth = m_width, oldHeight = m_height;
    m_fbo = m_colour = m_depth = 0;
    if (!CreateBackBuffer(setup)) {
        // Keep the old back buffer: the device goes on as it was.
        m_fbo = oldFbo;
        m_colour = oldColour;
        m_depth = oldDepth;
        m_width = oldWidth;
        m_height = oldHeight;
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        return false;
    }
    glDeleteRenderbuffers(1, &oldColour);
    if (oldDepth)
        glDeleteRenderbuffers(1, &oldDepth);
    glDeleteFramebuffers(1, &oldFbo);
    SDL_GL_SetSwapInterval(setup.vsync ? 1 : 0);
    return true;
}

void GLDevice::ApplyViewport(const Viewport& v) {
    if (m_applied.viewportSet && m_applied.viewport == v)
        return;
    // Back-buffer rows count from the top, OpenGL's from the bottom.
    glViewport(v.x, m_height - v.y - v.height, v.width, v.height);
    glDepthRange(v.minZ, v.maxZ);
    float ox = v.width > 0 ? 1.0f / static_cast<float>(v.width) : 0.0f;
    float oy = v.height > 0 ? -1.0f / static_cast<float>(v.height) : 0.0f;
    glUniform2f(m_uPixelOffset, ox, oy);
    m_applied.viewport = v;
    m_applied.viewportSet = true;
}

void GLDevice::ApplyBlend(int blend) {
    if (m_applied.blend == blend)
        return;
    // Source factor: source alpha. Destination: one minus source alpha for alpha
    // blending, one for additive blending.
    glBlendFunc(GL_SRC_ALPHA, (blend & kBlendAlpha) ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
    glDepthMask((blend & kBlendDepthWrite) ? GL_TRUE : GL_FALSE);
    m_applied.blend = blend;
}

void GLDevice::ApplyDepthTest(bool on) {
    if (m_applied.depthTest == static_cast<int>(on))
        return;
    if (on)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    m_applied.depthTest = on;
}

void GLDevice::DoClear(uint32_t argb, bool clearDepth, const Viewport& viewport) {
    if (!MakeCurrent())
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    // Like Direct3D, a clear covers the viewport's rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, m_height - viewport.y - viewport.height, viewport.width, viewport.height);
    glClearColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((argb >> 8) & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
                 static_cast<float>(argb >> 24) / 255.0f);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (clearDepth && m_depth) {
        glDepthMask(GL_TRUE); // the depth clear ignores the blend mode's depth-write bit
        m_applied.blend = -1;
        glClearDepth(1.0);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
}

void GLDevice::DoDraw(const Batch& batch) {
    if (!MakeCurrent() || batch.viewport.width == 0 || batch.viewport.height == 0)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    ApplyViewport(batch.viewport);
    if (!m_applied.transformSet || !(m_applied.transform == batch.transform)) {
        // Row-major for row vectors, read as column-major by GLSL: the transpose,
        // which is what column vectors need.
        glUniformMatrix4fv(m_uTransform, 1, GL_FALSE, batch.transform.m);
        m_applied.transform = batch.transform;
        m_applied.transformSet = true;
    }
    ApplyBlend(batch.blend);
    ApplyDepthTest(batch.depthTest);
    size_t bytes = static_cast<size_t>(batch.vertexCount) * sizeof(Vertex);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    if (bytes > m_vboBytes)
        m_vboBytes = bytes;
    // A fresh store for every draw: the driver need not wait for the previous one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vboBytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), batch.vertices);
    glDrawArrays(batch.type == PrimitiveType::Lines ? GL_LINES : GL_TRIANGLES, 0, batch.vertexCount);
}

void GLDevice::DoPresent() {
    if (!MakeCurrent())
        return;
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(m_window, &drawableWidth, &drawableHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    bool same = drawableWidth == m_width && drawableHeight == m_height;
    glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, drawableWidth, drawableHeight, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(m_window);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
}

bool GLDevice::DoReadBack(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!MakeCurrent())
        return false;
    width = m_width;
    height = m_height;
    size_t count = static_cast<size_t>(m_width) * m_height;
    std::vector<uint32_t> rows(count);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // BGRA bytes are 0xAARRGGBB words on this little-endian machine.
    glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    if (glGetError() != GL_NO_ERROR)
        return false;
    pixels.resize(count);
    for (int y = 0; y < m_height; ++y) {
        const uint32_t* src = rows.data() + static_cast<size_t>(m_height - 1 - y) * m_width;
        uint32_t* dst = pixels.data() + static_cast<size_t>(y) * m_width;
        for (int x = 0; x < m_width; ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
    return true;
}

} // namespace

std::unique_ptr<Device> CreateGLDevice(HWND window, const DeviceSetup& setup) {
    if (setup.width <= 0 || setup.height <= 0 || setup.width > 16384 || setup.height > 16384)
        return nullptr;
    if (!win::IsVideoThread())
        return nullptr;
    SDL_Window* sdl = win::SdlWindowOf(window);
    if (!sdl || !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL))
        return nullptr;
    auto device = std::make_unique<GLDevice>(window, sdl, setup);
    if (!device->Initialise(setup))
        return nullptr;
    return device;
}

} // namespace platform::gfx
