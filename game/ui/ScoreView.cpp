/*
 * Shows score rows through a list that reuses a few widgets. initView keeps the list area and
 * takes out the row template, so it has to run before initScoreItems, which stores the rows and
 * builds a fresh list from clones of that template. A widget's tag is the index of its data in
 * rows_, and updateItem reads it both at the first fill and when the list calls back. Names pass
 * two cuts: shownName limits the characters, then fitText limits the measured width.
 */
#include "game/ui/ScoreView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Utf8.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "game/model/KStringUtils.h"
#include "game/ui/KVerListView.h"

namespace kavro {

namespace {

// Left edge in the parent's coordinates: x 100, width 80, anchor 0.5 and scale 1 give 60.
float leftOf(const engine::Node* node) {
    return node->getPositionX() - node->getContentSize().width * node->getAnchorPoint().x * node->getScaleX();
}

}  // namespace

ScoreView* ScoreView::create() {
    return engine::initAndAutorelease(new ScoreView());
}

// The list is a child of layout_, so it can outlive this view, while its row callback captures
// this.
ScoreView::~ScoreView() {
    if (listView_) listView_->clear();
}

void ScoreView::initView(engine::ui::Layout* layout) {
    layout_ = layout;
    if (!layout_) return;
    message_ = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(layout_, "messageTf");
    showMessage("");
    auto* item = engine::ui::Helper::seekWidgetByName<engine::ui::Widget>(layout_, "baseItem");
    if (!item) return;
    // Hold the template before it leaves its parent: the parent's reference may be the last one,
    // and the item would be freed.
    rowTemplate_ = item;
    item->removeFromParent();
}

void ScoreView::initScoreItems(const std::vector<ScoreItemData>& rows) {
    rows_ = rows;
    if (listView_) {
        listView_->clear();
        listView_->removeFromParent();
        listView_.reset();
    }
    updateListView();
    showMessage(rows_.empty() ? NO_SCORES : "");
}

void ScoreView::showMessage(const std::string& text) {
    if (!message_) return;
    message_->setString(text);
    message_->setVisible(!text.empty());
}

std::string ScoreView::getMessage() const {
    return message_ && message_->isVisible() ? message_->getString() : std::string();
}

// Adds a list without taking out an earlier one; initScoreItems does that first.
void ScoreView::updateListView() {
    if (!layout_ || !rowTemplate_) return;
    KVerListView* list = KVerListView::create();
    listView_ = list;
    layout_->addChild(list);

    const float h = rowTemplate_->getContentSize().height;
    const float W = layout_->getContentSize().width;
    const float H = layout_->getContentSize().height;
    if (h <= 0.f) return;
    // Enough widgets to cover the area plus spares, however long the data: H 500 and h 80 give 580
    // / 80, rounded up to 8, plus 2 is 10. Shorter data gets one widget per row.
    const size_t fill = static_cast<size_t>(std::ceil((H + h) / h)) + 2;
    const size_t n = std::min(rows_.size(), fill);

    std::vector<engine::ui::Widget*> widgets;
    widgets.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        engine::ui::Widget* row = rowTemplate_->clone();
        row->setTag(static_cast<int>(i));
        updateItem(row);
        widgets.push_back(row);
    }
    list->initialize(
        W, H, h, 0.f, static_cast<int>(rows_.size()), widgets,
        [this](engine::ui::Widget* row, int) { updateItem(row); }, true, h);
}

