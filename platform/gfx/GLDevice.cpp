// The OpenGL 3.3 core device. It draws into a frame buffer of its own, the size
// of the back buffer, so that the back buffer keeps Direct3D's meaning: a fixed
// size independent of the window, readable at any time, shown (stretched to the
// window's drawable size) by Present.
//
// Every surface (the back buffer and the render targets) is drawn upside down
// compared with OpenGL's habit, so that its first row in memory is the top row:
// read-back needs no flipping, and a render target samples the right way up
// with the same texture coordinates as any texture. Present flips once.

#include <epoxy/gl.h>

#include <algorithm>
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
    // Surfaces keep their top row first in memory.
    p.y = -p.y;
    // Direct3D's depth range 0..1 becomes OpenGL's -1..1.
    p.z = p.z * 2.0 - p.w;
    gl_Position = p;
    v_colour = a_colour;
    v_texcoord = a_texcoord;
}
)";

// u_mode: 0 vertex colour only, 1 texture × vertex colour, 2 texture + vertex
// colour; alpha is always multiplied (the texture stage of the engine).
const char* const kFragmentShader = R"(#version 330 core
in vec4 v_colour;
in vec2 v_texcoord;
uniform sampler2D u_texture;
uniform int u_mode;
out vec4 o_colour;
void main() {
    vec4 c = v_colour;
    if (u_mode != 0) {
        vec4 t = texture(u_texture, v_texcoord);
        vec3 rgb = u_mode == 2 ? min(t.rgb + c.rgb, vec3(1.0)) : t.rgb * c.rgb;
        c = vec4(rgb, t.a * c.a);
    }
    // The alpha test: reference 1, pass when greater or equal.
    if (c.a * 255.0 < 0.5)
        discard;
    o_colour = c;
}
)";

// The vertex buffer holds several frames of the stream; it is renewed only when
// it is full, and written without waiting for draws still reading it.
constexpr size_t kVertexBufferBytes = 4 * 6 * 16384 * sizeof(Vertex);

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

GLenum CompressedFormat(TextureFormat format) {
    switch (format) {
    case TextureFormat::Dxt1:
        // DXT1 with one-bit alpha: Direct3D reads the fourth colour of a
        // three-colour block as transparent black.
        return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case TextureFormat::Dxt3:
        return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case TextureFormat::Dxt5:
        return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default:
        return 0;
    }
}

class GLDevice final : public Device {
public:
    GLDevice(HWND hwnd, SDL_Window* window, const DeviceSetup& setup)
        : Device(setup), m_hwnd(hwnd), m_window(window) {}
    ~GLDevice() override;

    bool Initialise(const DeviceSetup& setup);

protected:
    bool DoReset(const DeviceSetup& setup) override;
    void DoClear(uint32_t argb, bool clearDepth, const Viewport& viewport, const Texture* target) override;
    void DoDraw(const Batch& batch) override;
    void DoPresent() override;
    bool DoReadBack(std::vector<uint32_t>& pixels, int& width, int& height) override;
    bool DoCreateTexture(Texture& texture) override;
    bool DoUpdateTexture(Texture& texture, int x, int y, int w, int h) override;
    bool DoUploadCompressed(Texture& texture, int level, const void* blocks, size_t size) override;
    bool DoReadTexture(Texture& texture) override;
    void DoDestroyTexture(Texture& texture) override;
    bool DoSupportsCompressed() const override { return m_s3tc && Setup().compressedTextures; }

private:
    bool MakeCurrent();
    bool CreateBackBuffer(const DeviceSetup& setup);
    void DestroyBackBuffer();
    bool ApplyPresentation(const DeviceSetup& setup);
    void ApplySampler(bool linear);
    void ForgetAppliedState() { m_applied = Applied{}; }
    void BindFramebuffer(GLuint fbo);
    void BindTexture(GLuint texture);
    void ApplyViewport(const Viewport& v, bool lines);
    void ApplyBlend(int blend);
    void ApplyDepthTest(bool on);
    GLuint FramebufferOf(const Texture* target) const {
        return target != nullptr ? NativeOf(*target).framebuffer : m_fbo;
    }

