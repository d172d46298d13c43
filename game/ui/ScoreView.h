#pragma once

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "game/model/GameModel.h"

namespace engine::ui {
class Layout;
class Text;
class Widget;
}  // namespace engine::ui

namespace kavro {

class KVerListView;

// One leaderboard list: the rows of the data shown through a recycling list in a list area of the layout,
// each row a copy of the area's "baseItem" (rank, name, score, avatar).
class ScoreView : public engine::Node {
public:
    static constexpr size_t NAME_LIMIT = 18;  // characters shown before "..."
    // Room kept between a name and its row's score.
    static constexpr float NAME_GAP = 24.f;
    static constexpr const char* DEFAULT_AVATAR = "ui/icons/default_avatar.png";
    // Shown in the list's place when a reply holds no rows.
    static constexpr const char* NO_SCORES = "No scores yet.";
    static constexpr uint8_t EVEN_ROW_OPACITY = 150;
    static constexpr uint8_t ODD_ROW_OPACITY = 50;
    // Share of the avatar box the picture fills.
    static constexpr float AVATAR_FIT = 0.9f;

    static ScoreView* create();

    // Keeps the area and takes its "baseItem" out of it as the row template.
    void initView(engine::ui::Layout* layout);
    // Shows these rows, replacing the list view of any earlier data (and any message).
    void initScoreItems(const std::vector<ScoreItemData>& rows);
    // A line in the list's place (the area's "messageTf"), such as why there are no rows; empty hides it.
    void showMessage(const std::string& text);
    std::string getMessage() const;
    void updateListView();
    // Fills a row widget from the data index in its tag.
    void updateItem(engine::ui::Widget* row);

    engine::ui::Layout* getLayout() const { return layout_; }
    engine::ui::Widget* getRowTemplate() const { return rowTemplate_.get(); }
    KVerListView* getListView() const { return listView_.get(); }
    const std::vector<ScoreItemData>& getRows() const { return rows_; }

    // A name as a row shows it: control characters blanked, cut to NAME_LIMIT characters (not bytes) and "...".
    static std::string shownName(const std::string& name);
    // Shows the text, cut at a character boundary and ended with "..." where it is wider than `width`.
    static void fitText(engine::ui::Text* tf, const std::string& text, float width);
    // Decimal digits with a space between groups of three: 1234567 is "1 234 567".
    static std::string formatScore(int value);

protected:
    ScoreView() = default;
    ~ScoreView() override;

private:
    void updateAvatar(engine::Node* avatar, const std::string& avatarKey);

    engine::ui::Layout* layout_ = nullptr;  // a node of the scene's tree, which outlives this view
    engine::ui::Text* message_ = nullptr;   // inside layout_
    engine::RefPtr<engine::ui::Widget> rowTemplate_;
    engine::RefPtr<KVerListView> listView_;
    std::vector<ScoreItemData> rows_;
};

}  // namespace kavro
