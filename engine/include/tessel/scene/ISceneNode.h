#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/Export.h"
#include "tessel/core/IReferenceCounted.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/foundation/TQVector.h"

struct lua_State;
class ISceneNode;
class CTQSceneManager;

// Something run on a node each time the scene is drawn (the node holds a reference).
class TQ_API ISceneNodeAnimator : public virtual IReferenceCounted {
public:
    virtual void AnimateNode(ISceneNode* node, uint32_t ms) = 0;
};

// Which pass a node draws in: pictures first, texts over them.
enum ESceneRenderPass { ESRP_PICTURES = 0, ESRP_TEXTS = 1 };

// A node of the scene: a free quadrilateral (four corners, top-left,
// top-right, bottom-right, bottom-left when unturned) placed relative to its
// parent's bounding-box corner, with children it owns (one reference each),
// animators, visibility, depth and a rotary record. Every node is entered in
// the live-object registry as "SceneNode" while it lives, so script handles of
// it can be checked; the class shows in its type name.
class TQ_API ISceneNode : public virtual IReferenceCounted {
public:
    ISceneNode(CTQSceneManager* manager, ISceneNode* parent, int id);
    ~ISceneNode() override;

    static constexpr const char* kRegistryType = "SceneNode";
    // The node behind a script handle, or null when it names no live node.
    static ISceneNode* FromHandle(uintptr_t handle);

    // Registers what this node draws and walks on, by class.
    virtual void Render();
    virtual void RunAnimators(uint32_t ms);
    void AddAnimator(ISceneNodeAnimator* animator);
    void RemoveAnimator(ISceneNodeAnimator* animator);
    void RemoveAnimators();
    virtual void Draw() {}
    const std::u16string& GetName() const { return m_name; }
    void SetName(const std::u16string& name) { m_name = name; }
    int GetID() const { return m_id; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool AddChild(ISceneNode* child);
    bool RemoveChild(ISceneNode* child);
    void RemoveAll();
    void Remove();
    // Texture nodes keep colour and source rectangle; the others pass them to their parent.
    virtual void SetNodeColor(unsigned color);
    virtual void SetClip(const CTQRect& rect);
    // The absolute corners become the rectangle's (the relative ones stay).
    void SetRect(const CTQRect& rect);
    // The bounding box as x, y, width, height.
    CTQRect GetRect() const;
    virtual unsigned GetPixel(float x, float y);
    virtual void SetZ(float z);
    float GetZ() const { return m_z; }
    void UpdateAbsolutePosition();
    virtual void OnAnimate(float time, uint32_t now);
    // The bounding-box centre lands on (x, y).
    void SetPosition(float x, float y);
    void Move(float dx, float dy);
    // Turns the relative corners by radians about (cx, cy).
    void RotateAround(float radians, float cx, float cy);
    // Turns the node about its bounding-box centre by radians.
    void Rotate(float radians);
    // The rotary record (angle in degrees, pivot) that texture nodes draw with.
    void SetRotary(float degrees, float cx, float cy);
    bool IsPointInside(float x, float y) const;
    bool ToScriptHandler(lua_State* L);
    void UpdateBoundingBox();

    ISceneNode* GetParent() const { return m_parent; }
    const std::vector<ISceneNode*>& GetChildren() const { return m_children; }
    const CTQVector* GetRelativeCorners() const { return m_relative; }
    const CTQVector* GetAbsoluteCorners() const { return m_absolute; }
    const CTQRect& GetBoundingBox() const { return m_box; }
    CTQSceneManager* GetSceneManager() const { return m_manager; }
    // Places the node at a rectangle (x, y, w, h) of its parent's frame.
    void SetRelativeRect(float x, float y, float w, float h);

protected:
    CTQSceneManager* m_manager;
    ISceneNode* m_parent = nullptr;
    std::vector<ISceneNode*> m_children;
    std::vector<ISceneNodeAnimator*> m_animators;
    CTQVector m_relative[4];
    CTQVector m_absolute[4];
    CTQRect m_box;
    bool m_visible = true;
    float m_z = 0.5f;
    float m_rotary[3] = {0.0f, 0.0f, 0.0f};
    std::u16string m_name;
    int m_id;
};
