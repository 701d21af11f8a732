/*
 * Owns a tree of reference-counted nodes under one root and steps it frame by frame. Update sends
 * the time down the tree. DrawAll runs the animators, lets Render walk the visible nodes, draws
 * what RegisterNodeForRendering put in the pass lists, and only then removes the nodes queued for
 * deletion. The Add functions build a node under the given parent, or the root, and leave that
 * parent holding the only reference.
 */
#include "scene/SceneManager.h"

#include "scene/SceneNodes.h"
#include "tessel/core/ITQEngine.h"

namespace tessel::scene {
ISceneManager* CreateSceneManager(ITQEngine* engine) {
    return new CTQSceneManager(engine);
}
void RegisterSceneTable(lua_State* L, CTQSceneManager* manager);
void ForgetSceneManager(CTQSceneManager* manager);
} // namespace tessel::scene

CTQSceneManager::CTQSceneManager(ITQEngine* engine) : m_engine(engine) {
    SetTypeName(u"CTQSceneManager");
    // The root is a plain node ("SceneNode"): it only renders its children.
    m_root = new ISceneNode(this, nullptr, 0);
}

CTQSceneManager::~CTQSceneManager() {
    tessel::scene::ForgetSceneManager(this);
    // Each queue entry owns a reference, given back here without detaching the node; nodes still
    // in the tree live on until RemoveAll below.
    for (ISceneNode* n : m_deletion)
        n->Drop();
    m_deletion.clear();
    m_root->RemoveAll();
    m_root->Drop();
}

IGUIEnvironment* CTQSceneManager::GetGUIEnvironment() const {
    return m_engine != nullptr ? m_engine->GetGUIEnvironment() : nullptr;
}

void CTQSceneManager::Update(float time) {
    if (m_engine != nullptr)
        m_root->OnAnimate(time, m_engine->TimerGetMilliseconds());
}

// The lists hold plain pointers without a Grab, so a registered node must stay alive until DrawAll
// has drawn it.
void CTQSceneManager::RegisterNodeForRendering(ISceneNode* node, int pass) {
    if (node != nullptr && (pass == ESRP_PICTURES || pass == ESRP_TEXTS))
        m_passes[pass].push_back(node);
}

void CTQSceneManager::DrawAll() {
    if (m_engine == nullptr)
        return;
    // Animators run before Render so that what they change shows in this same frame.
    m_root->RunAnimators(m_engine->TimerGetMilliseconds());
    m_root->Render();
    for (auto& pass : m_passes) {
        for (ISceneNode* n : pass)
            n->Draw();
        pass.clear();
    }
    std::vector<ISceneNode*> queued;
    // Swapping first means a node queued while this loop runs waits for the next DrawAll instead
    // of growing the vector being walked.
    queued.swap(m_deletion);
    for (ISceneNode* n : queued) {
        // Remove gives up the parent's reference and Drop the queue's. A node queued twice has two
        // references, and its second Remove finds no parent and does nothing.
        n->Remove();
        n->Drop();
    }
}

void CTQSceneManager::AddToDeletionQueue(ISceneNode* node) {
    if (node == nullptr || node == m_root)
        return;
    node->Grab();
    m_deletion.push_back(node);
}

void CTQSceneManager::AddChildToRoot(ISceneNode* node) {
    m_root->AddChild(node);
}

void CTQSceneManager::RemoveAllNodes() {
    m_root->RemoveAll();
}

void CTQSceneManager::RegisterScript(lua_State* L) {
    tessel::scene::RegisterSceneTable(L, this);
}

// Expects a node already attached to a parent, since the Drop gives up the creator's reference.
// Corners become position and size: (10, 20, 110, 70) is passed on as 100 by 50 at (10, 20).
ISceneNode* CTQSceneManager::Adopt(ISceneNode* node, const CTQRect& rect) {
    node->SetRelativeRect(rect.x1, rect.y1, rect.x2 - rect.x1, rect.y2 - rect.y1);
    // The parent's reference keeps it.
    node->Drop();
    return node;
}

ISceneNode* CTQSceneManager::AddEmptySceneNode(const CTQRect& rect, ISceneNode* parent, int id) {
    return Adopt(new CEmptySceneNode(this, parent != nullptr ? parent : m_root, id), rect);
}

ISceneNode* CTQSceneManager::AddTextSceneNode(const std::u16string& text, IGUIFont* font, const CTQRect& rect,
                                              const CTQColor& color, ISceneNode* parent, int id) {
    if (text.empty())
        return nullptr;
    return Adopt(new CTextSceneNode(this, parent != nullptr ? parent : m_root, id, text, font, color), rect);
}

ISceneNode* CTQSceneManager::AddSpriteSceneNode(ISprite* sprite, const CTQRect& rect, ISceneNode* parent,
                                                int id) {
    if (sprite == nullptr)
        return nullptr;
    return Adopt(new CSpriteSceneNode(this, parent != nullptr ? parent : m_root, id, sprite), rect);
}

ISceneNode* CTQSceneManager::AddAnimSceneNode(IAnimation* animation, const CTQRect& rect, ISceneNode* parent,
                                              int id) {
    if (animation == nullptr)
        return nullptr;
    return Adopt(new CAnimSceneNode(this, parent != nullptr ? parent : m_root, id, animation), rect);
}

ISceneNode* CTQSceneManager::AddTextureSceneNode(ITexture* texture, const CTQRect& rect,
                                                 const CTQRect& source, ISceneNode* parent, int id) {
    if (texture == nullptr)
        return nullptr;
    return Adopt(new CTextureSceneNode(this, parent != nullptr ? parent : m_root, id, texture, source), rect);
}
