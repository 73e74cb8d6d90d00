// A texture widget: a whole texture (or the part uvRect picks) stretched
// over the widget. Without a material it draws with the texture alone;
// texture widgets batch with each other only when they share both.
#pragma once

#include <memory>

#include "platform/engine/Rect.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {

class UITexture : public UIWidget {
public:
    std::shared_ptr<engine::Texture> mainTexture() const override { return _texture; }
    void SetMainTexture(std::shared_ptr<engine::Texture> texture);
    std::shared_ptr<engine::Material> material() const override { return _material; }
    void SetMaterial(std::shared_ptr<engine::Material> material);
    // The part of the texture shown, in texture coordinates; (0, 0, 1, 1)
    // until set.
    engine::Rect uvRect() const { return _uvRect; }
    void SetUVRect(engine::Rect rect);

    // Takes the shown part's size in pixels, then rounds as a widget does.
    void MakePixelPerfect() override;

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void OnFill(UIGeometry& geometry) override;

private:
    std::shared_ptr<engine::Texture> _texture;
    std::shared_ptr<engine::Material> _material;
    engine::Rect _uvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace citadel::uikit
