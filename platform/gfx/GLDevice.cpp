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
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The fragment stage, in one program per colour operation (MODE 0: the vertex
// colour only, 1: texture × vertex colour, 2: texture + vertex colour, alpha
// always multiplied; 3: the texture alone, for draws whose vertices are all
// opaque white, the most common case, where the product is the texture) and
// alpha test. The alpha test (reference 1, pass when
// greater or equal) changes a pixel only where a depth buffer is written: a
// pixel of alpha 0 blends to the colour already there. So programs without it
// serve every other draw, and the rasteriser keeps its fast path.
const char* const kFragmentShader = R"(
in vec4 v_colour;
in vec2 v_texcoord;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() {
#if MODE == 0
    vec4 c = v_colour;
#else
    vec4 t = texture(u_texture, v_texcoord);
#if MODE == 1
    vec4 c = t * v_colour;
#elif MODE == 3
    vec4 c = t;
#else
    vec4 c = vec4(min(t.rgb + v_colour.rgb, vec3(1.0)), t.a * v_colour.a);
#endif
#endif
#if ALPHA_TEST
    if (c.a * 255.0 < 0.5)
        discard;
#endif
    o_colour = c;
}
)";

constexpr int kProgramCount = 8; // 4 colour operations × with and without the alpha test

// The vertex buffer is a ring of segments, each as large as the largest draw
// so far. Draws are written one after another without waiting for the GPU.
// Each frame starts a new segment; the segment left behind gets a fence, and a
// segment is written again only once its fence has passed (frames ago, as a
// rule). So the buffer is never waited for in the common case. It starts
// small, for a software driver keeps (and clears) the whole buffer in memory
// however little of it a frame writes: a GUI's frames take a few thousand
// vertices, where the largest draw takes 65,536 (6 MB for the four segments).
// A draw larger than a segment makes the buffer grow once, to segments of the
// next power of two that holds it.
constexpr size_t kSegments = 4;
constexpr size_t kFirstSegmentBytes = 4096 * sizeof(Vertex);
constexpr size_t kMaxSegmentBytes = kMaxBatchVertices * sizeof(Vertex);
constexpr size_t kMaxQuads = kMaxBatchVertices / 4;
constexpr int kQuadsPerRun = 16; // see GLDevice::m_quadsPerRun

// Frames the CPU may present ahead of the GPU. Without a bound a software
// rasteriser queues every frame the CPU hands it (frames that draw nothing but
// a clear take no vertex segment, so the segments' fences never hold them
// back) and keeps the memory of the longest queue it ever had.
constexpr size_t kFramesInFlight = 2;

