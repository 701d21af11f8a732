// The scene's cost on the engine's own device: 5,000 sprite nodes under one
// group, stepped and drawn as the engine does each frame (Update, DrawAll),
// against drawing the same 5,000 quads directly with SpriteRender4V.
// Prints one line with ms/frame of both and their ratio.

#include <cstdio>
#include <vector>

#include "DrawWorkload.h"
#include "scene/SceneManager.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ITexture.h"

int main(int argc, char** argv) {
    drawbench::Args args = drawbench::ParseArgs(argc, argv);
    drawbench::Host host(u"SceneBench");
    if (!host.Open())
        return 1;
    ITQEngine* engine = host.Engine();
    auto* scene = static_cast<CTQSceneManager*>(engine->GetSceneManager());
    ITexture* texture = engine->TextureCreate(16, 16);
    ISprite* sprite = engine->SpriteCreate(texture, 0, 0, 16, 16);
    constexpr int kNodes = 5000;
    ISceneNode* group = scene->AddEmptySceneNode(CTQRect(0, 0, 0, 0), nullptr, 1);
    std::vector<CTQRect> places;
    for (int i = 0; i < kNodes; ++i) {
        float x = static_cast<float>((i % 100) * 8), y = static_cast<float>((i / 100) * 10);
        places.emplace_back(x, y, x + 16, y + 16);
        scene->AddSpriteSceneNode(sprite, places.back(), group, i);
    }
    double sceneMs = host.TimeFrames(args.frames, [&] {
        scene->Update(0.0f);
        scene->DrawAll();
    });
    unsigned sceneCalls = host.Impl()->GetFrameStats().drawCalls;
    scene->RemoveAllNodes();
    double directMs = host.TimeFrames(args.frames, [&] {
        for (const CTQRect& r : places)
            engine->SpriteRender4V(sprite, r.x1, r.y1, r.x2, r.y1, r.x2, r.y2, r.x1, r.y2);
    });
    std::printf("scene sprites=%d ms/frame=%.3f drawcalls=%u direct ms/frame=%.3f ratio=%.2f\n", kNodes, sceneMs,
                sceneCalls, directMs, directMs > 0 ? sceneMs / directMs : 0.0);
    sprite->Drop();
    texture->Drop();
    return 0;
}
