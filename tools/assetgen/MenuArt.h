#pragma once

#include <vector>

#include "Effects.h"

namespace assetgen {

// Pickup icons ("game_items" sheet).
std::vector<NamedImage> itemFrames();
// Bars, backgrounds, buttons, panels ("common" sheet).
std::vector<NamedImage> commonFrames();
// Icons, stars, toggles, stage entries ("ui" sheet).
std::vector<NamedImage> uiFrames();
// Loose copies for the loading screen, which shows before any sheet is registered.
Rgba menuBackgroundImage();
Rgba logoImage();
Rgba loadingIconImage();

}  // namespace assetgen
