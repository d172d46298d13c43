#pragma once

#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/Layout.h"

namespace engine::ui {
class ScrollView;
class Widget;
}  // namespace engine::ui

namespace kavro {

// A vertical list over a scroll view that owns only enough row widgets to fill the visible band and moves them
// (with new data) from one end to the other as the list scrolls. Each row carries its data index as its tag;
// the row for index k always sits at rowY(k) in the inner container.
class KVerListView : public engine::ui::Layout {
public:
    // Fills `row` for the index now in its tag; `previousTag` is the index it showed before.
    using ItemCallback = std::function<void(engine::ui::Widget* row, int previousTag)>;

    static KVerListView* create();
    bool init() override;

    // width/height: the visible area; overscan: the band above and below it kept filled; rows: the row widgets
    // in top-to-bottom order, tagged 0, 1, ...; addRows: put them into the scroll view. Does nothing without
    // rows.
    void initialize(float width, float height, float overscan, float spacing, int itemCount,
                    const std::vector<engine::ui::Widget*>& rows, ItemCallback callback, bool addRows,
                    float bottomSpace);
    // Moves rows so the band around the current scroll offset is covered.
    void updateScroll();
    // Re-fills every row that lies in the band, under its current index.
    void refresh();
    // Gives `row` the index; hides it outside [0, itemCount), else shows and fills it.
    void updateItem(engine::ui::Widget* row, int index);
    // The row showing `index`, or null.
    engine::ui::Widget* getItem(int index) const;
    // Takes the rows out of the scroll view (if this list added them) and forgets them.
    void clear();

    void update(float dt) override;

    engine::ui::ScrollView* getScrollView() const { return scrollView_.get(); }
    const std::vector<engine::RefPtr<engine::ui::Widget>>& getRows() const { return rows_; }
    bool isInitialised() const { return initialised_; }
    int getItemCount() const { return itemCount_; }
    float getItemHeight() const { return itemHeight_; }
    float getSpacing() const { return spacing_; }
    float getInnerHeight() const { return innerHeight_; }
    // Where the row holding data index k sits in the inner container.
    float rowY(int index) const;
    // The band to keep filled, in inner-container coordinates, for the current scroll offset.
    float bandBottom() const;
    float bandTop() const;

protected:
    KVerListView() = default;
    ~KVerListView() override;

private:
    void moveRow(engine::ui::Widget* row, float dy, int index);

    engine::RefPtr<engine::ui::ScrollView> scrollView_;
    std::vector<engine::RefPtr<engine::ui::Widget>> rows_;
    ItemCallback callback_;
    float width_ = 0.f, height_ = 0.f;
    float itemWidth_ = 0.f, itemHeight_ = 0.f;
    float spacing_ = 0.f, margin_ = 0.f;
    float overscan_ = 0.f;
    float bottomSpace_ = 0.f;
    float innerHeight_ = 0.f;
    int itemCount_ = 0;
    bool addRows_ = false;
    float lastContainerY_ = 0.f;
    bool initialised_ = false;
};

}  // namespace kavro
