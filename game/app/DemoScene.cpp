/*
 * Runs a two-scene showcase on an atlas painted in memory. Both scenes call registerAtlas before
 * they add sprites, because sprites are looked up by frame name. Entering the first scene starts
 * its update and a tween that restarts itself in the opposite direction from its own finish
 * callback. The update adds up frame time and, once, hands over to the second scene through a
 * fade.
 */
#include "game/app/DemoScene.h"

#include <vector>

#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "game/app/GameUtils.h"
#include "game/app/KTween.h"

namespace kavro {

namespace {

struct AtlasFrame {
    const char* name;
    int x, y, w, h;  // pixels, origin top left
    engine::Color4B colour;
};

// Two transparent pixels between frames, so filtering never bleeds a neighbour into a frame's edge.
const AtlasFrame kFrames[] = {
    {"demo/red", 2, 2, 16, 16, DemoScene::RED_TEXEL},
    {"demo/green", 20, 2, 16, 16, DemoScene::GREEN_TEXEL},
    {"demo/probe", 38, 2, 16, 16, DemoScene::PROBE_TEXEL},
    {"demo/white", 2, 20, 16, 16, DemoScene::WHITE_TEXEL},
    {"demo/button", 2, 38, 32, 16, engine::Color4B{70, 90, 200, 255}},
    {"demo/button_pressed", 2, 56, 32, 16, engine::Color4B{35, 45, 120, 255}},
};

// 160 / 16 = 10. addSprite applies it to whatever frame it is given, so only a 16-pixel frame
// comes out SPRITE_SIZE wide.
constexpr float FRAME_SCALE = DemoScene::SPRITE_SIZE / 16.f;

// Returns null, with nothing added, when no sprite can be made for the frame name, so callers
// check the result before using it.
engine::Sprite* addSprite(engine::Node* parent, const char* frame, const engine::Vec2& pos) {
    engine::Sprite* s = engine::Sprite::createWithSpriteFrameName(frame);
    if (!s) return nullptr;
    s->setPosition(pos);
    s->setScale(FRAME_SCALE);
    parent->addChild(s);
    return s;
}

void addLabel(engine::Node* parent, const std::string& text) {
    engine::Label* label = engine::Label::create(text, "", 64.f);
    if (!label) return;
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    label->setPosition(DemoScene::LABEL_POS);
    parent->addChild(label);
}

}  // namespace

bool DemoScene::registerAtlas() {
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    engine::TextureCache& textures = engine::TextureCache::getInstance();
    engine::Texture* texture = textures.getTextureForKey(ATLAS_KEY);
    if (!texture) {
        // 128 x 128 x 4 = 65536 bytes, all zero, so whatever the frames don't cover stays
        // transparent.
        std::vector<uint8_t> rgba(static_cast<size_t>(ATLAS_SIZE * ATLAS_SIZE * 4), 0);
        for (const AtlasFrame& f : kFrames) {
            for (int y = f.y; y < f.y + f.h; ++y) {
                for (int x = f.x; x < f.x + f.w; ++x) {
                    // Rows are stored top first, four bytes to a pixel: the first pixel of
                    // "demo/green" at (20, 2) starts at byte (2 * 128 + 20) * 4 = 1104.
                    uint8_t* p = &rgba[static_cast<size_t>((y * ATLAS_SIZE + x) * 4)];
                    p[0] = f.colour.r;
                    p[1] = f.colour.g;
                    p[2] = f.colour.b;
                    p[3] = f.colour.a;
                }
            }
        }
        engine::Image image;
        image.assign(ATLAS_SIZE, ATLAS_SIZE, std::move(rgba));
        texture = textures.addImage(image, ATLAS_KEY);
        if (!texture) return false;
    }
    // Runs for a cached texture too, so frames that were dropped while the texture stayed are
    // registered again without repainting.
    for (const AtlasFrame& f : kFrames) {
        if (frames.hasSpriteFrame(f.name)) continue;
        const engine::Rect rect(static_cast<float>(f.x), static_cast<float>(f.y), static_cast<float>(f.w),
                                static_cast<float>(f.h));
        frames.addSpriteFrame(engine::SpriteFrame::create(texture, rect, false, engine::Vec2(), rect.size), f.name);
    }
    return true;
}

DemoScene* DemoScene::create(const std::string& name) {
    // The world and combat names pass isKnownDemo but give null here; GameApplication builds those
    // scenes itself.
    if (name != DEFAULT_DEMO) return nullptr;
    auto* s = new DemoScene();
    if (!s->init()) {
        s->release();
        return nullptr;
    }
    s->autorelease();
    return s;
}

bool DemoScene::init() {
    if (!BaseGameScene::init()) return false;
    if (!registerAtlas()) return false;

    addSprite(this, "demo/red", RED_POS);
    addSprite(this, "demo/green", GREEN_POS);
    addSprite(this, "demo/probe", PROBE_POS);
    // The program pointer is filled by GameUtils::init, which start-up runs before it creates this
    // scene.
    if (engine::Sprite* lit = addSprite(this, "demo/probe", HIGHLIGHT_POS))
        lit->setProgram(GameUtils::highlightProgram);
    tweened_ = addSprite(this, "demo/white", engine::Vec2(TWEEN_FROM_X, TWEEN_Y));

    button_ =
        engine::ui::Button::create("demo/button", "demo/button_pressed", "", engine::ui::Widget::TextureResType::PLIST);
    if (button_) {
        button_->setContentSize(engine::Size(360.f, 140.f));
        button_->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        button_->setPosition(BUTTON_POS);
        button_->setTitleFontSize(56.f);
        button_->setTitleText("press");
        button_->setTouchEnabled(true);
        addChild(button_);
        // Searches the scene's children for buttons, so it must come after addChild or the button
        // would get no listener.
        GameUtils::registerBtnsBasicTouchEvents(this, BUTTON_LABEL_SHIFT);
    }
    addLabel(this, "brontel demo");
    return true;
}

void DemoScene::onEnter() {
    BaseGameScene::onEnter();
    scheduleUpdate();
    if (tweened_) startTween(true);
}

void DemoScene::onExit() {
    if (tweened_) KTween::getInstance()->removeTween(tweened_);
    BaseGameScene::onExit();
}

void DemoScene::startTween(bool forward) {
    const float from = forward ? TWEEN_FROM_X : TWEEN_TO_X;
    const float to = forward ? TWEEN_TO_X : TWEEN_FROM_X;
    // The callback flips the direction, so the sprite goes 200 to 880, then 880 to 200, until the
    // tween is removed. It captures this, so the tween must not outlive the scene.
    KTween::getInstance()->to(tweened_, TWEEN_DURATION, POS_X, from, to, EASE_IN_OUT_CUBIC,
                              [this, forward](engine::Node*) { startTween(!forward); });
}

void DemoScene::update(float dt) {
    elapsed_ += dt;
    if (switched_ || elapsed_ < SWITCH_AFTER) return;
    // Set before the next scene is created, so a failed create is not tried again every frame.
    switched_ = true;
    DemoSecondScene* next = DemoSecondScene::create();
    if (!next) return;
    // preOnExit runs inside this call and removes all tweens, so the white sprite stands still
    // during the fade.
    GameUtils::replaceScene(this, engine::TransitionFade::create(FADE_DURATION, next));
}

DemoSecondScene* DemoSecondScene::create() {
    return engine::initAndAutorelease(new DemoSecondScene());
}

bool DemoSecondScene::init() {
    if (!BaseGameScene::init()) return false;
    if (!DemoScene::registerAtlas()) return false;
    addSprite(this, "demo/green", DemoScene::RED_POS);
    addSprite(this, "demo/red", DemoScene::GREEN_POS);
    addLabel(this, "demo 2");
    return true;
}

}  // namespace kavro
