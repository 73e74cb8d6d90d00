/*
 * Draws one texture as a single quad and keeps the widget's change state in step with it. The
 * setters return early on an equal value, so the panel is asked to refill only after a real
 * change; OnFill then hands the rectangle, the UV part and the colour to the geometry.
 */
#include "platform/ui/UITexture.h"

#include <cmath>

#include "platform/engine/Material.h"
#include "platform/engine/Texture.h"

namespace citadel::uikit {

void UITexture::SetMainTexture(std::shared_ptr<engine::Texture> texture) {
    if (texture == _texture) return;
    _texture = std::move(texture);
    MarkAsChanged();
}

void UITexture::SetMaterial(std::shared_ptr<engine::Material> material) {
    if (material == _material) return;
    _material = std::move(material);
    MarkAsChanged();
}

void UITexture::SetUVRect(engine::Rect rect) {
    if (rect == _uvRect) return;
    _uvRect = rect;
    MarkAsChanged();
}

void UITexture::MakePixelPerfect() {
    if (_texture) {
        // A UV rectangle of negative size still needs a positive widget size, hence fabs: a
        // 256-pixel texture with a UV width of -0.5 gives 128. Without it SetWidth would clamp the
        // result to 0.
        SetWidth(static_cast<int>(std::lround(static_cast<float>(_texture->width()) * std::fabs(_uvRect.width))));
        SetHeight(static_cast<int>(std::lround(static_cast<float>(_texture->height()) * std::fabs(_uvRect.height))));
    }
    UIWidget::MakePixelPerfect();
}

void UITexture::OnFill(UIGeometry& geometry) {
    if (!_texture) return;
    const engine::Vector4 r = localRect();
    geometry.AddQuad(engine::Rect::MinMaxRect(r.x, r.y, r.z, r.w), _uvRect, color());
}

std::shared_ptr<engine::Component> UITexture::CopyForClone() const {
    return CopyAs<UITexture>([this](UITexture& copy) {
        CopyWidgetInto(copy);
        copy._texture = _texture;
        copy._material = _material;
        copy._uvRect = _uvRect;
    });
}

}  // namespace citadel::uikit
