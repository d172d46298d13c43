/*
 * Finds, lays out and copies nodes by walking their trees, recursively or, for a path, one step at
 * a time. A path search goes through a scroll view to its inner container, and a widget is copied
 * by its own clone. Other nodes are rebuilt by type, then given the shared properties and copies
 * of their children.
 */
#include "engine/ui/Helper.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

Node* Helper::seekWidgetByName(Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (Node* child : root->getChildren())
        if (Node* found = seekWidgetByName(child, name)) return found;
    return nullptr;
}

// Empty steps are skipped, so "a//b" and "a/b/" lead to the same node as "a/b", and an empty path
// returns the root itself.
Node* Helper::seekByPath(Node* root, const std::string& path) {
    Node* node = root;
    size_t start = 0;
    while (node && start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string step = path.substr(start, end - start);
        if (!step.empty()) {
            if (auto* scroll = dynamic_cast<ScrollView*>(node)) node = scroll->getInnerContainer();
            node = node->getChildByName(step);
        }
        start = end + 1;
    }
    return node;
}

// A parent is sized before its children are visited, because their percentages refer to its
// content size. The root itself is not resized.
void Helper::doLayout(Node* root) {
    if (!root) return;
    for (Node* child : root->getChildren()) {
        if (auto* w = dynamic_cast<Widget*>(child)) w->updateSizeAndPosition(root->getContentSize());
        doLayout(child);
    }
}

void Helper::copyNodeProperties(Node* to, const Node* from) {
    to->setAnchorPoint(from->getAnchorPoint());
    to->setContentSize(from->getContentSize());
    to->setPosition(from->getPosition());
    to->setRotation(from->getRotation());
    to->setScale(from->getScaleX(), from->getScaleY());
    to->setVisible(from->isVisible());
    to->setCascadeOpacityEnabled(from->isCascadeOpacityEnabled());
    to->setOpacity(from->getOpacity());
    to->setColor(from->getColor());
    to->setLocalZOrder(from->getLocalZOrder());
    to->setName(from->getName());
    to->setTag(from->getTag());
}

Node* Helper::cloneNode(const Node* node) {
    if (!node) return nullptr;
    // This returns before the child loop below, so a widget's children are left to clone.
    if (auto* w = dynamic_cast<const Widget*>(node)) return w->clone();
    Node* copy = nullptr;
    if (auto* s = dynamic_cast<const Sprite*>(node)) {
        Sprite* c = s->getSpriteFrame() ? Sprite::createWithSpriteFrame(s->getSpriteFrame()) : Sprite::create();
        c->setFlippedX(s->isFlippedX());
        c->setFlippedY(s->isFlippedY());
        c->setBlendFunc(s->getBlendFunc());
        c->setProgram(s->getProgram());
        copy = c;
    } else if (auto* l = dynamic_cast<const Label*>(node)) {
        Label* c = Label::create(l->getString(), l->getFontFile(), l->getFontSize(), l->getDimensions(),
                                 l->getHorizontalAlignment(), l->getVerticalAlignment());
        c->setTextColor(l->getTextColor());
        copy = c;
    } else {
        copy = Node::create();
    }
    // Runs after the picture or text is set, so that the source's content size replaces the one
    // the new sprite or label began with.
    copyNodeProperties(copy, node);
    for (Node* child : node->getChildren())
        if (Node* c = cloneNode(child)) copy->addChild(c, child->getLocalZOrder());
    return copy;
}

}  // namespace engine::ui
