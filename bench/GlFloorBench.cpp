// The floor of the drawing workload of bench/draw.sh: the same N textured,
// alpha-blended quads a frame at 800 × 600 from the same 32 × 32 picture,
// drawn straight through OpenGL 3.3 from a vertex buffer filled once into a
// BGRA target texture, in the way the driver draws fastest: positions already
// in clip space, 16 bytes a
// vertex, one indexed draw of every quad (or, where it is faster, the quads in
// runs of 16 in one multi-draw, which llvmpipe fills as rectangles). What no
// engine on this driver can beat: the engine's ratio to it is what handing the
// quads over through the engine costs.
//
// A benchmark of the driver itself, so it includes SDL and GL directly rather
// than through the platform layer (whose device is what it measures against).
// Prints one line per N:
//   floor N=<n> quad=<side> ms/frame=<t> way=<fastest> one-draw=<t> runs=<t> pattern-runs=<t>
// (the runs from their own indices, or from one run's pattern of 16-bit
// indices with a base vertex each, as the engine's device draws them).
// Arguments as bench_draw's: --frames=<n>, --quad=<side>, the counts.

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kWarmupFrames = 10;
constexpr int kQuadsPerRun = 16;

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texcoord;
out vec2 v_texcoord;
void main() {
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texcoord = a_texcoord;
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec2 v_texcoord;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() {
    o_colour = texture(u_texture, v_texcoord);
}
)";

GLuint Program() {
    auto compile = [](GLenum type, const char* source) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok ? program : 0;
}

// The picture of bench/DrawWorkload.h: a soft disc on a transparent field,
// as BGRA bytes (the order a software driver samples fastest, given so).
std::vector<uint8_t> Picture() {
    std::vector<uint8_t> rgba(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int dx = x - 16, dy = y - 16;
            uint8_t* p = &rgba[static_cast<size_t>(y * 32 + x) * 4];
            p[0] = 0x80;
            p[1] = static_cast<uint8_t>(y * 8);
            p[2] = static_cast<uint8_t>(x * 8);
            p[3] = dx * dx + dy * dy < 15 * 15 ? 200 : 0;
        }
    return rgba;
}

struct Options {
    int frames = 100;
    int quad = 16;
    std::vector<int> counts;
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--frames=", 0) == 0)
            options.frames = std::max(1, std::atoi(arg.c_str() + 9));
        else if (arg.rfind("--quad=", 0) == 0)
            options.quad = std::max(1, std::atoi(arg.c_str() + 7));
        else if (arg.rfind("--", 0) != 0)
            options.counts.push_back(std::atoi(arg.c_str()));
    }
    if (options.counts.empty())
        options.counts = {1000, 10000};
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no video driver: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr || epoxy_gl_version() < 33) {
        std::fprintf(stderr, "no OpenGL 3.3 core context\n");
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    GLuint program = Program();
    if (program == 0) {
        std::fprintf(stderr, "the shaders do not link\n");
        return 1;
    }
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const std::vector<uint8_t> picture = Picture();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_BGRA, GL_UNSIGNED_BYTE, picture.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The target: a texture given as BGRA bytes, which a software driver may
    // keep in the order its fastest fills write.
    GLuint fbo = 0, colour = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "no framebuffer\n");
        return 1;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, kWidth, kHeight);
    GLuint vao = 0, vbo = 0, ibo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    const float side = static_cast<float>(options.quad);

    for (int n : options.counts) {
        // The quads at the places bench_draw puts them, in clip space, rows from the top.
        std::vector<float> vertices;
        vertices.reserve(static_cast<size_t>(n) * 16);
        std::vector<uint32_t> indices;
        indices.reserve(static_cast<size_t>(n) * 6);
        auto clipX = [](float x) { return x / kWidth * 2.0f - 1.0f; };
        auto clipY = [](float y) { return 1.0f - y / kHeight * 2.0f; };
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>((i * 37) % 784), y = static_cast<float>((i * 91) % 584);
            const float corners[4][4] = {
                {x, y, 0, 0}, {x + side, y, 1, 0}, {x + side, y + side, 1, 1}, {x, y + side, 0, 1}};
            for (const auto& c : corners)
                vertices.insert(vertices.end(), {clipX(c[0]), clipY(c[1]), c[2], c[3]});
            const uint32_t b = static_cast<uint32_t>(i) * 4;
            indices.insert(indices.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
        }
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                     vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        // The runs: each from its own place in the index buffer, or the
        // pattern of one run's 16-bit indices again from each run's first vertex.
        std::vector<GLsizei> runCounts;
        std::vector<const void*> runOffsets, patternOffsets;
        std::vector<GLint> runBases;
        for (int done = 0; done < n; done += kQuadsPerRun) {
            runCounts.push_back(std::min(kQuadsPerRun, n - done) * 6);
            runOffsets.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(done) * 6 * 4));
            patternOffsets.push_back(nullptr);
            runBases.push_back(done * 4);
        }
        std::vector<uint16_t> pattern;
        for (uint16_t q = 0; q < kQuadsPerRun; ++q) {
            const uint16_t b = static_cast<uint16_t>(q * 4);
            pattern.insert(pattern.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                           static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b});
        }
        GLuint patternBuffer = 0;
        glGenBuffers(1, &patternBuffer);
        auto time = [&](int way) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, way == 2 ? patternBuffer : ibo);
            if (way == 2)
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(pattern.size() * 2),
                             pattern.data(), GL_STATIC_DRAW);
            auto frame = [&] {
                glClearColor(0, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                if (way == 1)
                    glMultiDrawElements(GL_TRIANGLES, runCounts.data(), GL_UNSIGNED_INT, runOffsets.data(),
                                        static_cast<GLsizei>(runCounts.size()));
                else if (way == 2)
                    glMultiDrawElementsBaseVertex(GL_TRIANGLES, runCounts.data(), GL_UNSIGNED_SHORT,
                                                  patternOffsets.data(),
                                                  static_cast<GLsizei>(runCounts.size()), runBases.data());
                else
                    glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_INT, nullptr);
            };
            for (int i = 0; i < kWarmupFrames; ++i)
                frame();
            glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < options.frames; ++i)
                frame();
            glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                       .count() /
                   options.frames;
        };
        const double ms[3] = {time(0), time(1), time(2)};
        const char* const names[3] = {"one-draw", "runs", "pattern-runs"};
        const int best = static_cast<int>(std::min_element(ms, ms + 3) - ms);
        std::printf("floor N=%d quad=%d ms/frame=%.3f way=%s one-draw=%.3f runs=%.3f pattern-runs=%.3f\n", n,
                    options.quad, ms[best], names[best], ms[0], ms[1], ms[2]);
        glDeleteBuffers(1, &patternBuffer);
        std::fflush(stdout);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
