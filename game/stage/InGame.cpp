/*
 * Runs one stage from set-up to its result popup. prepareView does the loading work (popup wiring,
 * task list, textures, pools) and startView begins the run, in that order, because startView uses
 * up the random draws that the warm-up counted. Widgets are looked up by name under the stage
 * scene's view, and most steps are skipped quietly when a widget is absent. A won stage writes its
 * result to the GameModel singleton, then a chain of tweens and timers drops the popup, bursts the
 * stars and counts up the score. Delayed callbacks that touch the stage go through guarded() or,
 * for the score counter, are cancelled in the destructor.
 */
#include "game/stage/InGame.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTimerManager.h"
#include "game/app/KTween.h"
#include "game/combat/Character.h"
#include "game/combat/GameComponent.h"
#include "game/items/GameItem.h"
#include "game/map/MapManager.h"
#include "game/model/GameModel.h"
#include "game/model/KStringUtils.h"
#include "game/services/AndroidHelper.h"
#include "game/services/SoundManager.h"
#include "game/stage/InGameObjectType.h"
#include "game/stage/InGameTask.h"
#include "game/stage/ItemCatalogue.h"
#include "game/stage/KGameItemType.h"
#include "game/stage/ObjectCatalogue.h"
#include "game/ui/GameInfoCon.h"
#include "game/ui/RankScene.h"
#include "game/ui/StageScene.h"
#include "game/world/GameLayers.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"

