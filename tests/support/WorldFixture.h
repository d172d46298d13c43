#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/core/Node.h"
#include "game/app/BaseGameScene.h"
#include "game/world/GameWorld.h"
#include "support/EngineFixture.h"

namespace kavro {
class GameObject;
class GameScene;
}  // namespace kavro

namespace testing_support {

// Stands in for the in-game scene: keeps the live object list, searches
// targets by the scene's rules, detaches queued objects at the start of
// each fixture frame, and records score, end checks, effects and item drops.
class TestWorld : public kavro::GameWorld {
public:
    struct EffectRequest {
        kavro::KEffectType kind;
        kavro::GameObject* source;
        engine::Vec2 position;
        float size;
        engine::Node* parent;
    };
    struct Drop {
        int32_t item;
        bool flag;
        engine::Vec2 position;
    };

    explicit TestWorld(engine::Node* layer) : layer_(layer) {}

    kavro::GameObject* findTarget(kavro::KTargetType type, kavro::PathObject* seeker, bool exclusive, float minDistance,
                                  float fromRotation, float toRotation) override;
    void clearTargetMarks() override;
    const std::vector<kavro::GameObject*>& getObjects() const override { return objects; }
    void removeObj(kavro::GameObject* obj) override;
    void onStartMoving(kavro::GameObject*) override {}
    void addScore(int points) override { score += points; }
    bool isBossFight() const override { return bossFight; }
    void checkEndGame() override { ++endChecks; }
    // Makes a plain path object in the parent (or the layer) so callers can place it.
    kavro::PathObject* createEffect(kavro::KEffectType kind, kavro::GameObject* source, const engine::Vec2& position,
                                    float rotation, float size, char frames, engine::Node* parent) override;
    engine::Node* getExplosionLayer(kavro::GameObject*) override { return layer_; }
    void dropItem(kavro::GameObject*, int32_t item, bool flag, const engine::Vec2& position) override {
        drops.push_back({item, flag, position});
    }

    // Detaches the queued objects, as the scene does at the start of its update.
    void flush();

    std::vector<kavro::GameObject*> objects;
    std::vector<kavro::GameObject*> removeQueue;
    std::vector<kavro::GameObject*> detached;
    std::vector<EffectRequest> effects;
    std::vector<Drop> drops;
    kavro::GameObject* character = nullptr;  // what enemy seekers aim at
    int score = 0;
    int endChecks = 0;
    bool bossFight = false;

private:
    engine::Node* layer_;
};

// A headless battlefield: a running scene installed as the in-game scene with a
// layer node three levels below it (scene -> stage -> layer set -> layer), the
// design screen 1080 x 1920, debug drawing off, the shader programs built and
// a TestWorld installed. Objects added to the layer move with the frames.
class WorldFixture : public EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    kavro::BaseGameScene* scene() const { return scene_; }
    engine::Node* layer() const { return layer_; }
    TestWorld& world() { return *world_; }

    template <typename T>
    T* add(T* obj) {
        layer_->addChild(obj);
        return obj;
    }
    // Adds a fighting object: in the layer and in the world's live list.
    kavro::GameObject* addObject(kavro::GameObject* obj);

    // Runs frames of the given (unscaled) frame time.
    void step(int frames, float dt = 1.f / 60.f);
    // Runs frames until done() holds; returns the frames run, or -1 if maxFrames passed first.
    int stepUntil(const std::function<bool()>& done, int maxFrames, float dt = 1.f / 60.f);
    static void setTimeScale(float s);

private:
    kavro::BaseGameScene* scene_ = nullptr;
    engine::Node* layer_ = nullptr;
    std::unique_ptr<TestWorld> world_;
    float savedW_ = 0.f, savedH_ = 0.f;
    bool savedDebug_ = false;
};

// A headless stage: a real in-game scene running on the design screen
// 1080 x 1920 with debug drawing off, the shader programs built, clean shared
// timers, score and object pool, and the application's per-frame pool step
// installed. Objects made here fight in the scene's air layer.
class GameSceneFixture : public EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The scene under test: an in-game scene that does not play a stage; override to run another.
    virtual kavro::GameScene* makeScene();

    kavro::GameScene* scene() const { return scene_; }
    engine::Node* airLayer() const;
    const std::vector<kavro::GameObject*>& live() const;

    // An object from the scene's factory, in the air layer at pos, on screen and fighting for team.
    kavro::GameObject* spawn(int32_t kind = 1, engine::Vec2 pos = {540.f, 960.f}, int32_t team = 2, float hp = 100.f);
    // Runs frames of the given (unscaled) frame time.
    void step(int frames, float dt = 1.f / 60.f);
    static void setTimeScale(float s);
    // Registers the frame lists of these sheets (e.g. "aircrafts_4.plist"), as the loading screen does before a
    // stage; a list that does not load fails the test.
    static void addSheets(std::initializer_list<const char*> sheets);

private:
    kavro::GameScene* scene_ = nullptr;
    int poolHook_ = -1;
    float savedW_ = 0.f, savedH_ = 0.f;
    bool savedDebug_ = false, savedDrawPath_ = false;
};

}  // namespace testing_support
