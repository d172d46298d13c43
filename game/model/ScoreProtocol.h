#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the game and brontel-server agree on for a score exchange: the paths, the form field, the scrambling
// of the message and its integrity word. No engine, no model: the server builds this file too.
namespace kavro {
namespace ScoreProtocol {

constexpr const char* SCORE_PATH = "/score.php";
constexpr const char* HIGH_SCORE_PATH = "/high_score.php";
constexpr const char* FIELD = "data=";
constexpr size_t FIELD_LENGTH = 5;
constexpr const char* AMP_ESCAPE = "_amp;";
// The working buffer on either side: a message, or a reply, is shorter.
constexpr size_t BUFFER_SIZE = 2048000;
// The longest body a message that fits the buffer can give: every byte scrambled to "&", written "_amp;".
constexpr size_t MAX_BODY = FIELD_LENGTH + 5 * (BUFFER_SIZE - 1);
constexpr int STAGE_COUNT = 12;

// The two values of the integrity word shipped with the game; a server is set to the same ones.
constexpr uint32_t DEFAULT_KEY = 0x6B3A91D5u;
constexpr uint32_t DEFAULT_STAGE_MULTIPLIER = 2654435761u;

inline uint32_t integrityWord(uint32_t userRandom, uint64_t userStartTime, uint32_t stage, uint32_t multiplier,
                              uint32_t key) {
    return userRandom ^ static_cast<uint32_t>(userStartTime & 0xFFFFFFFFull) ^
           static_cast<uint32_t>(userStartTime >> 32) ^ (stage * multiplier) ^ key;
}

// "data=" and the scrambled message with every "&" written "_amp;". Empty when the message does not fit.
std::string encodeBody(const std::string& message);

enum class BodyError { NONE, NO_FIELD, TOO_LARGE, BAD_SCRAMBLING };
// The message inside a request body. The text must come back as printable ASCII: the game escapes everything
// else, so anything more is a body the game did not scramble.
BodyError decodeBody(const std::string& body, std::string& message);

}  // namespace ScoreProtocol
}  // namespace kavro
