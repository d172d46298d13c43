/*
 * Checks the effects that EffectFactory builds from its table of kinds, and how BaseEffect plays
 * them: frame by frame, then a fade, then removal from the parent. The factory counts live effects
 * per kind in the static effectCount and refuses a kind whose count is over its limit; an effect
 * that ends gives its count back and may return to the pool. Pool, counters and current world are
 * shared by the whole process, so the fixture resets them around each test. The last tests drive a
 * JetEngine, whose flame and smoke puffs are such effects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "game/app/GameUtils.h"
#include "game/world/BaseEffect.h"
#include "game/world/EffectFactory.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/JetEngine.h"
#include "support/WorldFixture.h"
#include "unit/game/world/TestFrames.h"

namespace {

using engine::Vec2;
using kavro::BaseEffect;
using kavro::EffectFactory;
using kavro::GameObject;
using kavro::KEffectType;

// The length of one update, used both to drive the steps and to turn step counts back into
// seconds.
constexpr float DT = 1.f / 60.f;

// The test world, with effects made by the real factory into two effect layers.
class EffectWorld : public testing_support::TestWorld {
public:
    // The stage is copied, so its layers and shake pointer must be filled in before the world is
    // built.
    EffectWorld(engine::Node* layer, EffectFactory::Stage s) : TestWorld(layer), stage(s) {}
    // Notes the request before passing it on, so one that the factory refuses is recorded too.
    kavro::PathObject* createEffect(KEffectType kind, GameObject* source, const Vec2& position, float rotation,
                                    float size, char frames, engine::Node* parent) override {
        effects.push_back({kind, source, position, size, parent});
        return EffectFactory::createEffect(stage, kind, source, position, rotation, size, frames, parent);
    }
    EffectFactory::Stage stage;
};

class BaseEffectTest : public testing_support::WorldFixture {
protected:
    // The base fixture goes first because the effect layers are added to its scene. The world is
    // built last, from the finished stage.
    void SetUp() override {
        WorldFixture::SetUp();
        // Effects left in the pool by another test would be handed out here and would upset checks
        // on which object comes back.
        kavro::GameObjectPool::getInstance()->clear();
        std::fill(std::begin(BaseEffect::effectCount), std::end(BaseEffect::effectCount), 0);
        // Every frame 20 x 40, so an effect's size of 0 means 40 high.
        for (KEffectType k : {kavro::NORMAL_EXPLODE, kavro::SMALL_EXPLODE, kavro::BIG_EXPLODE, kavro::BULLET_IMPACT,
                              kavro::MISSILE_TAIL, kavro::MISSILE_SMOKE_1, kavro::MISSILE_SMOKE_2}) {
            // The frames are registered under the names and in the number the factory's own table
            // gives, so each kind finds its whole sequence without the real sheets.
            const kavro::KEffectSpec* s = EffectFactory::specOf(k);
            frames_.addSequence(s->framePrefix, s->frames, 20, 40);
        }
        airEffects_ = add(engine::Node::create());
        mapEffects_ = add(engine::Node::create());
        stage_.airEffectLayer = airEffects_;
        stage_.mapEffectLayer = mapEffects_;
        // The factory writes the scene's shake through this pointer, which lets tests set and read
        // shake_ directly.
        stage_.shakeAmount = &shake_;
        effectWorld_ = std::make_unique<EffectWorld>(layer(), stage_);
        // JetEngine is given no stage, so its effects have to come through the current world.
        kavro::GameWorld::setCurrent(effectWorld_.get());
    }
    // The fixture's own world is put back before the scene is taken down, as effectWorld_ goes
    // away with the fixture. The pool is emptied last, because taking down the scene can hand
    // effects back to it.
    void TearDown() override {
        kavro::GameWorld::setCurrent(&world());
        WorldFixture::TearDown();
        kavro::GameObjectPool::getInstance()->clear();
    }

    // Calls the factory directly, not through the world, so these effects are not recorded there.
    // Returns null when the kind has no effect or is over its limit. With frames at 0 the table's
    // count is used.
    BaseEffect* make(KEffectType kind, float size = 100.f, GameObject* source = nullptr, engine::Node* parent = nullptr,
                     char frames = 0, Vec2 at = {300.f, 400.f}, float rotation = 30.f) {
        return EffectFactory::createEffect(stage_, kind, source, at, rotation, size, frames, parent);
    }
    // Frames until the effect leaves its parent, or -1.
    // The caller holds a reference, so the effect outlives its removal even without pools.
    int framesToRemoval(BaseEffect* e, int maxFrames = 600) {
        return stepUntil([e] { return e->getParent() == nullptr; }, maxFrames, DT);
    }

    testing_support::TestFrames frames_;
    // Both layers belong to the scene; these are plain pointers for comparing parents and adding
    // effects by hand.
    engine::Node* airEffects_ = nullptr;
    engine::Node* mapEffects_ = nullptr;
    float shake_ = 0.f;
    EffectFactory::Stage stage_;
    std::unique_ptr<EffectWorld> effectWorld_;
};

// --- the factory -----------------------------------------------------------------------------

TEST_F(BaseEffectTest, EachKindIsConfiguredAsItsTableSays) {
    // added tells whether the factory gives the effect a parent, placed whether it sets position
    // and rotation. The two are separate: an impact is added but left at the origin.
    struct Case {
        KEffectType kind;
        int frames;
        float frameDelay, fadeDuration;
        bool removeWhenDone, loop, added, placed;
        bool additive;  // pure light; the explosions keep their dark smoke and debris
    };
    // The explosions play thirty frames a second, so 26 frames last about 0.87 s and 48 last 1.6
    // s.
    const float e = 1.f / 30.f;
    // clang-format off
    const Case cases[] = {
        {kavro::NORMAL_EXPLODE, 26, e, 0.3f, true, false, true, true, false},
        {kavro::SMALL_EXPLODE, 26, e, 0.3f, true, false, true, true, false},
        {kavro::BIG_EXPLODE, 48, e, 0.3f, true, false, true, true, false},
        {kavro::BULLET_IMPACT, 5, 0.04f, 0.3f, true, false, true, false, true},  // the caller places it
        {kavro::MISSILE_TAIL, 8, 0.04f, 0.3f, false, true, false, false, true},  // the caller adds it
        {kavro::MISSILE_SMOKE_1, 8, 0.04f, 0.7f, true, false, true, true, false},
        {kavro::MISSILE_SMOKE_2, 8, 0.04f, 0.7f, true, false, true, true, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        BaseEffect* fx = make(c.kind);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->effectKind, c.kind);
        EXPECT_EQ(fx->frameCount, c.frames);
        EXPECT_FLOAT_EQ(fx->frameDelay, c.frameDelay);
        EXPECT_FLOAT_EQ(fx->fadeDuration, c.fadeDuration);
        EXPECT_EQ(fx->removeWhenDone, c.removeWhenDone);
        EXPECT_EQ(fx->loop, c.loop);
        EXPECT_EQ(fx->getParent(), c.added ? airEffects_ : nullptr);
        // make asks for (300, 400) and 30 degrees every time, so an effect still at zero shows
        // that the factory left the placing to its caller.
        EXPECT_EQ(fx->getPosition(), c.placed ? Vec2(300.f, 400.f) : Vec2());
        EXPECT_FLOAT_EQ(fx->getRotation(), c.placed ? 30.f : 0.f);
        EXPECT_EQ(fx->getEffectSprite()->getSpriteFrame(),
                  engine::SpriteFrameCache::getInstance().getSpriteFrameByName(
                      std::string(EffectFactory::specOf(c.kind)->framePrefix) + "0.png"));
        // Each kind is made once and has its own counter, so making the others must not change it.
        EXPECT_EQ(BaseEffect::effectCount[c.kind], 1);
        EXPECT_EQ(fx->getEffectSprite()->getBlendFunc(), c.additive ? engine::kBlendAdditive : engine::kBlendAlpha);
        if (!c.added) airEffects_->addChild(fx);  // let the frame's drain keep it
    }
    // A frame count given by the caller wins.
    EXPECT_EQ(make(kavro::MISSILE_SMOKE_1, 30.f, nullptr, nullptr, 4)->frameCount, 4);
}

TEST_F(BaseEffectTest, EffectHeightDependsOnKindAndSize) {
    struct Case {
        KEffectType kind;
        float size, height;
    };
    // clang-format off
    const Case cases[] = {
        {kavro::NORMAL_EXPLODE, 200.f, 450.f},  // 2.5 x 200 capped
        {kavro::NORMAL_EXPLODE, 100.f, 250.f},
        {kavro::BIG_EXPLODE, 100.f, 900.f},     // the floor
        {kavro::BIG_EXPLODE, 500.f, 1100.f},
        {kavro::SMALL_EXPLODE, 128.f, 128.f},
        {kavro::BULLET_IMPACT, 30.f, 30.f},
        {kavro::MISSILE_SMOKE_2, 0.f, 40.f},    // 0 keeps the frame's own height
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " size " << c.size);
        BaseEffect* fx = make(c.kind, c.size);
        ASSERT_NE(fx, nullptr);
        EXPECT_FLOAT_EQ(fx->getContentSize().height, c.height);
        // The frames are half as wide as high, and the effect keeps that shape. The sprite's scale
        // is the height over the frame's 40, so 450 gives 11.25.
        EXPECT_FLOAT_EQ(fx->getContentSize().width, c.height * 0.5f);
        EXPECT_FLOAT_EQ(fx->getEffectSprite()->getScale(), c.height / 40.f);
    }
}

TEST_F(BaseEffectTest, KindsWithoutEffectsMakeNothingAndTakeNothingFromThePool) {
    kavro::GameObjectPool* pool = kavro::GameObjectPool::getInstance();
    make(kavro::SMALL_EXPLODE)->destroy();  // one free effect waiting in the pool (when pools reuse)
    const size_t waiting = pool->freeEffects.size();
    // Numbers with no entry in the table, one of them between valid kinds and one negative. They
    // must be turned away before they are used as an index into the counters.
    for (int k : {0, 4, 9, 10, -1}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(make(static_cast<KEffectType>(k)), nullptr);
        EXPECT_EQ(EffectFactory::specOf(static_cast<KEffectType>(k)), nullptr);
    }
    // A refusal has to come before an effect is taken from the pool, or the waiting one would be
    // lost.
    EXPECT_EQ(pool->freeEffects.size(), waiting);
    // Every counter is at zero: the refused kinds added nothing, and the destroyed explosion gave
    // its count back.
    EXPECT_EQ(std::count(std::begin(BaseEffect::effectCount), std::end(BaseEffect::effectCount), 0),
              BaseEffect::KIND_COUNT);
}

TEST_F(BaseEffectTest, KindIsRefusedOnceItsLiveCountExceedsItsLimit) {
    struct Case {
        KEffectType kind;
        int limit;
    };
    const Case cases[] = {{kavro::NORMAL_EXPLODE, 100},  {kavro::SMALL_EXPLODE, 150}, {kavro::BIG_EXPLODE, 100},
                          {kavro::BULLET_IMPACT, 100},   {kavro::MISSILE_TAIL, 100},  {kavro::MISSILE_SMOKE_1, 1000},
                          {kavro::MISSILE_SMOKE_2, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(EffectFactory::specOf(c.kind)->limit, c.limit);
        // The counter is set straight to the limit, which spares making up to a thousand effects.
        BaseEffect::effectCount[c.kind] = c.limit;
        BaseEffect* ok = make(c.kind);
        ASSERT_NE(ok, nullptr);
        if (!ok->getParent()) airEffects_->addChild(ok);
        // A count equal to the limit still passes, so one more than the limit can live. With a
        // limit of 100, the effect made at 100 is allowed and the next, at 101, is refused.
        EXPECT_EQ(BaseEffect::effectCount[c.kind], c.limit + 1);
        EXPECT_EQ(make(c.kind), nullptr);
        // A refused request must leave the counter alone, or the kind would stay blocked after its
        // effects had ended.
        EXPECT_EQ(BaseEffect::effectCount[c.kind], c.limit + 1);
    }
}

TEST_F(BaseEffectTest, SmallExplosionsCapAtOneHundredFiftyOneLiveAndRecoverWhenOneEnds) {
    std::vector<BaseEffect*> live;
    // The limit is 150 and only a count above it refuses, so the counts 0 to 150 seen by these
    // calls all pass.
    for (int i = 0; i < 151; ++i) live.push_back(make(kavro::SMALL_EXPLODE, 50.f));
    ASSERT_EQ(std::count(live.begin(), live.end(), nullptr), 0);
    EXPECT_EQ(make(kavro::SMALL_EXPLODE, 50.f), nullptr);  // the 152nd
    // Holds the effect through destroy, which may free it when objects are not reused, so its
    // address can still be compared below.
    engine::RefPtr<BaseEffect> finished(live.front());
    finished->destroy();  // one finishes
    // The count drops within destroy, without waiting for a step, and 150 is no longer over the
    // limit.
    EXPECT_EQ(BaseEffect::effectCount[kavro::SMALL_EXPLODE], 150);
    BaseEffect* again = make(kavro::SMALL_EXPLODE, 50.f);
    ASSERT_NE(again, nullptr);
    if (kavro::GameObjectPool::reuseEnabled()) {
        EXPECT_EQ(again, finished.get());  // the pool hands it out again
    }
}

TEST_F(BaseEffectTest, SourceChoosesTheLayerSlotScaleAndShake) {
    engine::Node* slot = add(engine::Node::create());
    // The scale of the source's parent carries over to the effect: 100 x 0.58 = 58. The effect
    // itself goes into the unscaled air layer.
    slot->setScale(0.58f);
    GameObject* heli = GameObject::create();
    slot->addChild(heli);
    heli->shakeAmount = 12.f;
    BaseEffect* fx = make(kavro::SMALL_EXPLODE, 100.f, heli);
    EXPECT_FLOAT_EQ(fx->getContentSize().height, 58.f);
    EXPECT_EQ(fx->getParent(), airEffects_);
    EXPECT_FLOAT_EQ(shake_, 0.f);  // only big explosions shake

    GameObject* ground = GameObject::create();
    add(ground);
    // The source's layer alone decides between the two effect layers when no parent is given.
    ground->layer = kavro::MAP_LAYERS;
    EXPECT_EQ(make(kavro::NORMAL_EXPLODE, 100.f, ground)->getParent(), mapEffects_);
    EXPECT_EQ(make(kavro::NORMAL_EXPLODE, 100.f, ground, slot)->getParent(), slot);  // a given parent wins

    struct Case {
        float scene, source, after;
    };
    // The scene keeps the stronger shake. A source of 12 raises 0 to 12 but leaves 20 as it is,
    // and a source of 3 replaces -5.
    const Case cases[] = {{0.f, 12.f, 12.f}, {20.f, 12.f, 20.f}, {-5.f, 3.f, 3.f}};
    for (const Case& c : cases) {
        shake_ = c.scene;
        ground->shakeAmount = c.source;
        make(kavro::BIG_EXPLODE, 100.f, ground);
        EXPECT_FLOAT_EQ(shake_, c.after);
    }
    shake_ = 0.f;
    make(kavro::BIG_EXPLODE, 100.f);  // no source: no shake
    EXPECT_FLOAT_EQ(shake_, 0.f);
}

// --- playing ---------------------------------------------------------------------------------

TEST_F(BaseEffectTest, SequencePlaysThenFadesAndIsRemoved) {
    struct Case {
        KEffectType kind;
        float lastFrameAt, lifetime;  // seconds
    };
    // clang-format off
    const Case cases[] = {
        {kavro::NORMAL_EXPLODE, 26.f / 30.f, 26.f / 30.f + 0.3f},  // about 0.87 s, then 0.3 s of fade
        {kavro::BIG_EXPLODE, 48.f / 30.f, 48.f / 30.f + 0.3f},
        {kavro::BULLET_IMPACT, 5.f * 0.04f, 0.2f + 0.3f},
        {kavro::MISSILE_SMOKE_1, 8.f * 0.04f, 0.32f + 0.7f},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The reference keeps the effect readable after its removal, when it might otherwise be
        // freed.
        engine::RefPtr<BaseEffect> fx(make(c.kind));
        if (!fx->getParent()) airEffects_->addChild(fx.get());
        // currentFrame reaches frameCount only once the last frame is on screen, which is also
        // when the fade begins.
        int shownAll = stepUntil([fx] { return fx->currentFrame >= fx->frameCount; }, 600, DT);
        // At most one frame per update, each after more than frameDelay has gathered: up to three updates late.
        EXPECT_GE(shownAll * DT, c.lastFrameAt - 1e-4f);
        EXPECT_LE(shownAll * DT, c.lastFrameAt + 3.f * DT);
        // The fade starts in the update that shows the last frame.
        const float fade = c.lifetime - c.lastFrameAt;
        // Whole steps to about the middle of the fade, roughly nine for 0.3 s and twenty-one for
        // 0.7 s.
        const int half = static_cast<int>(fade * 0.5f / DT);
        step(half);
        // One step is added because the fade had already begun in the update that ended the wait
        // above. With nine steps of a 0.3 s fade, ten sixtieths have passed and the opacity is
        // about 113.
        EXPECT_NEAR(fx->getEffectSprite()->getOpacity(), 255.f * (1.f - static_cast<float>(half + 1) * DT / fade),
                    1.5f);
        int rest = framesToRemoval(fx.get());
        ASSERT_GT(rest, 0);
        // The three waits together make up the whole life, and the late frames of the sequence
        // account for most of the four steps allowed.
        EXPECT_NEAR(static_cast<float>(shownAll + half + rest) * DT, c.lifetime, 4.f * DT);
        EXPECT_EQ(BaseEffect::effectCount[c.kind], 0);
    }
}

TEST_F(BaseEffectTest, ALongFrameStillAdvancesOnlyOneFrame) {
    BaseEffect* fx = make(kavro::NORMAL_EXPLODE);
    // A single update of one second, enough for thirty frames at this kind's delay. A stall must
    // not make the explosion skip ahead.
    step(1, 1.f);
    step(1, 1.f);
    EXPECT_EQ(fx->currentFrame, 1);
    step(1, 1.f);
    EXPECT_EQ(fx->currentFrame, 2);
    // currentFrame runs one ahead of the picture: at 2, the frame numbered 1 is showing.
    EXPECT_EQ(fx->getEffectSprite()->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance().getSpriteFrameByName("effects/explode_0/normal_explode_1.png"));
}

// An effect keeps the frames it has shown, but they stay the frame cache's: one replaced there (a sheet loaded
// again) is the one shown the next time round.
TEST_F(BaseEffectTest, AFrameReplacedInTheCacheIsShownTheNextTimeRound) {
    engine::RefPtr<BaseEffect> fx(make(kavro::NORMAL_EXPLODE));
    // An explosion normally plays once; looping lets the same effect come to its frames a second
    // time.
    fx->loop = true;
    ASSERT_GT(fx->frameCount, 3);
    // Waits for the end of the first round and then for the start of the second, so frame 3 has
    // been shown once and the effect already holds it when it is replaced.
    ASSERT_GT(stepUntil([fx] { return fx->currentFrame == fx->frameCount - 1; }, 600, DT), 0);
    ASSERT_GT(stepUntil([fx] { return fx->currentFrame == 1; }, 600, DT), 0) << "round again";
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    const std::string name = fx->framePrefix + "3" + fx->frameSuffix;
    // Held so that the old frame stays alive after the cache lets go of it.
    engine::RefPtr<engine::SpriteFrame> old(cache.getSpriteFrameByName(name));
    ASSERT_NE(old.get(), nullptr);
    // It has the same texture and rectangle as the old frame, so only the pointer tells which of
    // the two is shown.
    engine::SpriteFrame* fresh = engine::SpriteFrame::create(old->getTexture(), old->getRect());
    cache.addSpriteFrame(fresh, name);
    // At 4 the sprite shows frame 3, the one just replaced.
    ASSERT_GT(stepUntil([fx] { return fx->currentFrame == 4; }, 600, DT), 0);
    EXPECT_EQ(fx->getEffectSprite()->getSpriteFrame(), fresh);
    fx->destroy();
}

TEST_F(BaseEffectTest, FlameLoopsUntilItsOwnerGoes) {
    engine::Node* owner = add(engine::Node::create());
    BaseEffect* flame = make(kavro::MISSILE_TAIL, 40.f);
    owner->addChild(flame);
    int most = 0;
    // Five seconds, many rounds of eight frames at 0.04 s each.
    for (int i = 0; i < 300; ++i) {
        step(1);
        most = std::max(most, flame->currentFrame);
        // A looping effect has to wrap before currentFrame reaches frameCount, since that value is
        // what starts the fade in a one-shot effect.
        ASSERT_LT(flame->currentFrame, flame->frameCount);
    }
    // The highest value seen is the last index, which shows that the loop runs through the whole
    // sequence and does not turn back early.
    EXPECT_EQ(most, flame->frameCount - 1);
    EXPECT_EQ(flame->getParent(), owner);
    EXPECT_EQ(flame->getEffectSprite()->getOpacity(), 255);
    EXPECT_EQ(BaseEffect::effectCount[kavro::MISSILE_TAIL], 1);

    // Removing the owner takes the flame out of the scene with it: back to the pool, or freed.
    const bool pooled = flame->poolManaged;
    // A reference is taken only for a pooled flame. Without a pool it would keep the flame alive,
    // and the count below could not drop.
    engine::RefPtr<BaseEffect> watch(pooled ? flame : nullptr);
    owner->removeFromParentAndCleanup(true);
    if (pooled) {
        EXPECT_TRUE(watch->isInPool);
    }
    EXPECT_EQ(BaseEffect::effectCount[kavro::MISSILE_TAIL], 0);
}

TEST_F(BaseEffectTest, PooledEffectComesBackWithItsDefaults) {
    if (!kavro::GameObjectPool::reuseEnabled()) GTEST_SKIP() << "built without object reuse";
    BaseEffect* fx = make(kavro::MISSILE_SMOKE_2, 30.f);
    // Lets the smoke play out and fade, so it reaches the pool the ordinary way with its frame,
    // opacity and fade time all changed.
    ASSERT_GT(framesToRemoval(fx), 0);
    EXPECT_TRUE(fx->isInPool);
    EXPECT_EQ(fx->effectKind, kavro::NO_EFFECT);
    EXPECT_EQ(fx->currentFrame, 0);
    // The smoke's fade of 0.7 s is gone. The impact's is 0.3 s as well, so the default is checked
    // here, before the effect is used again.
    EXPECT_FLOAT_EQ(fx->fadeDuration, 0.3f);
    EXPECT_EQ(fx->getEffectSprite()->getOpacity(), 255);

    BaseEffect* next = make(kavro::BULLET_IMPACT, 20.f);
    // The pool was empty at the start of the test, so the one effect in it is the one handed out.
    EXPECT_EQ(next, fx);
    EXPECT_FALSE(next->isInPool);
    EXPECT_EQ(next->effectKind, kavro::BULLET_IMPACT);
    EXPECT_FLOAT_EQ(next->fadeDuration, 0.3f);
    EXPECT_EQ(BaseEffect::effectCount[kavro::BULLET_IMPACT], 1);
    // The count moves with the kind: the smoke's was given back on removal and the impact's is
    // taken on reuse.
    EXPECT_EQ(BaseEffect::effectCount[kavro::MISSILE_SMOKE_2], 0);
    EXPECT_EQ(next->getEffectSprite()->getBlendFunc(), engine::kBlendAdditive);
    // Given back, it forgets the impact's blending.
    ASSERT_GT(framesToRemoval(next), 0);
    EXPECT_EQ(next->getEffectSprite()->getBlendFunc(), engine::kBlendAlpha);
}

TEST_F(BaseEffectTest, DestroyWithoutAParentDoesNothing) {
    BaseEffect* fx = make(kavro::MISSILE_TAIL);
    // The factory leaves this kind without a parent, and destroy works by leaving the parent. With
    // nothing to leave, the effect is neither pooled nor uncounted.
    fx->destroy();
    EXPECT_EQ(fx->getParent(), nullptr);
    EXPECT_FALSE(fx->isInPool);
    EXPECT_EQ(BaseEffect::effectCount[kavro::MISSILE_TAIL], 1);
    // Gives the flame a parent that keeps it, so it goes away with the scene.
    airEffects_->addChild(fx);
}

// --- the jet engine --------------------------------------------------------------------------

TEST_F(BaseEffectTest, JetEngineHangsItsFlameBelowAndLeavesGrowingPuffs) {
    kavro::JetEngine* jet = kavro::JetEngine::create();
    add(jet);
    jet->setPosition(500.f, 800.f);
    jet->setContentSize(engine::Size(20.f, 60.f));
    // The default is also where the puffs stop growing further down.
    EXPECT_FLOAT_EQ(jet->smokeSize, 50.f);
    jet->initEffect(40.f);
    BaseEffect* flame = jet->getFlame();
    ASSERT_NE(flame, nullptr);
    EXPECT_EQ(flame->effectKind, kavro::MISSILE_TAIL);
    EXPECT_EQ(flame->getParent(), jet);
    // A negative order draws the flame behind the engine it hangs from.
    EXPECT_EQ(flame->getLocalZOrder(), -1);
    EXPECT_EQ(flame->getPosition(), Vec2(1.f, -20.f));
    EXPECT_FLOAT_EQ(flame->getRotation(), 180.f);

    // Starts below the limit to make the growth visible: each puff is 5 larger than the last until
    // 50, which then repeats.
    jet->smokeSize = 30.f;
    const float sizes[] = {30.f, 35.f, 40.f, 45.f, 50.f, 50.f};
    for (float expected : sizes) {
        size_t before = airEffects_->getChildrenCount();
        // 0.03125 is 1/32 and exact in binary, so two of these make exactly 1/16 s with no
        // rounding to shift the puff by an update. Only the engine is updated, so earlier puffs do
        // not age and the layer's count only grows.
        jet->update(0.03125f);
        EXPECT_EQ(airEffects_->getChildrenCount(), before);  // half an interval: nothing yet
        jet->update(0.03125f);
        ASSERT_EQ(airEffects_->getChildrenCount(), before + 1);
        // The newest child is the last in the list, so this is the puff just made.
        auto* puff = static_cast<BaseEffect*>(airEffects_->getChildren().back());
        EXPECT_EQ(puff->effectKind, kavro::MISSILE_SMOKE_1);
        // The engine asks for shorter puffs than the table gives: 4 frames in place of 8, and a
        // fade of 0.1 s in place of 0.7 s.
        EXPECT_EQ(puff->frameCount, 4);
        EXPECT_FLOAT_EQ(puff->fadeDuration, 0.1f);
        EXPECT_FLOAT_EQ(puff->getContentSize().height, expected);
        // Below the engine: half its height and 0.7 of the flame's under its origin.
        EXPECT_EQ(puff->getPosition(), Vec2(500.f, 800.f - 30.f - 28.f));
    }
}

TEST_F(BaseEffectTest, JetEngineWithoutAFlameMakesNoSmoke) {
    // initEffect is not called, so the engine has no flame to place its smoke under.
    kavro::JetEngine* jet = kavro::JetEngine::create();
    add(jet);
    size_t before = airEffects_->getChildrenCount();
    // A full second would be time enough for many puffs, so an unchanged count is not a matter of
    // waiting too briefly.
    jet->update(1.f);
    EXPECT_EQ(airEffects_->getChildrenCount(), before);
}

}  // namespace
