#pragma once

#include <cstddef>
#include <string>

namespace kavro {

// MD5 (RFC 1321) of `size` bytes as 32 lowercase hexadecimal characters.
std::string md5Hex(const char* data, size_t size);

// The digest of the data/config.json the game was built with, computed by the build.
const char* referenceConfigDigest();

}  // namespace kavro
