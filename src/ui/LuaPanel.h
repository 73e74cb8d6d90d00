// Forwards a panel object's lifecycle to its script functions: "Start" in
// the first frame after the component starts, "OnEnable", "OnDisable",
// "OnDestroy" (then the functions are released), and "OnRecycle" when
// scripts return a pooled panel. canPool is for the scripts that pool
// panels; the component does not read it.
#pragma once

#include "ui/LuaBehaviour.h"

namespace Core::Common {

class LuaPanel : public LuaBehaviour {
public:
    bool canPool = false;

    void OnRecycle();

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace Core::Common
