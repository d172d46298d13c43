#pragma once

#include <cstdint>

namespace engine {

// 16-bit indices: a batch holds at most this many vertices.
inline constexpr uint32_t kMaxBatchVertices = 65536;

}  // namespace engine
