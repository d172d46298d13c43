/*
 * Recycles a small set of row widgets to show a long vertical list. initialize() sizes the content
 * and places the rows; after that update() watches the container's offset and calls updateScroll()
 * when it changes. That moves rows between the ends of rows_ and passes each through updateItem(),
 * which sets its tag and has the callback fill it. Two things must stay true for this: rows_ runs
 * from top to bottom, and the tags in it rise by one from row to row.
 */
#include "game/ui/KVerListView.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ScrollView.h"

namespace kavro {

KVerListView* KVerListView::create() {
    return engine::initAndAutorelease(new KVerListView());
}

// Defined here, where ScrollView is a complete type; the header only forward-declares it.
KVerListView::~KVerListView() = default;

bool KVerListView::init() {
    if (!engine::ui::Layout::init()) return false;
    engine::ui::ScrollView* view = engine::ui::ScrollView::create();
    if (!view) return false;
    view->setDirection(engine::ui::ScrollView::Direction::VERTICAL);
    view->setBounceEnabled(true);
    view->setTouchEnabled(true);
    view->setClippingEnabled(true);
    // Rows under the finger may take taps too; the scroll view takes a drag over from them.
    view->setSwallowTouches(false);
    view->setAnchorPoint(engine::Vec2(0.f, 0.f));
    view->setPosition(engine::Vec2(0.f, 0.f));
    scrollView_ = view;
    addChild(view);
    // Without this update() would not run and the rows would not follow the scrolling.
    scheduleUpdate();
    return true;
}

// y grows upward, so index 0 has the highest value. With inner height 1210, rows of 50, spacing 10
// and margin 20, row 0 sits at 1150 and row 1 at 1090. The result is the row's lower edge.
float KVerListView::rowY(int index) const {
    const float k = static_cast<float>(index);
    return innerHeight_ - (k + 1.f) * itemHeight_ - k * spacing_ - margin_ * 0.5f;
}

// The container's y goes negative as its lower part moves below the view. At y -300, height 400
// and overscan 50 the band runs from 250 to 750.
float KVerListView::bandBottom() const {
    return -scrollView_->getInnerContainerPosition().y - overscan_;
}

float KVerListView::bandTop() const {
    return height_ - scrollView_->getInnerContainerPosition().y + overscan_;
}

void KVerListView::initialize(float width, float height, float overscan, float spacing, int itemCount,
                              const std::vector<engine::ui::Widget*>& rows, ItemCallback callback, bool addRows,
                              float bottomSpace) {
    // Returns before any field changes, so an earlier setup stays in force.
    if (rows.empty()) return;
    width_ = width;
    height_ = height;
    overscan_ = overscan;
    spacing_ = spacing;
    itemCount_ = std::max(0, itemCount);
    callback_ = std::move(callback);
    addRows_ = addRows;
    bottomSpace_ = bottomSpace;
    rows_.assign(rows.begin(), rows.end());
    // The first row's size stands for all of them; rows of other heights would break the even
    // pitch.
    itemWidth_ = rows.front()->getContentSize().width;
    itemHeight_ = rows.front()->getContentSize().height;
    margin_ = 2.f * spacing_;

    const float count = static_cast<float>(itemCount_);
    // Twenty rows of 50 with spacing 10 and no bottom space need 20 + 190 + 1000 = 1210. The max
    // keeps an empty list from subtracting a spacing.
    const float contentHeight = bottomSpace_ + margin_ + std::max(0.f, count - 1.f) * spacing_ + itemHeight_ * count;
    setContentSize(engine::Size(width_, height_));
    scrollView_->setContentSize(engine::Size(width_, height_));
    scrollView_->setInnerContainerSize(engine::Size(itemWidth_, contentHeight));
    // The scroll view never makes its content shorter than the view: measure from the top it really has, so a
    // short list starts at the top of the area.
    innerHeight_ = std::max(contentHeight, scrollView_->getInnerContainerSize().height);
    scrollView_->jumpToTop();

    for (size_t i = 0; i < rows_.size(); ++i) {
        engine::ui::Widget* row = rows_[i].get();
        // A row already in the container is not added twice when the list is initialised again
        // with it.
        if (addRows_ && row->getParent() != scrollView_->getInnerContainer()) scrollView_->addChild(row);
        row->setPosition(engine::Vec2(0.f, rowY(static_cast<int>(i))));
        // Hides spare rows, such as the last six of ten rows for four items. The callback is not
        // called here, so the caller supplies the rows already tagged and filled.
        row->setVisible(static_cast<int>(i) < itemCount_);
    }
    // Read after jumpToTop(), so the jump itself does not count as a scroll in the next update().
    lastContainerY_ = scrollView_->getInnerContainerPosition().y;
    initialised_ = true;
}

// Positions the row before updateItem(), so the callback sees it in its new place.
void KVerListView::moveRow(engine::ui::Widget* row, float dy, int index) {
    row->setPositionY(row->getPositionY() + dy);
    updateItem(row, index);
}

void KVerListView::updateScroll() {
    if (!initialised_ || rows_.empty()) return;
    const float bottom = bandBottom();
    const float top = bandTop();
    const int n = static_cast<int>(rows_.size());
    const float pitch = itemHeight_ + spacing_;
    // One whole set of rows. With five rows and a pitch of 60, the row for index 9 moves up 300
    // and becomes index 4.
    const float shift = static_cast<float>(n) * pitch;
    // Lambdas, because the loops below reorder rows_ and need the current ends on each pass.
    auto firstTop = [this] { return rows_.front()->getPositionY() + itemHeight_; };
    auto lastY = [this] { return rows_.back()->getPositionY(); };

    if (bottom <= firstTop() && firstTop() < top) {
        // A gap opens above the first row: bring rows from the bottom end.
        while (firstTop() < top && rows_.front()->getTag() >= 1) {
            // The local reference keeps the widget alive while it is out of the vector.
            engine::RefPtr<engine::ui::Widget> row = rows_.back();
            rows_.pop_back();
            rows_.insert(rows_.begin(), row);
            moveRow(row.get(), shift, row->getTag() - n);
        }
    } else if (bottom < lastY() && lastY() <= top) {
        // A gap opens below the last row: take rows from the top end once they have left the band.
        while (lastY() > bottom && rows_.front()->getPositionY() - spacing_ > top) {
            engine::RefPtr<engine::ui::Widget> row = rows_.front();
            rows_.erase(rows_.begin());
            rows_.push_back(row);
            // The end of the list is not checked here: a row past it gets its position and tag but
            // stays hidden, and its tag is still right when the list scrolls back.
            moveRow(row.get(), -shift, row->getTag() + n);
        }
    } else if (firstTop() < bottom || lastY() > top) {
        // Every row is off the band (a fast fling): lay them out again from the band's top.
        const int start = static_cast<int>((innerHeight_ - top) / pitch);
        for (int j = 0; j < n; ++j) {
            engine::ui::Widget* row = rows_[static_cast<size_t>(j)].get();
            row->setPositionY(rowY(start + j));
            updateItem(row, start + j);
        }
    }
}

void KVerListView::refresh() {
    if (!initialised_) return;
    const float bottom = bandBottom();
    const float top = bandTop();
    for (const auto& row : rows_) {
        const float y = row->getPositionY();
        const float yTop = y + itemHeight_;
        // A row counts if either its lower or its upper edge is in the band. Its tag is passed
        // unchanged, so the callback gets a previous tag equal to the current one.
        if ((y >= bottom && y <= top) || (yTop >= bottom && yTop <= top)) updateItem(row.get(), row->getTag());
    }
}

void KVerListView::updateItem(engine::ui::Widget* row, int index) {
    if (!row) return;
    const int previous = row->getTag();
    // Set before the callback, which reads the new index from the tag. Hidden rows are tagged too,
    // since updateScroll() counts on from the tags.
    row->setTag(index);
    if (index < 0 || index >= itemCount_) {
        row->setVisible(false);
        return;
    }
    row->setVisible(true);
    if (callback_) callback_(row, previous);
}

// Finds just the indices the rows hold at the moment; a hidden row past the end of the list still
// matches its tag.
engine::ui::Widget* KVerListView::getItem(int index) const {
    for (const auto& row : rows_)
        if (row->getTag() == index) return row.get();
    return nullptr;
}

void KVerListView::clear() {
    // Rows the caller placed itself stay where they are. rows_ is emptied after the loop, so its
    // references hold the widgets while they are being removed.
    if (addRows_) {
        for (const auto& row : rows_)
            if (row->getParent() == scrollView_->getInnerContainer()) scrollView_->removeChild(row.get());
    }
    rows_.clear();
    initialised_ = false;
}

void KVerListView::update(float dt) {
    (void)dt;
    if (!initialised_) return;
    const float y = scrollView_->getInnerContainerPosition().y;
    // Polls the offset, so drags, flings and jumps are handled alike, and a list at rest costs one
    // comparison.
    if (y != lastContainerY_) {
        lastContainerY_ = y;
        updateScroll();
    }
}

}  // namespace kavro
