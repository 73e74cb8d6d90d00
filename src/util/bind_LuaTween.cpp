/*
 * Exposes the LuaTween helpers to scripts as a class in the global namespace. Calls that start a
 * tween go straight to LuaTween, while Loops first turns the script's loop number into a LoopType.
 */
#include <fmt/format.h>

#include "platform/engine/AudioSource.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/Transform.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIWidget.h"
#include "util/LuaTween.h"
#include "util/detail/Bindings.h"

namespace citadel::util {
namespace {

using citadel::engine::Transform;
using citadel::tween::LoopType;

// Scripts pass the loop type as a number (LoopType.Yoyo is 1).
LoopType ToLoopType(int type) {
    // The range is tested before the cast, so a bad number becomes a script error here instead of
    // an enum value that names no loop type. Both ends, 0 and Incremental, are accepted.
    if (type < 0 || type > static_cast<int>(LoopType::Incremental))
        throw ScriptError(fmt::format("Loops: no loop type {}", type));
    return static_cast<LoopType>(type);
}

}  // namespace

void Bind_LuaTween(lua::LuaState& state) {
    using namespace citadel::lua;
    using TweenPtr = LuaTween::TweenPtr;
    Namespace(state, "")
        .Class<LuaTween>("LuaTween")
        .Constructor<>()
        .Function("DOLocalMoveY", &LuaTween::DOLocalMoveY)
        .Function("DOLocalMoveY", [](Transform* target, float endValue, float duration) {
            // A function pointer does not carry default arguments, so the shorter call needs its
            // own overload. DOKill and Loops are registered twice for the same reason.
            return LuaTween::DOLocalMoveY(target, endValue, duration);
        })
        .Function("DOKill", &LuaTween::DOKill)
        .Function("DOKill", [](engine::Component* target) { return LuaTween::DOKill(target); })
        .Function("OnComplete", &LuaTween::OnComplete)
        .Function("Loops", [](TweenPtr t, int l, int type) { return LuaTween::Loops(std::move(t), l, ToLoopType(type)); })
        .Function("Loops", [](TweenPtr t, int l) { return LuaTween::Loops(std::move(t), l); })
        .Function("DOMove", &LuaTween::DOMove)
        .Function("DOLocalMove", &LuaTween::DOLocalMove)
        .Function("DOJump", &LuaTween::DOJump)
        .Function("DOScale", &LuaTween::DOScale)
        .Function("DoRotate", &LuaTween::DoRotate)
        .Function("VolumeFade", &LuaTween::VolumeFade)
        .Function("DoWidgetSize", &LuaTween::DoWidgetSize);
}

}  // namespace citadel::util
