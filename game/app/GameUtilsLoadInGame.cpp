#include "game/app/BaseGameScene.h"
#include "game/app/GameUtils.h"
#include "game/ui/LoadingScene.h"

namespace kavro::GameUtils {

void loadInGame(BaseGameScene* current) {
    // A fresh loading scene: it loads the in-game assets and then puts a new in-game scene in its place.
    LoadingScene::enterStage(current);
}

}  // namespace kavro::GameUtils
