/*
 * Drives a stage run to its win popup and checks what the popup shows, what lands in the model and
 * in the key-value store, and how the animation unfolds. A test puts stage and score into the
 * shared model and usually goes through win(), which pins the boss clock before it opens the
 * popup. The final score is the stage score plus ten points for each second under 100, and its
 * ratio to the stage's threshold decides the stars. Texts and records exist as soon as the popup
 * opens, while stars, sparks and the count-up need realSeconds() to pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/platform/KeyValueStore.h"
#include "game/model/GameModel.h"
#include "game/stage/InGame.h"
#include "game/ui/GameInfoCon.h"
#include "unit/game/stage/StageRunFixture.h"

using kavro::InGame;
using testing_support::StageRunFixture;

namespace {

// A won stage: the score reached and the boss fight's real seconds on the HUD clock.
class WinPopupTest : public StageRunFixture {
protected:
    // Stage, score and clock have to be in place before showWinPopup(), which computes and stores
    // the results during the call. The lambda captures the seconds by value, so it stays valid
    // after win() returns.
    void win(int stage, int score, float bossSeconds) {
        model().currentStage = stage;
        model().score = score;
        run()->hudClock = [bossSeconds] { return bossSeconds; };
        run()->showWinPopup();
    }
    engine::Node* page() const { return find(run()->resultPopup, "win"); }
    std::string field(const char* name) const { return text(find(page(), name)); }
    // Reads the entry of the model's current stage, which is the stage last given to win(). The
    // index is unchecked, so currentStage must lie within the list.
    int stored(const std::vector<kavro::IntVal>& list) const {
        return list[static_cast<size_t>(model().currentStage)].getVal();
    }
    engine::Node* starCon() const { return find(page(), "starCon"); }
    // Sprites the bursts added beside the three star places.
    size_t burstSprites() const { return starCon()->getChildren().size() - 3; }
};

}  // namespace

TEST(ThreeStarScore, TableHasTwelveStagesAndNothingOutside) {
    const int expected[] = {2000, 2194, 2335, 2553, 2990, 2356, 6281, 5918, 6933, 8301, 11655, 26895};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(InGame::threeStarScore(i), expected[i]) << i;
    EXPECT_EQ(InGame::threeStarScore(-1), 0);
    EXPECT_EQ(InGame::threeStarScore(12), 0);
}

// One win and its expected outcome. For FastWin the bonus is (100 - 45.678) * 10 = 543.22, shown
// as 543, and the final score is stored as 3543. Time is cut rather than rounded: 45.678 s becomes
// "45.67" and 4567.
struct ResultCase {
    const char* name;
    int stage;
    int score;
    float bossSeconds;
    const char* bonusText;
    const char* timeText;
    const char* scoreText;
    int storedFinal;
    int storedTime;  // hundredths
    int stars;
};
// GoogleTest finds this by argument-dependent lookup and prints the result as the parameter in
// failure messages, so it has to stay in the same namespace as the struct.
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.name;
}

class WinResultsTest : public WinPopupTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(WinResultsTest, BonusFinalScoreAndStarsFollowTheBossTime) {
    const ResultCase& c = GetParam();
    win(c.stage, c.score, c.bossSeconds);
    EXPECT_EQ(field("bonusTf"), c.bonusText);
    EXPECT_EQ(field("timeTf"), c.timeText);
    EXPECT_EQ(field("scoreTf"), c.scoreText);
    // Opening the popup leaves the final score at 0 and the total empty. The count-up fills them
    // later, and no time passes in this test.
    EXPECT_EQ(field("finalScoreTf"), "0");
    EXPECT_EQ(field("totalScoreTf"), "");
    EXPECT_EQ(field("bestTimeTf"), "");  // nothing stored before this win
    EXPECT_EQ(field("bestScoreTf"), "");
    EXPECT_EQ(stored(model().finalScores), c.storedFinal);
    EXPECT_EQ(stored(model().bossTimes), c.storedTime);
    EXPECT_EQ(stored(model().stars), c.stars);
    // The model keeps the fraction that the stored score drops: 3543.22 here against 3543 in
    // finalScores for FastWin.
    EXPECT_NEAR(model().lastFinalScore, c.score + (100.f - c.bossSeconds) * 10.f, 0.01f);
    // The expected count follows the stage number: winning only stage 4 gives 5, although this
    // test never wins stages 0 to 3.
    EXPECT_EQ(model().starredStageCount, c.stage + 1);
    EXPECT_TRUE(run()->isStageOver);
}

// Three stars need the full threshold and two need ninety percent of it. Stage 1 asks for 2194, so
// the limit for two is 1974.6: a final 2000 earns two stars and 1974 just one. A boss time over
// 100 s costs points, as in 1000 + (100 - 120) * 10 = 800.
INSTANTIATE_TEST_SUITE_P(
    Stages, WinResultsTest,
    ::testing::Values(ResultCase{"FastWin", 0, 3000, 45.678f, "543", "45.67", "3 000", 3543, 4567, 3},
                      ResultCase{"SlowBossGivesNegativeBonus", 0, 1000, 120.f, "-200", "120.00", "1 000", 800, 12000,
                                 1},
                      ResultCase{"TwoStarsAtNinetyPercent", 1, 1000, 0.f, "1000", "0.00", "1 000", 2000, 0, 2},
                      ResultCase{"OneStarJustBelowNinetyPercent", 1, 974, 0.f, "1000", "0.00", "974", 1974, 0, 1},
                      // Stage 5's threshold is below stage 4's, stage 7's below stage 6's.
                      ResultCase{"Stage4", 4, 1400, 0.f, "1000", "0.00", "1 400", 2400, 0, 1},
                      ResultCase{"Stage5", 5, 1400, 0.f, "1000", "0.00", "1 400", 2400, 0, 3},
                      ResultCase{"Stage6", 6, 5000, 0.f, "1000", "0.00", "5 000", 6000, 0, 2},
                      ResultCase{"Stage7", 7, 5000, 0.f, "1000", "0.00", "5 000", 6000, 0, 3},
                      ResultCase{"LastStage", 11, 1234567, 50.f, "500", "50.00", "1 234 567", 1235067, 5000, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Records stored before the win, with time in hundredths of a second, and the texts they must
// produce. Zero stands for no record and gives an empty text.
struct BestCase {
    int storedTime;
    int storedFinal;
    const char* timeText;
    const char* scoreText;
};
void PrintTo(const BestCase& c, std::ostream* os) {
    *os << "stored time " << c.storedTime << " final " << c.storedFinal;
}

class WinBestTextTest : public WinPopupTest, public ::testing::WithParamInterface<BestCase> {};

TEST_P(WinBestTextTest, ShowsTheRecordsFromBeforeThisWin) {
    const BestCase& c = GetParam();
    // The win itself scores 110 in 99 s. That beats the stored 123.45 s and the stored score of 1,
    // yet the popup must still show those old values, so they have to be read before the new ones
    // replace them.
    model().bossTimes[2] = c.storedTime;
    model().finalScores[2] = c.storedFinal;
    win(2, 100, 99.f);
    EXPECT_EQ(field("bestTimeTf"), c.timeText);
    EXPECT_EQ(field("bestScoreTf"), c.scoreText);
}

INSTANTIATE_TEST_SUITE_P(Records, WinBestTextTest,
                         ::testing::Values(BestCase{500, 1234567, "5.00 s", "1 234 567"},
                                           BestCase{34, 999, "0.34 s", "999"}, BestCase{7, 1000, "0.07 s", "1 000"},
                                           BestCase{0, 0, "", ""}, BestCase{12345, 1, "123.45 s", "1"}));

TEST_F(WinPopupTest, AWorseSecondWinKeepsTheRecordsButCountsUpItsOwnScore) {
    win(3, 3000, 40.f);  // final 3600
    // Gives a second stage a score, so the total differs from stage 3's own best: 3600 + 500 =
    // 4100. The later 2400 must not enter that sum.
    model().stars[4] = 1;
    model().finalScores[4] = 500;
    win(3, 2000, 60.f);  // final 2400: slower and lower
    EXPECT_EQ(field("bestTimeTf"), "40.00 s");
    EXPECT_EQ(field("bestScoreTf"), "3 600");
    EXPECT_EQ(model().bossTimes[3].getVal(), 4000);
    EXPECT_EQ(model().finalScores[3].getVal(), 3600);
    EXPECT_EQ(model().stars[3].getVal(), 3);  // the first win's stars stay
    EXPECT_FLOAT_EQ(model().lastFinalScore, 2400.f);
    EXPECT_EQ(model().bestScore.getVal(), 4100);

    // Starts the count-up directly instead of waiting for the popup to drop in. It is still
    // between its ends after 0.5 s and finished by 1.1 s, and only then does the total appear.
    run()->animWinScore();
    realSeconds(0.5f);
    const std::string halfway = field("finalScoreTf");
    EXPECT_NE(halfway, "0");
    EXPECT_NE(halfway, "2 400");
    EXPECT_EQ(field("totalScoreTf"), "");
    realSeconds(0.6f);
    EXPECT_EQ(field("finalScoreTf"), "2 400");
    EXPECT_EQ(field("totalScoreTf"), "4 100");
}

TEST_F(WinPopupTest, ResultsAreStoredUnderThePlayedModeOnly) {
    for (int mode : {1, 2}) {
        // Drops what the previous round stored. Otherwise the second round would still find the
        // easy record and its check on the other key would fail.
        engine::KeyValueStore::getInstance().close();
        model().playMode = mode;
        model().loadGameData();
        win(5, 2000, 30.f);
        const char* own = mode == 1 ? kavro::GameModel::KEY_GAME_DATA_EASY : kavro::GameModel::KEY_GAME_DATA_HARD;
        const char* other = mode == 1 ? kavro::GameModel::KEY_GAME_DATA_HARD : kavro::GameModel::KEY_GAME_DATA_EASY;
        EXPECT_TRUE(engine::KeyValueStore::getInstance().hasKey(own)) << mode;
        EXPECT_FALSE(engine::KeyValueStore::getInstance().hasKey(other)) << mode;
        // Clears the values in memory, so the numbers checked after the reload can only come from
        // the store. The win was worth 2000 + 70 * 10 = 2700.
        model().finalScores[5] = 0;
        model().bossTimes[5] = 0;
        model().loadGameData();
        EXPECT_EQ(model().finalScores[5].getVal(), 2700) << mode;
        EXPECT_EQ(model().bossTimes[5].getVal(), 3000) << mode;
        EXPECT_EQ(model().stars[5].getVal(), 3) << mode;
    }
}

struct PassCase {
    int mode;
    int stage;
    bool passed;
};
void PrintTo(const PassCase& c, std::ostream* os) {
    *os << "mode " << c.mode << " stage " << c.stage;
}

class PassEasyTest : public WinPopupTest, public ::testing::WithParamInterface<PassCase> {};

// Both modes set the same key, and only stage 11, the last one, does so. A missing key reads as
// false through the default.
TEST_P(PassEasyTest, WinningTheLastStageInEitherModeMarksTheGamePassed) {
    model().playMode = GetParam().mode;
    model().loadGameData();
    win(GetParam().stage, 30000, 10.f);
    EXPECT_EQ(engine::KeyValueStore::getInstance().getBoolForKey(kavro::GameModel::KEY_PASS_EASY, false),
              GetParam().passed);
}

INSTANTIATE_TEST_SUITE_P(Modes, PassEasyTest,
                         ::testing::Values(PassCase{1, 11, true}, PassCase{2, 11, true}, PassCase{1, 10, false},
                                           PassCase{2, 0, false}));

// Stage 0 asks for 2000 points, so 500 gives one star, 1900 gives two (the limit is 1800) and 5000
// gives three.
struct StarAnimCase {
    int score;
    int bursts;
};
void PrintTo(const StarAnimCase& c, std::ostream* os) {
    *os << "score " << c.score << ", " << c.bursts << " stars";
}

class WinAnimationTest : public WinPopupTest, public ::testing::WithParamInterface<StarAnimCase> {};

TEST_P(WinAnimationTest, PopupDropsInThenEachEarnedStarBurstsAndTheScoreCountsUp) {
    // A boss time of exactly 100 s makes the bonus zero. The final score then equals the stage
    // score, which the comparison of the two texts near the end relies on.
    win(0, GetParam().score, 100.f);
    engine::Node* popup = run()->resultPopup;
    EXPECT_TRUE(shown(popup));
    EXPECT_TRUE(shown(page()));
    EXPECT_FALSE(shown(find(popup, "lose")));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(shown(find(find(starCon(), "star" + std::to_string(i)), "star"))) << i;
    EXPECT_FLOAT_EQ(popup->getPositionY(), 1920.f + 625.f);
    EXPECT_EQ(burstSprites(), 0u);

    realSeconds(0.55f);
    EXPECT_FLOAT_EQ(popup->getPositionY(), 960.f);
    // Star i lands 0.3 s after star i - 1 and bursts into a hundred sparks once it has faded in.
    realSeconds(0.05f);
    EXPECT_EQ(burstSprites(), 1u);
    realSeconds(0.4f);
    EXPECT_NE(run()->shakeAmplitude, 0.f);  // the burst set the screen swinging
    // One second in, the first star has burst: 1 + 100 sprites. With more stars earned the second
    // has landed as well but not burst yet, which makes 102, and a third is not due before 1.15 s.
    EXPECT_EQ(burstSprites(), GetParam().bursts == 1 ? 101u : 1u + 1u + 100u);

    // Sparks live at most 1.2 s; the landed stars stay.
    realSeconds(2.f);
    EXPECT_EQ(burstSprites(), static_cast<size_t>(GetParam().bursts));
    // The count-up started 1 s after the drop-in and is done by now.
    EXPECT_EQ(field("finalScoreTf"), field("scoreTf"));
    EXPECT_FLOAT_EQ(run()->shakeAmplitude, 0.f);
    EXPECT_FLOAT_EQ(scene()->getPositionY(), 0.f);
}

INSTANTIATE_TEST_SUITE_P(Stars, WinAnimationTest,
                         ::testing::Values(StarAnimCase{500, 1}, StarAnimCase{1900, 2}, StarAnimCase{5000, 3}));

// Skips win() because that would replace the run's clock. One second at full speed and one at a
// fifth must add up to 2 s; counting game time would give 1.2 s. The bonus is then (100 - 2) * 10
// = 980.
TEST_F(WinPopupTest, BossTimeIsTheHudClockInRealSeconds) {
    ASSERT_NE(scene()->infoCon, nullptr);
    scene()->infoCon->startTimeCount();
    realSeconds(1.f);
    engine::Director::getInstance()->setTimeScale(0.2f);  // the end of a stage slows the game, not the clock
    realSeconds(1.f);
    scene()->infoCon->stopTimeCount();
    realSeconds(1.f);
    model().currentStage = 0;
    model().score = 100;
    run()->showWinPopup();
    EXPECT_NEAR(model().bossTimes[0].getVal(), 200, 1);
    EXPECT_NEAR(model().lastFinalScore, 100.f + 980.f, 0.1f);
}

TEST_F(WinPopupTest, AStageRunThatIsGoneDoesNothingMoreAndLeavesOtherTimeoutsAlone) {
    engine::RefPtr<InGame> other(InGame::create());
    scene()->addChild(other.get());
    other->initView();
    model().score = 5000;
    other->hudClock = [] { return 100.f; };
    other->showWinPopup();
    realSeconds(0.55f);  // the popup is down: its star and count-up timeouts wait
    const size_t landed = burstSprites();
    // The next screen starts a timeout of its own while the stage run goes.
    bool nextScreensTimeoutFired = false;
    kcom::KTimerManager::getInstance()->setTimeout(
        1.f, [&nextScreensTimeoutFired] { nextScreensTimeoutFired = true; }, nullptr);
    other->removeFromParent();
    // Removing the node gives up the scene's hold on the run, and this gives up the test's own.
    // Both must go before the waiting timeouts come due.
    other = nullptr;
    realSeconds(2.f);
    EXPECT_TRUE(nextScreensTimeoutFired);
    EXPECT_EQ(burstSprites(), landed);      // no star landed for the stage run that is gone
    EXPECT_EQ(field("finalScoreTf"), "0");  // and no count-up ran
}
