// Animation description scripts (the SPRITE_ANIM table) read by the engine into
// an animation. The input is the script's source, loops and functions
// included: every Lua state of the process counts its instructions and memory
// and stops a script that goes past the limits with an error, so every run ends
// in time. An error that no protected call catches is a fault of the reader and
// aborts. Compiled chunks are fuzzed on their own and skipped here.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "FuzzTempDir.h"
#include "platform/Os.h"
#include "tessel/core/IAnimation.h"
#include "tessel/core/ITQEngine.h"

namespace {

constexpr int kHookEvery = 1000;
constexpr long kInstructionLimit = 1000000;
constexpr size_t kMemoryLimit = 64u << 20;

long g_instructions = 0;
size_t g_memory = 0;

void CountInstructions(lua_State* L, lua_Debug*) {
    g_instructions += kHookEvery;
    if (g_instructions > kInstructionLimit)
        luaL_error(L, "instruction limit reached");
}

void* Allocate(void*, void* block, size_t oldSize, size_t newSize) {
    if (newSize == 0) {
        g_memory -= oldSize;
        std::free(block);
        return nullptr;
    }
    if (newSize > oldSize && g_memory + (newSize - oldSize) > kMemoryLimit)
        return nullptr; // Lua raises "not enough memory"
    void* grown = std::realloc(block, newSize);
    if (grown != nullptr)
        g_memory = g_memory - oldSize + newSize;
    return grown;
}

int Unprotected(lua_State* L) {
    std::fprintf(stderr, "Lua error outside a protected call: %s\n", lua_tostring(L, -1));
    std::abort();
}

} // namespace

// Every state the engine makes comes from here instead of the Lua library.
extern "C" lua_State* luaL_newstate() {
    lua_State* L = lua_newstate(Allocate, nullptr);
    if (L != nullptr) {
        lua_atpanic(L, Unprotected);
        lua_sethook(L, CountInstructions, LUA_MASKCOUNT, kHookEvery);
    }
    return L;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An engine without a device: textures are not made, descriptions are read.
    static ITQEngine* engine = [] {
        platform::SetProgramDirectory(FuzzTempDir());
        return CreateEngineObject(64, 64, true, nullptr);
    }();
    if (engine == nullptr || size == 0 || data[0] == '\x1b')
        return 0;
    g_instructions = 0;
    IAnimation* animation = engine->AnimationCreateScript(u"fuzz", data, static_cast<unsigned>(size));
    if (animation != nullptr) {
        // The engine's registry holds the animation until it is freed.
        for (int i = -1; i <= animation->GetFrameCount(); ++i)
            animation->GetFrame(i);
        TQAnimSequence sequence{};
        animation->GetSequence(u"fuzz", &sequence);
        (void)animation->GetFrameSize();
    }
    engine->AnimationAllFree();
    return 0;
}