namespace kavro {

namespace {

constexpr const char* TUTORIAL_KEYS[] = {"tuto_1", "tuto_2", "tuto_3", "tuto_4"};
// Hidden in prepareView until showInGameMessage brings one up. The first four repeat
// TUTORIAL_KEYS, which show only while firstPlayHints is on.
constexpr const char* MESSAGE_KEYS[] = {"tuto_1", "tuto_2", "tuto_3", "tuto_4", "msg_1", "msg_2", "msg_3", "msg_4"};
// Indexed by currentStage, counted from 0. With the first entry, a final score of 2000 earns three
// stars, 1800 (90 percent) earns two and anything lower earns one.
constexpr int THREE_STAR_SCORES[] = {2000, 2194, 2335, 2553, 2990, 2356, 6281, 5918, 6933, 8301, 11655, 26895};

constexpr float FADE_SECONDS = 0.3f;
constexpr float SLOW_MOTION = 0.2f;
constexpr float SCENE_FADE = 0.3f;
constexpr float LOSE_POPUP_HEIGHT = 400.f;
constexpr uint8_t DIMMED_OPACITY = 150;
constexpr int SPARK_COUNT = 100;
constexpr const char* STAR_FRAME = "ui/icons/rate_icon.png";

// Stands for the frames prefix + i + ".png" with i from 0 to count - 1, so a count of 30 ends at
// frame_29.png.
struct AircraftFrames {
    const char* prefix;
    int count;
};
constexpr AircraftFrames WARM_AIRCRAFT[] = {
    {"aircrafts/A10/frame_", 30},         {"aircrafts/A130/frame_", 1},        {"aircrafts/B2/frame_", 23},
    {"aircrafts/F16/frame_", 30},         {"aircrafts/F16_orange/frame_", 30}, {"aircrafts/F35/frame_", 59},
    {"aircrafts/Mig29/frame_", 59},       {"aircrafts/heli_1/frame_", 59},     {"aircrafts/heli_2/frame_", 59},
    {"aircrafts/mirage_2000/frame_", 59}, {"aircrafts/su37/frame_", 1},
};
constexpr const char* WARM_EFFECT_FRAMES[] = {
    "items/item_bullet_2.png", "effects/explode_0/normal_explode_0.png", "effects/bullet_impact_2/bullet_impact_0.png",
    "effects/explode_1/big_explode_0.png", "effects/explode_small/frame_0.png"};
constexpr int WARM_BULLETS = 200;
constexpr int WARM_EFFECTS = 100;
// Far more than the warm-up's destroy animations draw (one each at most).
constexpr int MAX_WARM_DRAWS = 1 << 16;

// Hundredths of a second as seconds with two decimals: 500 -> "5.00", 7 -> "0.07".
std::string hundredthsText(int hundredths) {
    char buf[32];
    // abs keeps a second minus sign out of the decimals: -150 gives "-1.50".
    std::snprintf(buf, sizeof buf, "%d.%02d", hundredths / 100, std::abs(hundredths % 100));
    return buf;
}

void setText(engine::Node* node, const std::string& text) {
    // A null node or one of another type fails the cast and is ignored, so callers can pass a
    // lookup result unchecked.
    if (auto* t = dynamic_cast<engine::ui::Text*>(node)) t->setString(text);
}

engine::Node* child(engine::Node* parent, const std::string& name) {
    // Null in gives null out, which lets lookups be nested without a check at each level.
    return parent ? engine::ui::Helper::seekWidgetByName(parent, name) : nullptr;
}

void onClick(engine::Node* parent, const std::string& name, const std::function<void()>& action) {
    if (auto* w = dynamic_cast<engine::ui::Widget*>(child(parent, name)))
        w->addClickEventListener([action](engine::Ref*) { action(); });
}

void showNode(engine::Node* node, bool on) {
    if (node) node->setVisible(on);
}

// Drops the node's own tweens first: the tween engine keeps plain pointers.
void removeNode(engine::Node* node) {
    KTween::getInstance()->removeTween(node);
    node->removeFromParent();
}

void dropInFromAbove(engine::Node* popup, float duration, KTweenCallback onArrive) {
    // Half the scaled height is added to the screen height as the start: a popup 400 high at scale
    // 1 starts 200 above SCREEN_H and ends at mid-screen. The popup must have its final size
    // before this call.
    const float half = popup->getContentSize().height * popup->getScaleY() * 0.5f;
    KTween::getInstance()->to(popup, duration, POS_Y, GameUtils::SCREEN_H + half, GameUtils::SCREEN_H * 0.5f,
                              EASE_OUT_CUBIC, std::move(onArrive));
}

// A tween completion that needs no node.
KTweenCallback atEnd(std::function<void()> f) {
    return [f = std::move(f)](engine::Node*) { f(); };
}

engine::Scene* withFade(engine::Scene* next) {
    return engine::TransitionFade::create(SCENE_FADE, next);
}

}  // namespace

InGame* InGame::create() {
    auto* node = new InGame();
    // A failed init deletes the node here and gives the caller null, so a half-built stage never
    // gets out.
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool InGame::init() {
    if (!engine::Node::init()) return false;
    InGameTasks::initTaskMap();
    KGameItemTypes::initItemMap();
    InGameObjectTypes::initObjectMap();
    for (const char* key : TUTORIAL_KEYS) tutorialKeys[key] = true;
    messageKeys.assign(std::begin(MESSAGE_KEYS), std::end(MESSAGE_KEYS));
    // loadTaskList and startHelpOffer use this copy, while the score and button code reads
    // currentStage itself, which the next button can raise.
    stageIndex = GameModel::getInstance()->currentStage;
    mapLayers = GameLayers::create();
    addChild(mapLayers);
    airLayers = GameLayers::create();
    addChild(airLayers);
    airLayers->initHeliSlots();
    return true;
}

InGame::~InGame() {
    // Pending star, count-up and button callbacks find the stage run gone and do nothing. The shared timers
    // are not cleared here: the leaving scene's preOnExit already dropped ours, and by now the next scene
    // may have started timeouts of its own.
    *alive_ = false;
    // The counter's completion callback holds a plain this and is not wrapped by guarded(), so its
    // tween must go before the stage does.
    if (scoreCounter) KTween::getInstance()->removeTween(scoreCounter);
}

std::function<void()> InGame::guarded(std::function<void()> f) const {
    // The lambda keeps its own copy of alive_, so the flag can still be read after the stage is
    // gone. It is tested when the callback runs, not when it is wrapped.
    return [alive = alive_, f = std::move(f)] {
        if (*alive) f();
    };
}

int InGame::threeStarScore(int index) {
    // An index outside the table gives 0, and showWinPopup compares with that like any other
    // threshold, so a final score of 0 or more then takes three stars.
    if (index < 0 || index >= static_cast<int>(std::size(THREE_STAR_SCORES))) return 0;
    return THREE_STAR_SCORES[index];
}

GameScene* InGame::stageScene() const {
    // The parent comes first: during a fade the running scene may not be the one this stage
    // belongs to. A missing parent fails the cast and falls through to the running scene.
    if (auto* s = dynamic_cast<GameScene*>(getParent())) return s;
    return GameScene::running();
}

engine::Node* InGame::uiNode(const std::string& name) const {
    GameScene* scene = stageScene();
    return scene ? child(scene->view, name) : nullptr;
}

float InGame::bossTime() const {
    // A clock set from outside overrides the HUD. Without it the HUD's elapsed seconds count, or 0
    // when there is no scene or no HUD.
    if (hudClock) return hudClock();
    GameScene* scene = stageScene();
    return scene && scene->infoCon ? scene->infoCon->getElapsed() : 0.f;
}

// --- set-up ------------------------------------------------------------------------------

void InGame::prepareView() {
    wireResultPopup();
    if (auto* pauseBtn = dynamic_cast<engine::ui::Widget*>(child(uiNode("contextBtns"), "pauseBtn"))) {
        std::function<void()> pause = guarded([this] {
            if (GameScene* scene = stageScene()) scene->setPause(true);
            showPausePopup();
        });
        pauseBtn->addClickEventListener([pause](engine::Ref*) { pause(); });
    }
    wirePausePopup();
    // Stages count from 0 inside and from 1 on screen.
    setText(child(uiNode("debugCon"), "stageTf"), std::to_string(GameModel::getInstance()->currentStage + 1));
    for (const std::string& key : messageKeys) showNode(uiNode(key), false);
    engine::Node* offer = uiNode("msg_1");
    // Needs no guard, as it touches only the offer and the model. Turning firstPlayHints on lets
    // the tutorial messages through showInGameMessage.
    onClick(offer, "yesBtn", [offer] {
        offer->setVisible(false);
        GameModel::getInstance()->firstPlayHints = true;
    });
    // startHelpOffer counts down from this text by reading it back, so it has to be a number.
    setText(child(offer, "countTf"), "3");
    // Has to come before prerendering, which looks in the first task for the map tiles to warm.
    loadTaskList();
    prerendering();
    warmResultPopup();
}

void InGame::initView() {
    prepareView();
    startView();
}

void InGame::startView() {
    startHelpOffer();
    // Throws away as many numbers as the warm-up drew, so the run goes on from the same generator
    // state as if the pools had been filled here. Counting down to 0 means that a second call
    // draws nothing more.
    for (; warmDraws_ > 0; --warmDraws_) GameUtils::random();
}

void InGame::wireResultPopup() {
    resultPopup = child(uiNode("resultCon"), "resultPopup");
    // Without the popup there is nothing to wire. The warm-up and the lose path check the same
    // pointer again.
    if (!resultPopup) return;
    resultPopup->setVisible(false);
    // The two replay buttons differ only in the flag, which makes the reloaded stage a boss replay
    // or a full run.
    onClick(resultPopup, "bossReplayBtn", guarded([this] { restartStage(true); }));
    onClick(resultPopup, "replayBtn", guarded([this] { restartStage(false); }));
    onClick(resultPopup, "rankBtn", guarded([this] {
                if (GameScene* scene = stageScene()) GameUtils::replaceScene(scene, withFade(RankScene::create()));
            }));
    onClick(resultPopup, "nextBtn", guarded([this] {
                // The limit of 10 lets the step reach 11 at most, the last index of the
                // twelve-entry score table.
                GameModel* model = GameModel::getInstance();
                // Only on to a stage that already has stars: a lost first try comes back to the same stage.
                if (model->currentStage <= 10 && model->currentStage < model->starredStageCount) ++model->currentStage;
                leaveToStageList();
            }));
}

void InGame::warmResultPopup() {
    // wireResultPopup must have run by now, since it sets this pointer.
    if (!resultPopup) return;
    engine::ui::Helper::doLayout(resultPopup);
    engine::Node* win = child(resultPopup, "win");
    for (const char* name :
         {"bestTimeTf", "bestScoreTf", "scoreTf", "bonusTf", "finalScoreTf", "totalScoreTf", "timeTf"}) {
        auto* text = dynamic_cast<engine::ui::Text*>(child(win, name));
        if (!text) continue;
        // Each field briefly takes the digits and signs that scores and times are made of, then
        // gets its own text back, so the popup looks unchanged.
        const std::string shown = text->getString();
        text->setString("0123456789,.- s");
        text->setString(shown);
    }
}

void InGame::wirePausePopup() {
    pausePopup = child(uiNode("popups"), "pausePopup");
    if (!pausePopup) return;
    pausePopup->setVisible(false);
    onClick(pausePopup, "backBtn", guarded([this] {
                // The time scale belongs to the Director, not to the stage: a slow-motion message
                // would otherwise carry its speed into the stage list.
                engine::Director::getInstance()->setTimeScale(1.f);
                leaveToStageList();
            }));
    onClick(pausePopup, "resumeBtn", guarded([this] {
                if (GameScene* scene = stageScene()) scene->setPause(false);
                pausePopup->setVisible(false);
                showNode(uiNode("popups"), false);
            }));
    onClick(pausePopup, "soundBtn", guarded([this] {
                GameModel* model = GameModel::getInstance();
                model->setSoundEnable(!model->soundEnabled);
                // The icons are redrawn from the model after the switch, so they show the stored
                // setting rather than a state of their own.
                refreshSoundToggles();
            }));
    onClick(pausePopup, "musicBtn", guarded([this] {
                GameModel* model = GameModel::getInstance();
                model->setMusicEnable(!model->musicEnabled);
                refreshSoundToggles();
            }));
    onClick(pausePopup, "replayBtn", guarded([this] { restartStage(false); }));
    refreshSoundToggles();
}

void InGame::refreshSoundToggles() {
    const GameModel* model = GameModel::getInstance();
    engine::Node* sound = child(pausePopup, "soundBtn");
    engine::Node* music = child(pausePopup, "musicBtn");
    showNode(child(sound, "soundOn"), model->soundEnabled);
    showNode(child(sound, "soundOff"), !model->soundEnabled);
    showNode(child(music, "musicOn"), model->musicEnabled);
    showNode(child(music, "musicOff"), !model->musicEnabled);
}

void InGame::restartStage(bool bossReplay) {
    // Set before the reload, because the new stage reads the flag when it loads its tasks and
    // decides on the help offer.
    GameModel::getInstance()->isBossReplay = bossReplay;
    if (GameScene* scene = stageScene()) GameUtils::loadInGame(scene);
}

void InGame::leaveToStageList() {
    GameScene* scene = stageScene();
    if (!scene) return;
    scene->clearMapTilesMemory();
    GameUtils::replaceScene(scene, withFade(StageScene::create()));
    // Counts from 0, so stages 0 and 1 are left without an ad. The next button may already have
    // raised currentStage: going on from stage 1 to 2 counts as 2.
    if (GameModel::getInstance()->currentStage > 1) AndroidHelper::showAdsInterst();
}

void InGame::startHelpOffer() {
    GameModel* model = GameModel::getInstance();
    // The offer belongs to a normal run of the first stage only.
    if (stageIndex != 0 || model->isBossReplay) return;
    // Nobody has reached a boss in this mode yet: a beginner gets the help without being asked.
    if (model->scoredStageCount < 1) {
        model->firstPlayHints = true;
        return;
    }
    // msg_1 is not one of the tutorial keys, so it shows whatever firstPlayHints says.
    showInGameMessage("msg_1", 3.f, false, "");
    engine::Node* count = child(uiNode("msg_1"), "countTf");
    kcom::KTimerManager::getInstance()->setTimeout(
        1.f,
        [count] {
            auto* text = dynamic_cast<engine::ui::Text*>(count);
            if (!text) return;
            // The label itself holds the count: each tick reads the number, takes one off and
            // writes it back, "3" to "2" and so on.
            text->setString(std::to_string(std::atoi(text->getString().c_str()) - 1));
        },
        nullptr, 3);
}

void InGame::loadTaskList() {
    const GameModel* model = GameModel::getInstance();
    // A stage that cannot be read has been reported by the reader; it then has no tasks to run.
    script.load(model->config, stageIndex, model->isBossReplay, model->playMode);
    taskList = script.taskList;
    tasks = script.tasks;
    // The map of the stage's CREATE_MAP task, which the runner hands to the map manager.
    tileName = script.mapSettings.tileName;
    tileTotalFrame = script.mapSettings.tileTotalFrame;
    minutes = script.mapSettings.minutes;
}

// --- warm-up -----------------------------------------------------------------------------

void InGame::prerendering() {
    GameModel* model = GameModel::getInstance();
    // The flag lives in the GameModel singleton, so the first stage to get here does the warm-up
    // and later ones skip it.
    if (model->prerendered) return;
    model->prerendered = true;

    prerenderNode = engine::Node::create();
    prerenderNode->setCascadeOpacityEnabled(true);
    // Opacity 1 of 255, passed on to the children by the cascade, leaves the sprites practically
    // invisible without making them fully transparent.
    prerenderNode->setOpacity(1);
    addChild(prerenderNode);
    prerenderFrames = 0;
    auto addFrame = [this](const std::string& name) {
        // A frame that cannot be created is left out, and the warm-up goes on. The same holds for
        // files below.
        if (engine::Sprite* s = engine::Sprite::createWithSpriteFrameName(name)) prerenderNode->addChild(s);
    };
    auto addFile = [this](const std::string& path) {
        if (engine::Sprite* s = engine::Sprite::create(path)) prerenderNode->addChild(s);
    };
    for (const AircraftFrames& a : WARM_AIRCRAFT)
        for (int i = 0; i < a.count; ++i) addFrame(a.prefix + std::to_string(i) + ".png");

    // Scripts put CREATE_MAP first; a list that does not has no tiles to warm.
    if (taskList.is_array() && !taskList.empty()) {
        const nlohmann::json& first = taskList.front();
        // find on an entry that is not a JSON object returns end(), so an odd first task just
        // fails the test below.
        auto name = first.find("tileName");
        auto total = first.find("tileTotalFrame");
        if (name != first.end() && name->is_string() && total != first.end() && total->is_number()) {
            // Replaces the values that loadTaskList took from the map settings.
            tileName = name->get<std::string>();
            tileTotalFrame = total->get<int32_t>();
            for (int i = 0; i < tileTotalFrame; ++i) addFile(MapManager::tileFile(tileName, i));
        }
    }
    for (int i = 0; i < 3; ++i) addFrame("effects/cloud/cloud_" + std::to_string(i) + ".png");
    for (int i = 0; i < 5; ++i) addFile("wing/wing_" + std::to_string(i) + ".png");
    for (const char* frame : WARM_EFFECT_FRAMES) addFrame(frame);

    if (GameScene* scene = stageScene()) {
        // Parked and handed to the pools here, in the load. Their destroy animations draw numbers that belong to
        // the run, from the state it begins with (a replay sets it then): the generator is put back, and the
        // run draws as many when it begins (startView).
        const uint64_t before = GameUtils::randomState();
        ObjectCatalogue::warmEnemyPools(scene);
        warmDraws_ = GameUtils::randomDrawsBetween(before, GameUtils::randomState(), MAX_WARM_DRAWS);
        // A negative count means that the end state was not reached within MAX_WARM_DRAWS steps.
        // startView could not repeat the draws then, so the load stops here.
        if (warmDraws_ < 0) throw std::logic_error("prerendering: the warm-up drew too many random numbers");
        // Only after the count, which needs the generator's state from the end of the warm-up.
        GameUtils::setRandomState(before);
        scene->detachQueued();
    }

    GameObjectPool* pool = GameObjectPool::getInstance();
    std::vector<PathObject*> taken;
    taken.reserve(WARM_BULLETS);
    for (auto [kind, count] :
         {std::pair{GameObjectPool::BULLET, WARM_BULLETS}, {GameObjectPool::EFFECT, WARM_EFFECTS}}) {
        taken.clear();
        // All objects are held at once before any goes back. Returning each one straight away
        // could make the pool hand out the same one 200 times.
        for (int i = 0; i < count; ++i)
            if (PathObject* o = pool->get(kind)) taken.push_back(o);
        for (PathObject* o : taken) pool->releaseToPool(o);
    }
}

// --- messages ----------------------------------------------------------------------------

void InGame::showInGameMessage(const std::string& key, float duration, bool slowMotion, const std::string& text) {
    GameModel* model = GameModel::getInstance();
    // Tutorial messages stay away unless the player is getting hints. Other keys pass.
    if (tutorialKeys.count(key) && !model->firstPlayHints) return;
    engine::Node* node = uiNode(key);
    if (!node) return;
    if (key == "msg_2" || key == "msg_3") {
        // Already up: it keeps its text and its own timeout.
        if (node->isVisible()) return;
        // Only these two messages take the caller's text; for the other keys the argument is not
        // used.
        setText(child(node, "tf"), text);
    }
    node->setVisible(true);
    // The callbacks ask the running scene, not this stage run: a message may outlive it by a fade.
    KTween::getInstance()->to(node, FADE_SECONDS, OPACITY, 0.f, 1.f, LINEAR, [duration, slowMotion](engine::Node* n) {
        if (slowMotion) engine::Director::getInstance()->setTimeScale(SLOW_MOTION);
        auto* scene = GameScene::running();
        if (!scene) return;
        scene->getTimers()->setTimeout(
            duration,
            [n] {
                auto* s = GameScene::running();
                Character* plane = s ? s->character : nullptr;
                // Lifted finger: the slow motion lasts until the next touch.
                if (plane && plane->active && plane->fingerDown) engine::Director::getInstance()->setTimeScale(1.f);
                KTween::getInstance()->to(n, FADE_SECONDS, OPACITY, 1.f, 0.f, LINEAR,
                                          [](engine::Node* m) { m->setVisible(false); });
            },
            nullptr);
    });
}

// --- the player's plane ------------------------------------------------------------------

void InGame::createCharacter(int32_t item, float hp) {
    GameScene* scene = stageScene();
    if (!scene) return;
    auto* plane =
        dynamic_cast<Character*>(scene->createGameObj("character", OBJ_CHARACTER, airLayers->airLayer, AIR_LAYERS));
    if (!plane) return;
    plane->separateLeftFrames = true;
    plane->setInventory(scene->inventory);
    // Play mode 1 adds a fixed 150 hit points: 600 becomes 750.
    plane->setTotalHp(GameModel::getInstance()->playMode == 1 ? hp + 150.f : hp);
    plane->setPositionX(0.5f * GameUtils::SCREEN_W);
    kcom::KRect hit(0.15f, 0.1f, 0.7f, 0.5f);
    plane->initTexture("aircrafts/F35/frame_", 29, 210.f * GlobalVals::sr, hit, ".png");

    GameComponent* nose = GameComponent::attachNew(plane);
    plane->flashDuration = 0.5f;
    // The RefPtr holds the item until the function ends, so the data read from it can be used
    // below.
    engine::RefPtr<GameItem> weapon(ItemCatalogue::createGameItem(item));
    auto* bullets = weapon ? dynamic_cast<KBulletItemData*>(weapon->getData()) : nullptr;
    // A kind without bullet specs leaves the nose gun silent until a weapon item arms it.
    if (bullets && !bullets->bullets.empty()) nose->setDefaultInfo(bullets->bullets.front());

    // Two mirrored pairs, the outer one further back. With the nose gun they make the plane's five
    // guns.
    const engine::Vec2 offsets[] = {{-30.f, -5.f}, {30.f, -5.f}, {-100.f, -20.f}, {100.f, -20.f}};
    for (const engine::Vec2& offset : offsets) {
        GameComponent* gun = GameComponent::attachNew(plane);
        // The offset is added to the place attachNew gave the gun. The rest and tilt positions get
        // the same point, so all three agree at the start.
        const engine::Vec2 p = gun->getPosition() + offset;
        gun->setPosition(p);
        gun->restPos = p;
        gun->tiltPos = p;
    }
}

// --- end of the stage --------------------------------------------------------------------

void InGame::showLosePopup() {
    GameModel* model = GameModel::getInstance();
    if (isBossFight) model->saveGameData();
    // Set before the popup check, so the stage counts as over even if there is no popup to show.
    isStageOver = true;
    if (!resultPopup) return;
    resultPopup->setVisible(true);
    showNode(child(resultPopup, "win"), false);
    showNode(child(resultPopup, "lose"), true);
    // The losing side uses a lower popup. The height comes before the layout and the drop, as
    // dropInFromAbove works out its start from it.
    resultPopup->setContentSize({resultPopup->getContentSize().width, LOSE_POPUP_HEIGHT});
    engine::ui::Helper::doLayout(resultPopup);
    // The stage counts from 0: with a scored count of 2, stages 0 and 1 keep the button and stage
    // 2 gets it dimmed and dead.
    if (model->currentStage >= model->scoredStageCount) {
        // This boss has never been reached in this mode: nothing to replay.
        engine::Node* bossReplay = child(resultPopup, "bossReplayBtn");
        if (auto* w = dynamic_cast<engine::ui::Widget*>(bossReplay)) w->setTouchEnabled(false);
        if (bossReplay) bossReplay->setOpacity(DIMMED_OPACITY);
    }
    dropInFromAbove(resultPopup, 1.f, nullptr);
}

void InGame::showWinPopup() {
    SoundManager::getInstance()->playSound(WIN, false);
    isStageOver = true;
    GameModel* model = GameModel::getInstance();
    const size_t stage = static_cast<size_t>(model->currentStage);
    const int score = model->score.getVal();
    const float d = bossTime();

    engine::Node* win = child(resultPopup, "win");
    // The old records are read before setBossTime and setFinalScore below, so the popup shows what
    // the player had to beat. A stage past the end of a list counts as 0, shown as an empty text.
    const int bestTime = stage < model->bossTimes.size() ? model->bossTimes[stage].getVal() : 0;
    const int bestScore = stage < model->finalScores.size() ? model->finalScores[stage].getVal() : 0;
    setText(child(win, "bestTimeTf"), bestTime == 0 ? "" : hundredthsText(bestTime) + " s");
    setText(child(win, "bestScoreTf"),
            bestScore < 1 ? "" : kcom::KStringUtils::getNumInFormat(static_cast<int>(bestScore)));
    setText(child(win, "scoreTf"), kcom::KStringUtils::getNumInFormat(static_cast<int>(score)));
    // Ten points for each second under 100: a boss time of 37.5 gives 625. Past 100 seconds the
    // bonus goes negative and lowers the final score.
    setText(child(win, "bonusTf"), std::to_string(static_cast<int>((100.f - d) * 10.f)));
    // animWinScore counts this up from zero and fills in the total when the count ends.
    setText(child(win, "finalScoreTf"), "0");
    setText(child(win, "totalScoreTf"), "");
    setText(child(win, "timeTf"), hundredthsText(static_cast<int>(d * 100.f)));

    model->setBossTime(d);
    // With a score of 1500 and a boss time of 37.5 this is 2125, enough for three stars on a stage
    // whose threshold is 2000.
    const float final = static_cast<float>(score) + (100.f - d) * 10.f;
    model->setFinalScore(final);
    const float q = static_cast<float>(threeStarScore(model->currentStage));
    const int stars = final >= q ? 3 : final >= 0.9f * q ? 2 : 1;
    model->setStars(stars);
    stageWon = true;
    lastStars = stars;
    lastFinalScore = final;

    engine::Node* starCon = child(win, "starCon");
    std::vector<engine::Node*> places;
    for (int i = 0; i < 3; ++i) {
        engine::Node* place = starCon ? starCon->getChildByName("star" + std::to_string(i)) : nullptr;
        // Missing places are stored as null, so the list has three entries and winPopupArrived can
        // index it by star number.
        places.push_back(place);
        showNode(child(place, "star"), false);
    }
    if (resultPopup) {
        resultPopup->setVisible(true);
        showNode(win, true);
        showNode(child(resultPopup, "lose"), false);
        // Stars and count-up wait for the popup to land, since the bursts fly to places inside it.
        dropInFromAbove(resultPopup, 0.5f, atEnd(guarded([this, places, stars] { winPopupArrived(places, stars); })));
    }

    // Saved now, after the setters above and without waiting for the animation, so leaving early
    // does not lose the result.
    model->saveGameData();
    // The report is fire-and-forget: the reply changes nothing here.
    model->saveScore([](const std::string&) {});
}

void InGame::winPopupArrived(const std::vector<engine::Node*>& places, int stars) {
    kcom::KTimerManager* timers = kcom::KTimerManager::getInstance();
    for (int i = 0; i < stars; ++i) {
        engine::Node* place = places[static_cast<size_t>(i)];
        if (place)
            timers->setTimeout(static_cast<float>(i) * 0.3f, guarded([this, place] { starsExplosion(place); }),
                               nullptr);
    }
    timers->setTimeout(1.f, guarded([this] { animWinScore(); }), nullptr);
}

void InGame::starsExplosion(engine::Node* star) {
    engine::Node* parent = star ? star->getParent() : nullptr;
    engine::Sprite* burst = parent ? engine::Sprite::createWithSpriteFrameName(STAR_FRAME) : nullptr;
    if (!burst) return;
    parent->addChild(burst);
    const engine::Vec2 at = star->getPosition();
    KTween* tween = KTween::getInstance();
    // The star shrinks from ten times its size while sliding in from 100 to the left and 100
    // above. It is not removed afterwards: this sprite is the star that stays in view.
    tween->to(burst, 0.3f, SCALE, 10.f, 1.f, LINEAR);
    tween->to(burst, 0.3f, POS_X, at.x - 100.f, at.x, EASE_OUT_CUBIC);
    tween->to(burst, 0.3f, POS_Y, at.y + 100.f, at.y, EASE_OUT_CUBIC);
    // Of the four tweens only this one carries the completion, so the sparks go off once per star.
    tween->to(burst, 0.3f, OPACITY, 0.f, 1.f, EASE_OUT_CUBIC,
              atEnd(guarded([this, parent, at] { burstStar(parent, at); })));
}

void InGame::burstStar(engine::Node* parent, const engine::Vec2& at) {
    SoundManager::getInstance()->playSound(WARNING, false);
    // Starts the bounce that updateSceneBounce plays out. A later star sets it back to the full
    // 10.
    shakeAmplitude = 10.f;
    KTween* tw = KTween::getInstance();
    for (int i = 0; i < SPARK_COUNT; ++i) {
        engine::Sprite* spark = engine::Sprite::createWithSpriteFrameName(STAR_FRAME);
        if (!spark) return;
        parent->addChild(spark);
        const float f = GameUtils::random();
        const float g = GameUtils::random();
        const float h = GameUtils::random();
        const float a = g * 360.f;
        engine::Vec2 dir;
        GameUtils::rotToNormal(a, dir);
        spark->setRotation(a);
        // Draws of 0.5 for f and h give a flight of 0.8 seconds over a fifth of the screen height.
        const float t = 0.4f + h * 0.8f;
        const float s = f * 0.4f * GameUtils::SCREEN_H;
        tw->to(spark, t, POS_X, at.x, at.x + s * dir.x, EASE_OUT_CUBIC);
        tw->to(spark, t, POS_Y, at.y, at.y + s * dir.y, EASE_OUT_CUBIC);
        tw->to(spark, t, SCALE, 0.f, 0.6f, LINEAR);
        // The four tweens share the same length t. removeNode drops whatever is left of them
        // before the spark goes.
        tw->to(spark, t, OPACITY, 1.f, 0.f, EASE_IN_CUBIC, removeNode);
    }
}

void InGame::updateSceneBounce(float dt) {
    if (shakeAmplitude == 0.f) return;
    engine::Node* sceneNode = getParent();
    if (!sceneNode) return;
    const float timeScale = engine::Director::getInstance()->getTimeScale();
    // Dividing by the time scale turns dt back into real time, so slow motion does not slow the
    // shake. At amplitude 10 and 60 frames a second the scene moves 7 units a frame.
    float y = sceneNode->getPositionY() + shakeAmplitude * 0.7f * 60.f * dt / timeScale;
    if ((shakeAmplitude > 0.f && y > shakeAmplitude) || (shakeAmplitude < 0.f && y < shakeAmplitude)) {
        // Passing the limit turns the movement round at 80 percent: 10, -8, 6.4 and so on. The
        // eleventh turn falls below 1, and the scene is then put back at exactly 0.
        shakeAmplitude *= -0.8f;
        if (std::abs(shakeAmplitude) < 1.f) {
            shakeAmplitude = 0.f;
            y = 0.f;
        }
    }
    sceneNode->setPositionY(y);
}

void InGame::animWinScore() {
    engine::Node* win = child(resultPopup, "win");
    engine::Node* finalTf = child(win, "finalScoreTf");
    engine::Node* totalTf = child(win, "totalScoreTf");
    KTween* tween = KTween::getInstance();
    if (finalTf) {
        tween->to(finalTf, 0.3f, SCALE, 1.f, 2.f, EASE_OUT_CUBIC);
        tween->to(finalTf, 0.5f, SCALE, 2.f, 1.f, EASE_OUT_CUBIC, nullptr, nullptr, 2.f);
    }
    // Drops a count-up that is still running, so only one counter writes to the labels.
    if (scoreCounter) removeNode(scoreCounter);
    // An invisible node serves as the number: its x position runs from 0 to the final score, and
    // the update callback below copies it to the label.
    scoreCounter = engine::Node::create();
    scoreCounter->setVisible(false);
    addChild(scoreCounter);
    tween->to(
        scoreCounter, 1.f, POS_X, 0.f, GameModel::getInstance()->lastFinalScore, EASE_OUT_CUBIC,
        [this, totalTf](engine::Node* counter) {
            removeNode(counter);
            // removeNode may have freed the counter, so from here on only its address is compared.
            if (counter == scoreCounter) scoreCounter = nullptr;
            setText(totalTf, kcom::KStringUtils::getNumInFormat(GameModel::getInstance()->bestScore.getVal()));
        },
        [finalTf](engine::Node* counter) {
            // The fraction is cut off: a position of 2125.7 shows as 2125.
            setText(finalTf, kcom::KStringUtils::getNumInFormat(static_cast<int>(counter->getPositionX())));
        });
}

void InGame::showPausePopup() {
    if (!pausePopup) return;
    pausePopup->setVisible(true);
    // The container has to be visible as well as the popup inside it. The resume button hides both
    // again.
    showNode(uiNode("popups"), true);
    KTween::getInstance()->to(pausePopup, 0.5f, OPACITY, 0.f, 1.f, EASE_OUT_CUBIC);
}

}  // namespace kavro
