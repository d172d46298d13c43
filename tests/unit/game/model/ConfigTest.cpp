/*
 * Feeds configuration files to the game model and checks which are accepted and how the others are
 * reported. A test writes its text into a temporary asset folder, lets the model load it and reads
 * back the state, the message and the stage data. Loading compares the file's MD5 digest with an
 * expected one before the content counts, so tests of the content pass the digest of their own
 * text. The digest function is checked by itself first, because the other tests build on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/model/ConfigDigest.h"
#include "unit/game/model/ModelFixture.h"
#include "unit/game/model/TestFiles.h"

namespace {

using kavro::GameModel;
using State = GameModel::ConfigState;

// Reads the file straight from a path set at build time, independent of the search paths that the
// fixture changes.
std::string packagedConfig() {
    return testing_support::ScratchDir::read(std::string(BRONTEL_TEST_CONFIG_JSON));
}

// Each test serves its own data/config.json from a temporary asset folder.
class ConfigTest : public testing_support::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // Replaces the search paths, so a load finds only what the test has served and reports a
        // missing file if it served nothing.
        engine::FileUtils::getInstance().setSearchPaths({dir.path()});
    }
    void serve(const std::string& text) { dir.write("data/config.json", text); }

    testing_support::ScratchDir dir;
};

TEST(ConfigDigest, Md5MatchesTheRfcVectors) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The length is passed along with the pointer. The last text has 80 bytes, more than MD5's
    // 64-byte block, so it also covers carrying state from one block to the next.
    for (const Case& c : cases) EXPECT_EQ(kavro::md5Hex(c.text.data(), c.text.size()), c.digest) << c.text;
}

TEST(ConfigDigest, ReferenceIsTheDigestOfTheCommittedFile) {
    std::string text = packagedConfig();
    ASSERT_FALSE(text.empty());
    // The file and the reference digest have to change together; editing only one of them fails
    // here.
    EXPECT_EQ(kavro::referenceConfigDigest(), kavro::md5Hex(text.data(), text.size()));
}

TEST_F(ConfigTest, PackagedFileIsAcceptedWithTwelveStages) {
    serve(packagedConfig());
    model().loadMapData();
    ASSERT_EQ(model().getConfigState(), State::OK) << model().getConfigMessage();
    EXPECT_TRUE(model().getConfigMessage().empty());
    EXPECT_TRUE(model().config["version"].is_string());
    ASSERT_EQ(model().config["map_data"].size(), 12u);
    // Stages are numbered 0 to 11, and each must have tasks for both values of the flag. Numbers
    // outside that range answer false instead of throwing.
    for (int stage = 0; stage < 12; ++stage) {
        EXPECT_TRUE(model().hasStageTasks(stage, false)) << stage;
        EXPECT_TRUE(model().hasStageTasks(stage, true)) << stage;
        EXPECT_FALSE(model().config["map_data"][stage]["tasks"].empty()) << stage;
    }
    EXPECT_FALSE(model().hasStageTasks(12, false));
    EXPECT_FALSE(model().hasStageTasks(-1, false));
}

TEST_F(ConfigTest, OneChangedByteIsRejectedAndNothingLoads) {
    std::string text = packagedConfig();
    size_t at = text.find("\"time\": 14");
    ASSERT_NE(at, std::string::npos);
    // In the text searched for, the quotes and name take offsets 0 to 5, the colon and space 6 and
    // 7, and the digits 8 and 9. Offset 9 is the 4, so 14 becomes 15.
    text[at + 9] = '5';  // still valid JSON, the boss now comes a second later
    serve(text);
    model().loadMapData();
    EXPECT_EQ(model().getConfigState(), State::DIGEST_MISMATCH);
    EXPECT_TRUE(model().config.is_null());
    EXPECT_FALSE(model().hasStageTasks(0, false));
    EXPECT_NE(model().getConfigMessage().find("config.json"), std::string::npos) << model().getConfigMessage();
}

TEST_F(ConfigTest, DigestStopsAtTheFirstNul) {
    // The NUL is built with a count because a literal "\0" would be appended as an empty string.
    // The bytes behind it make the file longer but must not enter the digest.
    serve(packagedConfig() + std::string(1, '\0') + "trailing bytes after the text");
    model().loadMapData();
    EXPECT_EQ(model().getConfigState(), State::OK) << model().getConfigMessage();
}

TEST_F(ConfigTest, FailedReloadKeepsTheConfigurationItHad) {
    serve(packagedConfig());
    model().loadMapData();
    ASSERT_EQ(model().getConfigState(), State::OK);
    // The state describes the latest attempt, while the data stays that of the last successful
    // load.
    serve("{}");
    model().loadMapData();
    EXPECT_EQ(model().getConfigState(), State::DIGEST_MISMATCH);
    EXPECT_TRUE(model().hasStageTasks(3, false));
}

// A configuration `depth` levels deep: the top object, "map_data", a stage and arrays in it down to the depth.
std::string nested(size_t depth) {
    // The text already has four levels: the object, the map_data array, the stage and the
    // innermost array. The loops start at 4 for that reason, so nested(6) wraps two more arrays
    // around it.
    std::string text = "{\"version\": \"1\", \"map_data\": [{\"tasks\": 5, \"deep\": ";
    for (size_t i = 4; i < depth; ++i) text += '[';
    text += "[]";
    for (size_t i = 4; i < depth; ++i) text += ']';
    return text + "}]}";
}

// Files whose digest is right but whose content is not a configuration, checked against their own digest.
TEST_F(ConfigTest, ContentThatIsNotAConfigurationIsReported) {
    struct Case {
        std::string text;
        State state;
    };
    const Case cases[] = {
        {"{\"version\": \"1\", \"map_data\": [", State::BAD_JSON},
        {"", State::BAD_JSON},
        {"[1, 2]", State::BAD_FORMAT},
        {"{\"version\": 3, \"map_data\": []}", State::BAD_FORMAT},
        {"{\"map_data\": []}", State::BAD_FORMAT},
        {"{\"version\": \"1\", \"map_data\": {}}", State::BAD_FORMAT},
        {"{\"version\": \"1\"}", State::BAD_FORMAT},
        {"{\"version\": \"1\", \"map_data\": [{\"tasks\": 5}]}", State::OK},
        // Nesting: the deepest accepted, one level more, and deep enough to run a recursive copy out of stack.
        {nested(GameModel::MAX_CONFIG_DEPTH), State::OK},
        {nested(GameModel::MAX_CONFIG_DEPTH + 1), State::BAD_FORMAT},
        {nested(100000), State::BAD_FORMAT},
    };
    for (const Case& c : cases) {
        // A failed load keeps earlier data, so without a reset one case could answer with the
        // configuration of the case before.
        model().reset();
        serve(c.text);
        // Passing the text's own digest gets it past the digest check, so the outcome depends on
        // the content alone.
        model().loadMapData(GameModel::CONFIG_FILE, kavro::md5Hex(c.text.data(), c.text.size()));
        EXPECT_EQ(model().getConfigState(), c.state) << c.text;
        EXPECT_EQ(model().getConfigMessage().empty(), c.state == State::OK) << c.text;
        EXPECT_FALSE(model().hasStageTasks(0, false)) << c.text;  // "tasks" must be an array
    }
}

TEST_F(ConfigTest, MissingAndOversizedFilesAreReported) {
    model().loadMapData();
    EXPECT_EQ(model().getConfigState(), State::MISSING);
    EXPECT_NE(model().getConfigMessage().find("config.json"), std::string::npos) << model().getConfigMessage();

    // A file of exactly BUFFER_SIZE bytes is already too large. Its digest is correct, so only the
    // size can be the reason for refusing it.
    std::string big(GameModel::BUFFER_SIZE, ' ');
    serve(big);
    model().loadMapData(GameModel::CONFIG_FILE, kavro::md5Hex(big.data(), big.size()));
    EXPECT_EQ(model().getConfigState(), State::TOO_LARGE);
    EXPECT_TRUE(model().config.is_null());
}

}  // namespace
