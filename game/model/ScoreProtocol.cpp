#include "game/model/ScoreProtocol.h"

#include "game/model/ByteScramble.h"
#include "game/model/KStringUtils.h"

namespace kavro {
namespace ScoreProtocol {

std::string encodeBody(const std::string& message) {
    if (message.size() >= BUFFER_SIZE) return std::string();
    std::string payload(message);
    // Scrambled ASCII never holds a NUL, so the text is whole; a NUL in the message would have ended it there.
    size_t nul = payload.find('\0');
    if (nul != std::string::npos) payload.resize(nul);
    k_encodeBuff7(&payload[0], payload.size());
    kcom::KStringUtils::escape(payload);
    return FIELD + payload;
}

BodyError decodeBody(const std::string& body, std::string& message) {
    if (body.compare(0, FIELD_LENGTH, FIELD) != 0) return BodyError::NO_FIELD;
    if (body.size() > MAX_BODY) return BodyError::TOO_LARGE;
    std::string text;
    text.reserve(body.size() - FIELD_LENGTH);
    for (size_t at = FIELD_LENGTH; at < body.size();) {
        if (body.compare(at, 5, AMP_ESCAPE) == 0) {
            text += '&';
            at += 5;
        } else {
            text += body[at++];
        }
    }
    if (text.size() >= BUFFER_SIZE) return BodyError::TOO_LARGE;
    // The game's buffer is a C string: a NUL cannot have been sent.
    if (text.find('\0') != std::string::npos) return BodyError::BAD_SCRAMBLING;
    k_decodeBuff7(&text[0], text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E) return BodyError::BAD_SCRAMBLING;
    }
    message = std::move(text);
    return BodyError::NONE;
}

}  // namespace ScoreProtocol
}  // namespace kavro