    HWND m_hwnd;
    SDL_Window* m_window;
    SDL_GLContext m_context = nullptr;
    GLuint m_program = 0, m_vao = 0, m_vbo = 0, m_sampler = 0;
    GLint m_uTransform = -1, m_uPixelOffset = -1, m_uMode = -1, m_uTexture = -1;
    GLuint m_fbo = 0, m_colour = 0, m_depth = 0;
    int m_width = 0, m_height = 0;
    size_t m_vboOffset = 0; // next free byte of the vertex buffer
    bool m_s3tc = false;

    // What the GL state currently is, so that only changes are sent.
    struct Applied {
        bool viewportSet = false;
        Viewport viewport;
        bool lines = false;
        bool transformSet = false;
        Matrix transform{};
        int blend = -1;
        int depthTest = -1;
        int mode = -1;
        GLuint texture = ~0u;
        GLuint framebuffer = ~0u;
    } m_applied;
};

GLDevice::~GLDevice() {
    if (!m_context)
        return;
    // The window may already be gone; the context's objects go with the context.
    if (win::SdlWindowOf(m_hwnd) == m_window && SDL_GL_MakeCurrent(m_window, m_context) == 0) {
        ReleaseTextures();
        DestroyBackBuffer();
        glDeleteSamplers(1, &m_sampler);
        glDeleteBuffers(1, &m_vbo);
        glDeleteVertexArrays(1, &m_vao);
        glDeleteProgram(m_program);
    } else {
        ReleaseTextures(); // nothing can be freed; the textures only forget the device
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
    m_s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    m_program = LinkProgram();
    if (!m_program)
        return false;
    m_uTransform = glGetUniformLocation(m_program, "u_transform");
    m_uPixelOffset = glGetUniformLocation(m_program, "u_pixelOffset");
    m_uMode = glGetUniformLocation(m_program, "u_mode");
    m_uTexture = glGetUniformLocation(m_program, "u_texture");
    glUseProgram(m_program);
    glUniform1i(m_uTexture, 0);

    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kVertexBufferBytes), nullptr, GL_STREAM_DRAW);
    m_vboOffset = 0;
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

    glGenSamplers(1, &m_sampler);
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindSampler(0, m_sampler);
    ApplySampler(setup.linearFilter);
    glActiveTexture(GL_TEXTURE0);

    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthFunc(GL_LEQUAL);
    if (!ApplyPresentation(setup))
        return false;
    SDL_GL_SetSwapInterval(setup.vsync ? 1 : 0);
    if (!CreateBackBuffer(setup))
        return false;
    return glGetError() == GL_NO_ERROR;
}

void GLDevice::ApplySampler(bool linear) {
    // The mip filter is point: the nearest level, filtered within it.
    glSamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER,
                        linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
}

bool GLDevice::ApplyPresentation(const DeviceSetup& setup) {
    bool isFull = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) == SDL_WINDOW_FULLSCREEN;
    if (!setup.fullScreen)
        return !isFull || SDL_SetWindowFullscreen(m_window, 0) == 0;
    // Full screen takes the display mode of exactly the back buffer's size.
    int display = std::max(0, SDL_GetWindowDisplayIndex(m_window));
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w != setup.width || mode.h != setup.height)
            continue;
        if (SDL_SetWindowDisplayMode(m_window, &mode) != 0)
            return false;
        return isFull || SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) == 0;
    }
    return false;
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
    m_applied.framebuffer = m_fbo;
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
    m_applied.framebuffer = 0;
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
    if (setup.fullScreen != Setup().fullScreen || setup.fullScreen) {
        if (!ApplyPresentation(setup)) {
            ApplyPresentation(Setup());
            return false;
        }
    }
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
        ForgetAppliedState();
        ApplyPresentation(Setup());
        return false;
    }
    glDeleteRenderbuffers(1, &oldColour);
    if (oldDepth)
        glDeleteRenderbuffers(1, &oldDepth);
    glDeleteFramebuffers(1, &oldFbo);
    SDL_GL_SetSwapInterval(setup.vsync ? 1 : 0);
    ApplySampler(setup.linearFilter);
    return true;
}

void GLDevice::BindFramebuffer(GLuint fbo) {
    if (m_applied.framebuffer == fbo)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_applied.framebuffer = fbo;
}