GLuint CompileShader(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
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

// `release`: whether the compiler lets go of its tables after the link.
GLuint LinkProgram(int mode, bool alphaTest, bool release) {
    std::string fragment = "#version 330 core\n#define MODE " + std::to_string(mode) +
                           "\n#define ALPHA_TEST " + (alphaTest ? "1" : "0") + "\n" + kFragmentShader;
    GLuint vs = CompileShader(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment);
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
    // The compiler's own tables (Mesa keeps its built-in function library,
    // several MB, while a context may compile) are not needed between links.
    if (release)
        glReleaseShaderCompiler();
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
    bool DoCopySurface(const Texture::Native& from, Texture& to, int width, int height) override;
    bool DoWritePixels(Texture& texture, int x, int y, int w, int h, const uint32_t* pixels,
                       int rowLength) override;
    bool DoSupportsCompressed() const override { return m_s3tc && Setup().compressedTextures; }

private:
    // A program with the uniform values it was last given.
    struct Program {
        GLuint id = 0;
        bool failed = false; // it did not link: draws that need it are skipped
        GLint transform = -1, pixelOffset = -1;
        bool transformSet = false;
        Matrix transformValue{};
        bool offsetSet = false;
        float offsetValue[2] = {};
    };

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
    // Leaves the vertex buffer's segment in use for the next one.
    void NextSegment();
    // New storage for the bound vertex buffer, with segments of at least `bytes`
    // (and never smaller than before).
    void GrowVertexBuffer(size_t bytes);
    // The program of a colour operation and alpha test, linked on first use
    // (`release`: the compiler's tables go after the link): each program the
    // driver keeps costs memory, and a frame of a GUI uses two or three of
    // them. Null when it does not link.
    Program* ProgramFor(int mode, bool alphaTest, bool release = true);
    // Draws `quads` quads from the vertex `first` on, through the quad index
    // pattern: in one run, or in runs of m_quadsPerRun.
    void DrawQuads(int quads, GLint first);
    // Fences the presented frame; waits while kFramesInFlight are not drawn yet.
    void EndFrame();
    void UseProgram(Program& program, const Matrix& transform);
    GLuint FramebufferOf(const Texture* target) const {
        return target != nullptr ? NativeOf(*target).framebuffer : m_fbo;
    }

    HWND m_hwnd;
    SDL_Window* m_window;
    SDL_GLContext m_context = nullptr;
    Program m_programs[kProgramCount];
    GLuint m_vao = 0, m_vbo = 0, m_quadIndices = 0;
    GLuint m_samplers[2] = {};   // textures of one level, mipmapped textures
    float m_pixelOffset[2] = {}; // of the applied viewport and primitive kind
    GLuint m_fbo = 0, m_colour = 0, m_depth = 0;
    int m_width = 0, m_height = 0;
    // Quads per run of a draw call (0: every draw in one run). Mesa's software
    // rasteriser (llvmpipe) hands the triangles of a draw to its set-up stage in
    // pieces of about a hundred vertices, cut without regard to quads; when each
    // piece holds whole quads, it takes every axis-aligned quad whose corners
    // share their coordinates (a sprite, a glyph, a GUI picture) as one
    // rectangle, binned once and filled a row at a time, instead of two
    // triangles: some two to three times faster for pictures and text. Runs of
    // 16 quads (64 vertices) stay whole in its pieces for every vertex layout
    // the programs use. Other drivers take a draw in one run.
    int m_quadsPerRun = 0;
    std::vector<GLsizei> m_runCounts;
    std::vector<GLint> m_runBases;
    std::vector<const void*> m_runIndices;
    size_t m_segmentBytes = kFirstSegmentBytes;
    size_t m_vboOffset = 0; // next free byte of the vertex buffer
    GLsync m_segmentFences[kSegments] = {};
    // The frames presented and not yet drawn by the GPU, oldest first.
    GLsync m_frameFences[kFramesInFlight] = {};
    bool m_s3tc = false;
    bool m_headless = false; // a video driver without a display (offscreen, dummy)

    // What the GL state currently is, so that only changes are sent.
    struct Applied {
        bool viewportSet = false;
        Viewport viewport;
        bool lines = false;
        int blend = -1;
        int depthTest = -1;
        GLuint program = ~0u;
        GLuint texture = ~0u;
        GLuint sampler = ~0u;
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
        glDeleteSamplers(2, m_samplers);
        for (GLsync& fence : m_segmentFences)
            if (fence != nullptr)
                glDeleteSync(fence);
        for (GLsync& fence : m_frameFences)
            if (fence != nullptr)
                glDeleteSync(fence);
        glDeleteBuffers(1, &m_vbo);
        glDeleteBuffers(1, &m_quadIndices);
        glDeleteVertexArrays(1, &m_vao);
        for (Program& program : m_programs)
            glDeleteProgram(program.id);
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
    const char* driver = SDL_GetCurrentVideoDriver();
    m_headless =
        driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_quadsPerRun = renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr ? kQuadsPerRun : 0;
    if (const char* setting = std::getenv("TESSEL_GL_QUADS_PER_RUN"); setting != nullptr && *setting != '\0')
        m_quadsPerRun = std::clamp(std::atoi(setting), 0, static_cast<int>(kMaxQuads));
    // The programs every GUI draws with (textures in white, textures times
    // the vertex colour, vertex colours alone) are linked now, with the
    // compiler's tables kept from one link to the next and let go after the
    // last: the first frames then link nothing, and the compiler's tables are
    // built once rather than for each link (Mesa's heap keeps some 5 MB less
    // at a hall). A driver that cannot build the shaders gives no device; the
    // other programs link on first use.
    if (ProgramFor(3, false, false) == nullptr || ProgramFor(1, false, false) == nullptr ||
        ProgramFor(0, false, true) == nullptr)
        return false;

    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    GrowVertexBuffer(kFirstSegmentBytes);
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

    // Quads are drawn through one fixed index pattern: 0, 1, 2, 2, 3, 0 for each.
    std::vector<uint16_t> indices(kMaxQuads * 6);
    for (size_t q = 0; q < kMaxQuads; ++q) {
        const uint16_t base = static_cast<uint16_t>(q * 4);
        const uint16_t quad[6] = {base,
                                  static_cast<uint16_t>(base + 1),
                                  static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 3),
                                  base};
        std::copy(quad, quad + 6, indices.begin() + static_cast<ptrdiff_t>(q * 6));
    }
    glGenBuffers(1, &m_quadIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);

    glGenSamplers(2, m_samplers);
    for (GLuint sampler : m_samplers) {
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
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
    // The mip filter is point: the nearest level, filtered within it. Textures
    // of one level get no mip filter at all, which spares the rasteriser the
    // level-of-detail work.
    GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glSamplerParameteri(m_samplers[0], GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(m_samplers[0], GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(m_samplers[1], GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(m_samplers[1], GL_TEXTURE_MIN_FILTER,
                        linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    m_applied.sampler = ~0u;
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
    // A texture rather than a renderbuffer: given as BGRA bytes, the driver may
    // store it in the window's own pixel order, for which a software
    // rasteriser has its fastest paths.
    glGenTextures(1, &m_colour);
    BindTexture(m_colour);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, setup.width, setup.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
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
    if (m_colour) {
        if (m_applied.texture == m_colour)
            m_applied.texture = ~0u;
        glDeleteTextures(1, &m_colour);
    }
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
    if (m_applied.texture == oldColour)
        m_applied.texture = ~0u;
    glDeleteTextures(1, &oldColour);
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
    m_pixelOffset[0] = v.width > 0 ? scale / static_cast<float>(v.width) : 0.0f;
    m_pixelOffset[1] = v.height > 0 ? -scale / static_cast<float>(v.height) : 0.0f;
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

GLDevice::Program* GLDevice::ProgramFor(int mode, bool alphaTest, bool release) {
    Program& program = m_programs[mode * 2 + (alphaTest ? 1 : 0)];
    if (program.id != 0)
        return &program;
    if (program.failed)
        return nullptr;
    program.id = LinkProgram(mode, alphaTest, release);
    if (program.id == 0) {
        program.failed = true;
        return nullptr;
    }
    program.transform = glGetUniformLocation(program.id, "u_transform");
    program.pixelOffset = glGetUniformLocation(program.id, "u_pixelOffset");
    glUseProgram(program.id);
    glUniform1i(glGetUniformLocation(program.id, "u_texture"), 0);
    m_applied.program = program.id;
    return &program;
}

void GLDevice::UseProgram(Program& program, const Matrix& transform) {
    if (m_applied.program != program.id) {
        glUseProgram(program.id);
        m_applied.program = program.id;
    }
    if (!program.transformSet || !(program.transformValue == transform)) {
        // Row-major for row vectors, read as column-major by GLSL: the transpose,
        // which is what column vectors need.
        glUniformMatrix4fv(program.transform, 1, GL_FALSE, transform.m);
        program.transformValue = transform;
        program.transformSet = true;
    }
    if (!program.offsetSet || program.offsetValue[0] != m_pixelOffset[0] ||
        program.offsetValue[1] != m_pixelOffset[1]) {
        glUniform2f(program.pixelOffset, m_pixelOffset[0], m_pixelOffset[1]);
        program.offsetValue[0] = m_pixelOffset[0];
        program.offsetValue[1] = m_pixelOffset[1];
        program.offsetSet = true;
    }
}

void GLDevice::DoClear(uint32_t argb, bool clearDepth, const Viewport& viewport, const Texture* target) {
    if (!MakeCurrent())
        return;
    BindFramebuffer(FramebufferOf(target));
    // Like Direct3D, a clear covers the viewport's rectangle; a clear of the
    // whole surface goes without a scissor, which drivers clear fastest.
    int width = target != nullptr ? target->Width() : m_width;
    int height = target != nullptr ? target->Height() : m_height;
    bool whole = viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
    if (!whole) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
    }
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
    ApplyBlend(batch.blend);
    ApplyDepthTest(batch.depthTest);
    GLuint texture = batch.texture != nullptr ? NativeOf(*batch.texture).texture : 0;
    if (texture != 0) {
        BindTexture(texture);
        GLuint sampler = m_samplers[batch.texture->Levels() > 1 ? 1 : 0];
        if (m_applied.sampler != sampler) {
            glBindSampler(0, sampler);
            m_applied.sampler = sampler;
        }
    }
    int mode = texture == 0 ? 0 : ((batch.blend & kBlendColourAdd) ? 2 : (batch.white ? 3 : 1));
    bool depthBuffer = batch.target != nullptr ? batch.target->HasDepth() : m_depth != 0;
    bool alphaTest = batch.depthTest && depthBuffer && (batch.blend & kBlendDepthWrite) != 0;
    Program* program = ProgramFor(mode, alphaTest);
    if (program == nullptr)
        return;
    UseProgram(*program, batch.transform);

    size_t bytes = static_cast<size_t>(batch.vertexCount) * sizeof(Vertex);
    if (bytes > kMaxSegmentBytes)
        return; // the stream never grows past a batch
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    if (bytes > m_segmentBytes)
        GrowVertexBuffer(bytes);
    else if (m_vboOffset + bytes > (m_vboOffset / m_segmentBytes + 1) * m_segmentBytes)
        NextSegment();
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
    void* target = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(m_vboOffset),
                                    static_cast<GLsizeiptr>(bytes), access);
    if (target == nullptr)
        return;
    std::memcpy(target, batch.vertices, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    GLint first = static_cast<GLint>(m_vboOffset / sizeof(Vertex));
    if (batch.type == PrimitiveType::Quads)
        DrawQuads(batch.vertexCount / 4, first);
    else
        glDrawArrays(batch.type == PrimitiveType::Lines ? GL_LINES : GL_TRIANGLES, first, batch.vertexCount);
    m_vboOffset += bytes;
}

void GLDevice::DrawQuads(int quads, GLint first) {
    if (m_quadsPerRun <= 0 || quads <= m_quadsPerRun) {
        glDrawElementsBaseVertex(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr, first);
        return;
    }
    // Runs of whole quads, each from the start of the index pattern with its
    // own base vertex, in one call.
    m_runCounts.clear();
    m_runBases.clear();
    for (int done = 0; done < quads; done += m_quadsPerRun) {
        m_runCounts.push_back(std::min(m_quadsPerRun, quads - done) * 6);
        m_runBases.push_back(first + done * 4);
    }
    m_runIndices.resize(m_runCounts.size(), nullptr);
    glMultiDrawElementsBaseVertex(GL_TRIANGLES, m_runCounts.data(), GL_UNSIGNED_SHORT, m_runIndices.data(),
                                  static_cast<GLsizei>(m_runCounts.size()), m_runBases.data());
}

void GLDevice::GrowVertexBuffer(size_t bytes) {
    size_t segment = m_segmentBytes;
    while (segment < bytes)
        segment *= 2;
    m_segmentBytes = std::min(segment, kMaxSegmentBytes);
    // Fresh storage: the draws already queued keep the old one until the GPU
    // is done with them, so nothing waits and the fences of the old segments
    // have nothing left to guard.
    for (GLsync& fence : m_segmentFences)
        if (fence != nullptr) {
            glDeleteSync(fence);
            fence = nullptr;
        }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kSegments * m_segmentBytes), nullptr,
                 GL_STREAM_DRAW);
    m_vboOffset = 0;
}

void GLDevice::NextSegment() {
    size_t segment = m_vboOffset / m_segmentBytes;
    if (m_vboOffset == segment * m_segmentBytes)
        return; // nothing written in it yet
    m_segmentFences[segment] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    segment = (segment + 1) % kSegments;
    m_vboOffset = segment * m_segmentBytes;
    if (GLsync fence = m_segmentFences[segment]) {
        GLenum state = GL_TIMEOUT_EXPIRED;
        while (state == GL_TIMEOUT_EXPIRED)
            state = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 100000000);
        glDeleteSync(fence);
        m_segmentFences[segment] = nullptr;
    }
}

void GLDevice::EndFrame() {
    // The oldest frame must be drawn before one more is handed over.
    if (GLsync oldest = m_frameFences[0]) {
        GLenum state = GL_TIMEOUT_EXPIRED;
        while (state == GL_TIMEOUT_EXPIRED)
            state = glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 100000000);
        glDeleteSync(oldest);
    }
    std::copy(m_frameFences + 1, m_frameFences + kFramesInFlight, m_frameFences);
    m_frameFences[kFramesInFlight - 1] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void GLDevice::DoPresent() {
    if (!MakeCurrent())
        return;
    if (m_headless) {
        // Nothing shows the window: the frame is only sent on its way.
        NextSegment();
        EndFrame();
        glFlush();
        return;
    }
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(m_window, &drawableWidth, &drawableHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Whole multiples (the windows' scale in whole steps) repeat each pixel;
    // other sizes are filtered.
    bool whole = m_width > 0 && m_height > 0 && drawableWidth % m_width == 0 &&
                 drawableHeight % m_height == 0 && drawableWidth / m_width == drawableHeight / m_height;
    // The back buffer's first row is the top one; the window's is the bottom one.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, drawableHeight, drawableWidth, 0, GL_COLOR_BUFFER_BIT,
                      whole ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(m_window);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    m_applied.framebuffer = m_fbo;
    NextSegment();
    EndFrame();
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
    // A texture without managed pixels (an atlas page) starts undefined.
    const std::vector<uint32_t>& pixels = PixelsOf(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture.Width(), texture.Height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 pixels.empty() ? nullptr : pixels.data());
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
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE,
                    pixels + static_cast<size_t>(y) * texture.Width() + x);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (texture.Levels() > 1)
        glGenerateMipmap(GL_TEXTURE_2D);
    return true;
}

bool GLDevice::DoCopySurface(const Texture::Native& from, Texture& to, int width, int height) {
    const GLuint target = NativeOf(to).texture;
    if (!MakeCurrent() || from.texture == 0 || target == 0)
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint read = 0;
    glGenFramebuffers(1, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from.texture, 0);
    bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        BindTexture(target);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
        ok = glGetError() == GL_NO_ERROR;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &read);
    m_applied.framebuffer = ~0u; // the next draw binds its framebuffer for reading and drawing again
    return ok;
}

bool GLDevice::DoWritePixels(Texture& texture, int x, int y, int w, int h, const uint32_t* pixels,
                             int rowLength) {
    Texture::Native& native = NativeOf(texture);
    if (!MakeCurrent() || native.texture == 0 || w <= 0 || h <= 0)
        return false;
    BindTexture(native.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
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
    if (!MakeCurrent() || native.texture == 0)
        return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<uint32_t>& pixels = PixelsOf(texture);
    if (native.framebuffer == 0) {
        // A texture of its own, as it was sent: the fourth byte of an
        // X8R8G8B8 texture reads as given, as its locks always did.
        while (glGetError() != GL_NO_ERROR) {
        }
        BindTexture(native.texture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        return glGetError() == GL_NO_ERROR;
    }
    BindFramebuffer(native.framebuffer);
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
