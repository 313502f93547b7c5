// The canvas's scene tree.

#include "gl/SceneTree.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace quillora {

// Takes ownership and must be given a node, not null. FParent is a plain pointer back to the
// owner.
void TGLSceneNode::AddChild(std::unique_ptr<TGLSceneNode> child)
{
    child->FParent = this;
    FChildren.push_back(std::move(child));
}

// Matches by address, not name, and keeps the order of the remaining children. The caller now owns
// the node; dropping the result destroys it.
std::unique_ptr<TGLSceneNode> TGLSceneNode::RemoveChild(TGLSceneNode& child)
{
    auto it = std::find_if(FChildren.begin(), FChildren.end(), [&](const auto& c) { return c.get() == &child; });
    if (it == FChildren.end()) return nullptr;
    std::unique_ptr<TGLSceneNode> out = std::move(*it);
    FChildren.erase(it);
    out->FParent = nullptr;
    return out;
}

void TGLSceneNode::MoveTo(TGLSceneNode& newParent)
{
    // A root has no parent to hand over its ownership, so it stays put. Moving to the current
    // parent changes nothing, not even the order. Position and angles are kept, so the place in
    // the world may change.
    if (FParent == nullptr || FParent == &newParent) return;
    for (const TGLSceneNode* p = &newParent; p; p = p->FParent)
        if (p == this) return;  // never under its own branch
    newParent.AddChild(FParent->RemoveChild(*this));
}

TGLSceneNode* TGLSceneNode::Find(std::string_view name)
{
    if (FName == name) return this;
    for (auto& c : FChildren)
        if (TGLSceneNode* f = c->Find(name)) return f;
    return nullptr;
}

glm::mat4 TGLSceneNode::LocalMatrix() const
{
    // Each call multiplies on the right, so the last one acts first on a point. With scale 2, turn
    // 90 and position (1, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), then (0, 0, -2), then (1,
    // 0, -2).
    glm::mat4 m = glm::translate(glm::mat4(1.0f), Position);
    m = glm::rotate(m, glm::radians(TurnDeg), glm::vec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(PitchDeg), glm::vec3(1, 0, 0));
    m = glm::rotate(m, glm::radians(RollDeg), glm::vec3(0, 0, 1));
    return glm::scale(m, Scale);
}

glm::mat4 TGLSceneNode::AbsoluteMatrix() const
{
    return FParent ? FParent->AbsoluteMatrix() * LocalMatrix() : LocalMatrix();
}

void TGLSceneNode::Render(const TSceneRenderInfo& info)
{
    if (FVisible) RenderForced(info);
}

void TGLSceneNode::RenderForced(const TSceneRenderInfo& info)
{
    // Working on a copy keeps this node's transform from reaching its siblings.
    TSceneRenderInfo mine = info;
    mine.Model = info.Model * LocalMatrix();
    DoRender(mine);
    RenderChildren(mine);
}

void TGLSceneNode::RenderChildren(const TSceneRenderInfo& info)
{
    // A hook may move a node to another parent during the traversal: walk a copy of the list.
    std::vector<TGLSceneNode*> children;
    for (auto& c : FChildren) children.push_back(c.get());
    // Children go through Render, so a hidden one stays hidden even when its parent is forced.
    for (TGLSceneNode* c : children) c->Render(info);
}

// A proxy adds only its own name, not its master's branch.
void TGLSceneNode::CollectRenderOrder(std::vector<std::string>& out) const
{
    if (!FVisible) return;
    out.push_back(FName);
    for (const auto& c : FChildren) c->CollectRenderOrder(out);
}

void TGLProxy::DoRender(const TSceneRenderInfo& info)
{
    // Depth counts proxies entered, not tree levels: a proxy inside its own master's branch draws
    // at depths 0 to 7 and stops at 8.
    if (Master == nullptr || info.Depth >= MaxDepth) return;
    if (!Master->Visible() && !ForceMasterVisible) return;
    TSceneRenderInfo at = info;
    ++at.Depth;
    // The master's own transform gives way to the proxy's.
    at.Model = info.Model * glm::inverse(Master->LocalMatrix());
    // RenderForced multiplies the master's local matrix back in, which cancels the inverse and
    // leaves the proxy's model matrix.
    Master->RenderForced(at);
}

} // namespace quillora