void GLDevice::BindTexture(GLuint texture) {
    if (m_applied.texture == texture)
        return;
    glBindTexture(GL_TEXTURE_2D, texture);
    m_applied.texture = texture;
}

void GLDevice::ApplyViewport(const Viewport& v, bool lines) {
    if (m_applied.viewportSet && m_applied.viewport == v && m_applied.lines == lines)
        return;
    // Surfaces keep their top row first, so viewport rows count from the top.
    glViewport(v.x, v.y, v.width, v.height);
    glDepthRange(v.minZ, v.maxZ);
    // Half a pixel (one unit of this scale) brings Direct3D's pixel centres onto
    // OpenGL's. Lines move half a pixel more: a line along y = 10 lies exactly
    // between two rows of pixel centres, where rasterisers break the tie as they
    // like; on the centres of row 10 it lights row 10 wherever it is drawn.
    float scale = lines ? 2.0f : 1.0f;
    float ox = v.width > 0 ? scale / static_cast<float>(v.width) : 0.0f;
    float oy = v.height > 0 ? -scale / static_cast<float>(v.height) : 0.0f;
    glUniform2f(m_uPixelOffset, ox, oy);
    m_applied.viewport = v;
    m_applied.lines = lines;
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

void GLDevice::DoClear(uint32_t argb, bool clearDepth, const Viewport& viewport, const Texture* target) {
    if (!MakeCurrent())
        return;
    BindFramebuffer(FramebufferOf(target));
    // Like Direct3D, a clear covers the viewport's rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
    glClearColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((argb >> 8) & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
                 static_cast<float>(argb >> 24) / 255.0f);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (clearDepth) {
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
    BindFramebuffer(FramebufferOf(batch.target));
    ApplyViewport(batch.viewport, batch.type == PrimitiveType::Lines);
    if (!m_applied.transformSet || !(m_applied.transform == batch.transform)) {
        // Row-major for row vectors, read as column-major by GLSL: the transpose,
        // which is what column vectors need.
        glUniformMatrix4fv(m_uTransform, 1, GL_FALSE, batch.transform.m);
        m_applied.transform = batch.transform;
        m_applied.transformSet = true;
    }
    ApplyBlend(batch.blend);
    ApplyDepthTest(batch.depthTest);
    GLuint texture = batch.texture != nullptr ? NativeOf(*batch.texture).texture : 0;
    int mode = texture == 0 ? 0 : ((batch.blend & kBlendColourAdd) ? 2 : 1);
    if (texture != 0)
        BindTexture(texture);
    if (m_applied.mode != mode) {
        glUniform1i(m_uMode, mode);
        m_applied.mode = mode;
    }

    size_t bytes = static_cast<size_t>(batch.vertexCount) * sizeof(Vertex);
    if (bytes > kVertexBufferBytes)
        return; // the stream never grows past the buffer
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
    if (m_vboOffset + bytes > kVertexBufferBytes) {
        // Full: a fresh store, so nothing waits for the draws still reading the old one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kVertexBufferBytes), nullptr, GL_STREAM_DRAW);
        m_vboOffset = 0;
    }
    void* target = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(m_vboOffset),
                                    static_cast<GLsizeiptr>(bytes), access);
    if (target == nullptr)
        return;
    std::memcpy(target, batch.vertices, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glDrawArrays(batch.type == PrimitiveType::Lines ? GL_LINES : GL_TRIANGLES,
                 static_cast<GLint>(m_vboOffset / sizeof(Vertex)), batch.vertexCount);
    m_vboOffset += bytes;
}

void GLDevice::DoPresent() {
    if (!MakeCurrent())
        return;
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(m_window, &drawableWidth, &drawableHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    bool same = drawableWidth == m_width && drawableHeight == m_height;
    // The back buffer's first row is the top one; the window's is the bottom one.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, drawableHeight, drawableWidth, 0, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(m_window);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    m_applied.framebuffer = m_fbo;
}

bool GLDevice::DoReadBack(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!MakeCurrent())
        return false;
    width = m_width;
    height = m_height;
    pixels.resize(static_cast<size_t>(m_width) * m_height);
    BindFramebuffer(m_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // BGRA bytes are 0xAARRGGBB words on this little-endian machine.
    glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR)
        return false;
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    return true;
}

bool GLDevice::DoCreateTexture(Texture& texture) {
    if (!MakeCurrent())
        return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (texture.Width() > maxSize || texture.Height() > maxSize)
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    Texture::Native& native = NativeOf(texture);
    glGenTextures(1, &native.texture);
    BindTexture(native.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, texture.Levels() - 1);
    if (texture.Format() == TextureFormat::X8R8G8B8) {
        // No alpha channel: it samples as opaque whatever was stored there.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    if (IsCompressed(texture.Format())) {
        // The levels arrive with SetCompressedLevel.
        return glGetError() == GL_NO_ERROR;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.Width(), texture.Height(), 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, PixelsOf(texture).data());
    if (texture.Levels() > 1)
        glGenerateMipmap(GL_TEXTURE_2D);
    if (glGetError() != GL_NO_ERROR) {
        DoDestroyTexture(texture);
        return false;
    }
    if (!texture.IsRenderTarget())
        return true;

    glGenFramebuffers(1, &native.framebuffer);
    BindFramebuffer(native.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, native.texture, 0);
    if (texture.HasDepth()) {
        glGenRenderbuffers(1, &native.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, native.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, texture.Width(), texture.Height());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, native.depth);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // A new target starts as a cleared surface: black, depth 1.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearDepth(1.0);
        glDepthMask(GL_TRUE);
        m_applied.blend = -1;
        glClear(GL_COLOR_BUFFER_BIT | (texture.HasDepth() ? GL_DEPTH_BUFFER_BIT : 0));
    }
    if (!complete || glGetError() != GL_NO_ERROR) {
        DoDestroyTexture(texture);
        return false;
    }
    return true;
}

bool GLDevice::DoUpdateTexture(Texture& texture, int x, int y, int w, int h) {
    Texture::Native& native = NativeOf(texture);
    if (!MakeCurrent() || native.texture == 0 || w <= 0 || h <= 0)
        return false;
    BindTexture(native.texture);
    const uint32_t* pixels = PixelsOf(texture).data();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, texture.Width());
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    pixels + static_cast<size_t>(y) * texture.Width() + x);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (texture.Levels() > 1)
        glGenerateMipmap(GL_TEXTURE_2D);
    return true;
}

