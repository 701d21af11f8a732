#pragma once

#include <vector>

#include "tessel/foundation/TQColor.h"
#include "tessel/scene/ISceneManager.h"
#include "tessel/scene/ISceneNode.h"

class ITQEngine;
class IGUIEnvironment;
class IAnimation;
class IGUIFont;
class ISprite;
class ITexture;

// The scene: the root node, node creation, the per-frame step and the
// two-pass drawing (pictures, then texts), and nodes queued for deletion
// after the next drawing.
class TQ_API CTQSceneManager : public ISceneManager {
public:
    explicit CTQSceneManager(ITQEngine* engine);
    ~CTQSceneManager() override;

    ITQEngine* GetEngine() const { return m_engine; }
    IGUIEnvironment* GetGUIEnvironment() const;
    void Update(float time) override;
    void DrawAll() override;
    void RegisterScript(lua_State* L) override;
    void AddToDeletionQueue(ISceneNode* node);
    void RegisterNodeForRendering(ISceneNode* node, int pass);
    void AddChildToRoot(ISceneNode* node);
    void RemoveAllNodes();
    ISceneNode* GetRoot() const { return m_root; }

    // Each answers the new node, held only by its parent (the root for null);
    // null for a missing sprite, texture, animation or text.
    ISceneNode* AddEmptySceneNode(const CTQRect& rect, ISceneNode* parent, int id);
    ISceneNode* AddTextSceneNode(const std::u16string& text, IGUIFont* font, const CTQRect& rect,
                                 const CTQColor& color, ISceneNode* parent, int id);
    ISceneNode* AddSpriteSceneNode(ISprite* sprite, const CTQRect& rect, ISceneNode* parent, int id);
    ISceneNode* AddAnimSceneNode(IAnimation* animation, const CTQRect& rect, ISceneNode* parent, int id);
    ISceneNode* AddTextureSceneNode(ITexture* texture, const CTQRect& rect, const CTQRect& source,
                                    ISceneNode* parent, int id);

private:
    ISceneNode* Adopt(ISceneNode* node, const CTQRect& rect);

    ITQEngine* m_engine;
    ISceneNode* m_root;
    std::vector<ISceneNode*> m_passes[2];
    std::vector<ISceneNode*> m_deletion;
};

namespace tessel::scene {
// The scene an engine creates for itself.
ISceneManager* CreateSceneManager(ITQEngine* engine);
} // namespace tessel::scene
