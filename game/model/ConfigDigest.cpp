#include "game/model/ConfigDigest.h"

#include <openssl/evp.h>

#include "game/model/ConfigReference.h"

namespace kavro {

std::string md5Hex(const char* data, size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr) != 1) return std::string();
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0xF]);
    }
    return out;
}

const char* referenceConfigDigest() {
    return BRONTEL_CONFIG_JSON_MD5;
}

}  // namespace kavro
