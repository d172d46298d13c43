/*
 * Pins down who keeps a reference-counted node alive. An object starts with one reference, which
 * create() hands to the autorelease pool, and retain(), a parent's child list or a RefPtr must add
 * another for it to outlive the next clear(). Tracked objects bump a counter owned by the test
 * when they are destroyed, so the counter has to outlive them.
 */
#include <gtest/gtest.h>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Node.h"
#include "support/EngineFixture.h"

namespace {

class Tracked : public engine::Node {
public:
    // The caller gets a borrowed pointer: it stays good until the pool is cleared, unless a
    // reference is taken before that.
    static Tracked* create(int* deaths) {
        auto* t = new Tracked(deaths);
        t->autorelease();
        return t;
    }
    ~Tracked() override { ++*deaths_; }

private:
    explicit Tracked(int* deaths) : deaths_(deaths) {}
    int* deaths_;
};

using RefCounting = testing_support::EngineFixture;

TEST_F(RefCounting, AutoreleasedObjectDiesAtPoolDrainUnlessRetained) {
    int deaths = 0;
    Tracked* loose = Tracked::create(&deaths);
    Tracked* kept = Tracked::create(&deaths);
    // Takes the count from 1 to 2; the drain brings it back to 1 and the release() further down to
    // 0.
    kept->retain();
    EXPECT_EQ(loose->getReferenceCount(), 1u);
    EXPECT_TRUE(engine::AutoreleasePool::getInstance().contains(loose));

    engine::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST_F(RefCounting, ParentOwnsChildrenUntilRemoved) {
    int deaths = 0;
    engine::Node* parent = engine::Node::create();
    // Without this reference the drain would destroy the parent, and the child along with it.
    parent->retain();
    Tracked* child = Tracked::create(&deaths);
    parent->addChild(child);
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(child->getParent(), parent);

    // The parent's reference was the last one, so child dangles from here on.
    parent->removeChild(child);
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(parent->getChildren().empty());

    Tracked* second = Tracked::create(&deaths);
    parent->addChild(second);
    engine::AutoreleasePool::getInstance().clear();
    parent->release();  // destroying the parent releases its children
    EXPECT_EQ(deaths, 2);
}

TEST_F(RefCounting, RefPtrHoldsAndReleasesOneReference) {
    int deaths = 0;
    {
        engine::RefPtr<Tracked> p(Tracked::create(&deaths));
        engine::AutoreleasePool::getInstance().clear();
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(p->getReferenceCount(), 1u);
        engine::RefPtr<Tracked> copy = p;
        EXPECT_EQ(p->getReferenceCount(), 2u);
        // A move hands the reference over instead of adding one, so the count stays at 2 and the
        // source ends up empty.
        engine::RefPtr<Tracked> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(p->getReferenceCount(), 2u);
    }
    EXPECT_EQ(deaths, 1);
}

TEST_F(RefCounting, DrainFreesAWholeTreeInOnePass) {
    int deaths = 0;
    // The parent dies first in the drain and drops its reference; the child dies on its own entry.
    engine::Node* outer = engine::Node::create();
    Tracked* inner = Tracked::create(&deaths);
    outer->addChild(inner);
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(engine::AutoreleasePool::getInstance().size(), 0u);
}

TEST_F(RefCounting, AddingAChildTwiceOrToItselfIsAProgrammingError) {
    engine::Node* a = engine::Node::create();
    engine::Node* b = engine::Node::create();
    a->addChild(b);
    EXPECT_THROW(a->addChild(b), std::logic_error);
    EXPECT_THROW(a->addChild(a), std::logic_error);
    // std::invalid_argument derives from std::logic_error, so this check is narrower than the two
    // above: a plain logic_error would fail it.
    EXPECT_THROW(a->addChild(nullptr), std::invalid_argument);
}

}  // namespace
