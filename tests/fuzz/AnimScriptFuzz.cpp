// Animation description scripts (the SPRITE_ANIM table) read by the engine into
// an animation. The input is the script's source; inputs that could run for
// long (loops, functions) or are compiled chunks (fuzzed on their own) are
// skipped, so every run ends in time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzTempDir.h"
#include "platform/Os.h"
#include "tessel/core/IAnimation.h"
#include "tessel/core/ITQEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An engine without a device: textures are not made, descriptions are read.
    static ITQEngine* engine = [] {
        platform::SetProgramDirectory(FuzzTempDir());
        return CreateEngineObject(64, 64, true, nullptr);
    }();
    if (engine == nullptr || size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text[0] == '\x1b')
        return 0;
    for (const char* word : {"while", "repeat", "for", "function", "goto"})
        if (text.find(word) != std::string::npos)
            return 0;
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