bool GLDevice::DoUploadCompressed(Texture& texture, int level, const void* blocks, size_t size) {
    Texture::Native& native = NativeOf(texture);
    GLenum format = CompressedFormat(texture.Format());
    if (!MakeCurrent() || native.texture == 0 || format == 0)
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    BindTexture(native.texture);
    int w = std::max(1, texture.Width() >> level);
    int h = std::max(1, texture.Height() >> level);
    glCompressedTexImage2D(GL_TEXTURE_2D, level, format, w, h, 0, static_cast<GLsizei>(size), blocks);
    return glGetError() == GL_NO_ERROR;
}

bool GLDevice::DoReadTexture(Texture& texture) {
    Texture::Native& native = NativeOf(texture);
    if (!MakeCurrent() || native.framebuffer == 0)
        return false;
    BindFramebuffer(native.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<uint32_t>& pixels = PixelsOf(texture);
    glReadPixels(0, 0, texture.Width(), texture.Height(), GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR)
        return false;
    if (texture.Format() == TextureFormat::X8R8G8B8)
        for (uint32_t& p : pixels)
            p |= 0xFF000000u;
    return true;
}

void GLDevice::DoDestroyTexture(Texture& texture) {
    Texture::Native& native = NativeOf(texture);
    if (MakeCurrent()) {
        if (native.framebuffer != 0) {
            if (m_applied.framebuffer == native.framebuffer)
                BindFramebuffer(m_fbo);
            glDeleteFramebuffers(1, &native.framebuffer);
        }
        if (native.depth != 0)
            glDeleteRenderbuffers(1, &native.depth);
        if (native.texture != 0) {
            if (m_applied.texture == native.texture)
                m_applied.texture = ~0u;
            glDeleteTextures(1, &native.texture);
        }
    }
    native = Texture::Native{};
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

bool HasDisplayMode(int width, int height) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height)
            return true;
    }
    return false;
}

} // namespace platform::gfx