void ScoreView::updateItem(engine::ui::Widget* row) {
    if (!row) return;
    const int index = row->getTag();
    // A tag outside the data leaves the widget's contents as they were.
    if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return;
    const ScoreItemData& data = rows_[static_cast<size_t>(index)];

    if (auto* bg = dynamic_cast<engine::ui::Layout*>(row))
        bg->setBackGroundColorOpacity(index % 2 == 0 ? EVEN_ROW_OPACITY : ODD_ROW_OPACITY);
    if (auto* tf = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(row, "rankTf"))
        tf->setString(std::to_string(data.rank));
    // The score is set before the name, because the name's room ends at the score's left edge,
    // which can move with the length of the number.
    auto* scoreTf = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(row, "scoreTf");
    if (scoreTf) scoreTf->setString(formatScore(data.score));
    if (auto* tf = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(row, "usernameTf")) {
        // The name column ends where this row's score begins.
        const float nameLeft = leftOf(tf);
        const float columnEnd = scoreTf ? leftOf(scoreTf) : row->getContentSize().width;
        fitText(tf, shownName(data.name), columnEnd - NAME_GAP - nameLeft);
    }
    if (engine::Node* avatar = engine::ui::Helper::seekWidgetByName(row, "avatar"))
        updateAvatar(avatar, data.avatarKey);
}

void ScoreView::updateAvatar(engine::Node* avatar, const std::string& avatarKey) {
    auto* sp = dynamic_cast<engine::Sprite*>(avatar->getChildByName("sp"));
    if (!sp) {
        sp = engine::Sprite::create();
        sp->setName("sp");
        avatar->addChild(sp);
    }
    engine::Texture* own =
        avatarKey.empty() ? nullptr : engine::TextureCache::getInstance().getTextureForKey(avatarKey);
    // Both branches set a picture, so a reused row does not keep the one of the player it showed
    // before.
    if (own)
        sp->setTexture(own);
    else
        sp->setSpriteFrame(std::string(DEFAULT_AVATAR));

    const engine::Size box = avatar->getContentSize();
    const engine::Size pic = sp->getContentSize();
    sp->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    sp->setPosition(engine::Vec2(box.width * 0.5f, box.height * 0.5f));
    if (box.width <= 0.f || box.height <= 0.f || pic.width <= 0.f || pic.height <= 0.f) return;
    // The tighter side decides, so the whole picture fits: a 50 x 50 picture in a 100 x 60 box is
    // scaled by 0.9 * 60 / 50 = 1.08, to 54 x 54.
    const float scale = box.width / box.height > pic.width / pic.height ? AVATAR_FIT * box.height / pic.height
                                                                        : AVATAR_FIT * box.width / pic.width;
    sp->setScale(scale);
}

std::string ScoreView::shownName(const std::string& name) {
    std::string out;
    size_t chars = 0;
    size_t i = 0;
    while (i < name.size()) {
        // Tested only while input is left, so a name of exactly 18 characters gets no dots and one
        // of 19 is cut to 18 plus dots.
        if (chars == NAME_LIMIT) return out + "...";
        // A broken piece of UTF-8 shows as U+FFFD, a control character as a space.
        const uint32_t c = engine::utf8::decode(name, i);
        if (c < 0x20 || c == 0x7F)
            out += ' ';
        else
            engine::utf8::append(out, c);
        ++chars;
    }
    return out;
}

// Measures by setting the label's text, dropping one more character from the end until it fits. If
// even "..." is too wide, it stays in the label.
void ScoreView::fitText(engine::ui::Text* tf, const std::string& text, float width) {
    if (!tf) return;
    tf->setString(text);
    if (tf->getContentSize().width <= width) return;
    // Start of every character, so a cut never splits a UTF-8 sequence.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); i = engine::utf8::next(text, i)) starts.push_back(i);
    // A name from shownName may already end in "...": cut before it rather than stack a second one.
    std::string body = text;
    if (body.size() >= 3 && body.compare(body.size() - 3, 3, "...") == 0) body.resize(body.size() - 3);
    while (!starts.empty() && starts.back() >= body.size()) starts.pop_back();
    // starts[keep] is where the first dropped character begins, so keep characters remain. "Ann
    // Lee" with keep 4 leaves "Ann ", whose trailing space is trimmed to give "Ann...".
    for (size_t keep = starts.size(); keep-- > 0;) {
        std::string cut = body.substr(0, starts[keep]);
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        tf->setString(cut + "...");
        if (tf->getContentSize().width <= width) return;
    }
}

std::string ScoreView::formatScore(int value) {
    return kcom::KStringUtils::getNumInFormat(value);
}

}  // namespace kavro
