/*
 * Sets up a reproducible scene for timing collision visits and takes it down again. The director,
 * view and game globals are prepared first, then the scene runs, and only then is it filled with
 * one body and one bullet per grid cell. A few fixed steps settle it before the caller gets it.
 * Director, screen size and object pool are shared by the process, so one world should be torn
 * down before other work relies on them.
 */
#include "bench/BenchWorld.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Bullet.h"
#include "game/combat/KBulletInfo.h"
#include "game/world/GameObjectPool.h"

namespace bench_support {

namespace {

using kavro::GameObject;
using kavro::GameScene;

constexpr float W = 1080.f, H = 1920.f;

// The in-game scene without a stage: the bench places everything itself.
class BenchScene : public GameScene {
public:
    static BenchScene* create() { return engine::initAndAutorelease(new BenchScene()); }

protected:
    bool playsStage() const override { return false; }
};

}  // namespace

GameScene* buildContactWorld(int n, float sideShare, std::vector<GameObject*>* bodies) {
    engine::Director* d = engine::Director::getInstance();
    d->reset();
    d->setRenderer(nullptr);
    d->getView()->setFrameSize(W, H);
    d->getView()->setDesignResolutionSize(W, H, engine::ResolutionPolicy::SHOW_ALL);
    kavro::GameUtils::SCREEN_W = W;
    kavro::GameUtils::SCREEN_H = H;
    GlobalVals::isDebug = false;
    kavro::GameUtils::init();
    GameScene* scene = BenchScene::create();
    d->runWithScene(scene);

    // Each pass of the fill loop adds a body and a bullet, so an odd n loses one: 101 gives 50
    // pairs, 100 objects.
    const int count = n / 2;
    // Finds the fewest columns that keep cells about square on the 1080x1920 screen. For n = 1000,
    // count is 500: 16 columns give 256 * 1.78 = 455, too few, and 17 give 514, so cols is 17 and
    // rows 30.
    int cols = 1;
    while (cols * cols * H / W < count) ++cols;
    // Rounds up so that a partly filled last row still gets its cells.
    const int rows = (count + cols - 1) / cols;
    const float cw = W / static_cast<float>(cols), ch = H / static_cast<float>(rows);
    const float side = sideShare * std::min(cw, ch);
    kavro::KBulletInfo spec;
    spec.speed = 1.4f * H;
    spec.damage = 1.f;
    spec.texture = "bullets/bullet";
    spec.size = 48.f;
    if (bodies) bodies->clear();
    for (int i = 0; i < count; ++i) {
        const float cx = (static_cast<float>(i % cols) + 0.5f) * cw;
        const float cy = (static_cast<float>(i / cols) + 0.5f) * ch;
        GameObject* body =
            scene->createGameObj("body_", kavro::OBJ_ANGLE_OBJECT, scene->airLayers->airLayer, kavro::AIR_LAYERS);
        body->setPosition(cx, cy);
        // Spreads the angles without a random source, so every build of the world is the same: i =
        // 10 gives 370 % 360 = 10 degrees.
        body->setRotation(static_cast<float>((i * 37) % 360));
        body->setContentSize(engine::Size(side, side));
        body->onSizeInited();
        // The rectangle is centred on the body's position, which is the cell's centre.
        body->setRect(-side * 0.5f, -side * 0.5f, side, side);
        body->team = i % 10 == 0 ? GameObject::TEAM_PLAYER : GameObject::TEAM_ENEMY;
        body->collisionKind = GameObject::COLLIDE_BODY;
        body->setTotalHp(1e6f);
        if (bodies) bodies->push_back(body);

        kavro::Bullet* bullet = scene->createBullet(spec);
        bullet->team = GameObject::TEAM_PLAYER;
        bullet->pointCollider = spec.hitTestMode;
        // Half a cell back from the centre on both axes is the corner that up to four cells share.
        bullet->initialize(spec, engine::Vec2(cx - 0.5f * cw, cy - 0.5f * ch), 0.f);
        // Parked at its corner: the frame cost measured is the visit, not the flight.
        bullet->stopMoving();
        // Counted among the live objects, so the list holds all n.
        scene->objects.push_back(bullet);
    }
    // Settle: everyone finds itself on screen, the autorelease pool drains.
    for (int i = 0; i < 3; ++i) d->mainLoop(1.f / 60.f);
    return scene;
}

void tearDownContactWorld() {
    engine::Director::getInstance()->reset();
    kavro::GameObjectPool::getInstance()->clear();
    kavro::GameUtils::clear();
}

}  // namespace bench_support
