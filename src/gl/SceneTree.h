#pragma once
// The canvas's scene tree: nodes with a position, a turn, pitch and roll, a scale, a visibility
// and ordered children, drawn depth first (a node, then its children in order). Direct-GL hook
// nodes run code at their place in the traversal; proxies draw another node's branch at their
// own place. The engine keeps its flat scene (GLScene.h); the canvas needs the tree.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

class TGLSceneNode;

// What a traversal hands every node: the world-to-clip matrix and the node's own to world.
struct TSceneRenderInfo {
    glm::mat4 ViewProjection{1.0f};
    glm::mat4 Model{1.0f};
    int Depth = 0;   // proxies nested in proxies stop at a depth, so a loop cannot recurse forever
};

class TGLSceneNode {
public:
    explicit TGLSceneNode(std::string name = {}) : FName(std::move(name)) {}
    virtual ~TGLSceneNode() = default;
    TGLSceneNode(const TGLSceneNode&) = delete;
    TGLSceneNode& operator=(const TGLSceneNode&) = delete;

    const std::string& Name() const { return FName; }
    TGLSceneNode* Parent() const { return FParent; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    glm::vec3 Position{0.0f};
    float TurnDeg = 0, PitchDeg = 0, RollDeg = 0;   // about y, x and z, in that order
    glm::vec3 Scale{1.0f};

    // Takes the child; it renders after the children before it.
    template <class T = TGLSceneNode, class... A>
    T& Add(A&&... args)
    {
        auto node = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *node;
        AddChild(std::move(node));
        return ref;
    }
    void AddChild(std::unique_ptr<TGLSceneNode> child);
    // Moves the child out of this node (nullptr when it is not one of them).
    std::unique_ptr<TGLSceneNode> RemoveChild(TGLSceneNode& child);
    // Moves this node under another parent, at the end of its children.
    void MoveTo(TGLSceneNode& newParent);
    int ChildCount() const { return int(FChildren.size()); }
    TGLSceneNode& Child(int i) const { return *FChildren.at(std::size_t(i)); }
    // The first node of that name in this branch (this node included), depth first; nullptr if none.
    TGLSceneNode* Find(std::string_view name);

    // The node's own transform (scale, then roll, pitch, turn, then position) and to world.
    glm::mat4 LocalMatrix() const;
    glm::mat4 AbsoluteMatrix() const;
    glm::vec3 AbsolutePosition() const { return glm::vec3(AbsoluteMatrix()[3]); }

    // Draws this node and its children unless hidden.
    void Render(const TSceneRenderInfo& info);
    // Draws them whatever this node's visibility (a hook that renders a hidden object on demand).
    void RenderForced(const TSceneRenderInfo& info);
    // Node names in traversal order, hidden branches left out (what a render would visit).
    void CollectRenderOrder(std::vector<std::string>& out) const;

protected:
    // This node's own drawing; the children follow.
    virtual void DoRender(const TSceneRenderInfo&) {}
    void RenderChildren(const TSceneRenderInfo& info);

private:
    std::string FName;
    TGLSceneNode* FParent = nullptr;
    bool FVisible = true;
    std::vector<std::unique_ptr<TGLSceneNode>> FChildren;
};

// Runs OnRender at its place in the traversal.
class TGLDirectHook : public TGLSceneNode {
public:
    explicit TGLDirectHook(std::string name, std::function<void(const TSceneRenderInfo&)> onRender = {})
        : TGLSceneNode(std::move(name)), OnRender(std::move(onRender))
    {
    }
    std::function<void(const TSceneRenderInfo&)> OnRender;

protected:
    void DoRender(const TSceneRenderInfo& info) override
    {
        if (OnRender) OnRender(info);
    }
};

// Draws its master's branch at the proxy's own place (the master's own transform replaced by the
// proxy's), whatever the master's visibility when ForceMasterVisible.
class TGLProxy : public TGLSceneNode {
public:
    static constexpr int MaxDepth = 8;
    TGLProxy(std::string name, TGLSceneNode* master) : TGLSceneNode(std::move(name)), Master(master) {}
    TGLSceneNode* Master;
    bool ForceMasterVisible = false;

protected:
    void DoRender(const TSceneRenderInfo& info) override;
};

} // namespace quillora
