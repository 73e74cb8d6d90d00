// Makes the tween type and LoopType visible to every script state created
// from now on (tweens come back from the framework's tween operations).
#pragma once

namespace citadel::tween {

void RegisterTweenBindings();

}  // namespace citadel::tween
