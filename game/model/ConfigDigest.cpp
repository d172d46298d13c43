/*
 * Computes MD5 digests and supplies the build's reference digest, against which the configuration
 * can be compared.
 */
#include "game/model/ConfigDigest.h"

#include "engine/core/Md5.h"
#include "game/model/ConfigReference.h"

namespace kavro {

std::string md5Hex(const char* data, size_t size) {
    return engine::Md5::hex(data, size);
}

const char* referenceConfigDigest() {
    return BRONTEL_CONFIG_JSON_MD5;
}

}  // namespace kavro
