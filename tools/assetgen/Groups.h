#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Output.h"

namespace assetgen {

// One unit of generation: a sheet, a tile set, a sound set. Each runs on its own,
// so the build can run them side by side and redo only the ones it must.
struct Group {
    std::string name;
    std::function<void(Output&)> generate;
};

const std::vector<Group>& groups();
const Group* findGroup(const std::string& name);

}  // namespace assetgen
