/*
 * Draws one atlas sprite as a single quad or as up to nine. The atlas is either set directly or
 * looked up by name on first need, and the material, texture, sprite data and fill all reach it
 * through resolvedAtlas. The setters that change what is drawn mark the widget as changed and
 * return early when nothing differs. OnFill leaves out the trimmed margin first and then cuts what
 * remains along the borders.
 */
#include "platform/ui/UISprite.h"

#include <algorithm>

#include "platform/engine/PixelTexture.h"
#include "platform/ui/UIAtlas.h"

namespace citadel::uikit {
namespace {

// Splits [lo, hi] at lo + a and hi - b, shrinking both evenly when the
// widget is smaller than the two borders.
void Cuts(float lo, float hi, float a, float b, float out[4]) {
    const float span = hi - lo;
    // Borders of 20 and 40 on a span of 30 are halved to 10 and 20, so both inner cuts meet at 10
    // and the middle part has no width. The second test keeps the division away from zero.
    if (a + b > span && a + b > 0.0f) {
        const float k = span / (a + b);
        a *= k;
        b *= k;
    }
    out[0] = lo;
    out[1] = lo + a;
    out[2] = hi - b;
    out[3] = hi;
}

}  // namespace

void UISprite::SetAtlas(std::shared_ptr<UIAtlas> atlas) {
    if (atlas == _atlas) return;
    _atlas = std::move(atlas);
    // Marks the atlas as set directly, so a later SetAtlasName does not let it go.
    _foundByName = false;
    MarkAsChanged();
}

void UISprite::SetAtlasName(std::string name) {
    if (name == _atlasName) return;
    _atlasName = std::move(name);
    // An atlas found under the old name is let go; one set directly stays.
    if (_atlas && _atlas->name() != _atlasName && _foundByName) _atlas.reset();
    MarkAsChanged();
}

void UISprite::SetSpriteName(std::string name) {
    if (name == _spriteName) return;
    _spriteName = std::move(name);
    MarkAsChanged();
}

void UISprite::SetType(Type type) {
    if (type == _type) return;
    _type = type;
    MarkAsChanged();
}

UIAtlas* UISprite::resolvedAtlas() const {
    // A lookup that finds nothing leaves _atlas empty, so the next call tries again and an atlas
    // that becomes available later is still picked up. The members are mutable because const
    // getters come through here.
    if (!_atlas && !_atlasName.empty()) {
        _atlas = UIAtlas::Find(_atlasName);
        _foundByName = static_cast<bool>(_atlas);
    }
    return _atlas.get();
}

const UISpriteData* UISprite::GetAtlasSprite() const {
    const UIAtlas* a = resolvedAtlas();
    return a ? a->GetSprite(_spriteName) : nullptr;
}

void UISprite::MakePixelPerfect() {
    const UISpriteData* s = GetAtlasSprite();
    if (s && _type == Type::Simple) {
        SetWidth(s->fullWidth());
        SetHeight(s->fullHeight());
    }
    UIWidget::MakePixelPerfect();
}

std::shared_ptr<engine::Material> UISprite::material() const {
    const UIAtlas* a = resolvedAtlas();
    return a ? a->material() : nullptr;
}

std::shared_ptr<engine::Texture> UISprite::mainTexture() const {
    const UIAtlas* a = resolvedAtlas();
    return a ? std::shared_ptr<engine::Texture>(a->texture()) : nullptr;
}

void UISprite::OnFill(UIGeometry& geometry) {
    const UIAtlas* atlas = resolvedAtlas();
    const UISpriteData* s = atlas ? atlas->GetSprite(_spriteName) : nullptr;
    // Without sprite data or with an empty sprite nothing is added to the geometry.
    if (!s || s->width == 0 || s->height == 0) return;
    const engine::Vector4 r = localRect();
    const engine::Color c = color();
    // The trimmed margin stays empty, in proportion to the widget's size.
    const float sx = (r.z - r.x) / static_cast<float>(s->fullWidth());
    const float sy = (r.w - r.y) / static_cast<float>(s->fullHeight());
    // A margin of 10 in a full width of 100, on a widget 200 wide starting at -100, gives a scale
    // of 2 and a left edge of -80.
    const float left = r.x + static_cast<float>(s->paddingLeft) * sx;
    const float right = r.z - static_cast<float>(s->paddingRight) * sx;
    const float bottom = r.y + static_cast<float>(s->paddingBottom) * sy;
    const float top = r.w - static_cast<float>(s->paddingTop) * sy;
    const engine::Rect uv = atlas->UVOf(*s);

    if (_type == Type::Simple || !s->hasBorder()) {
        geometry.AddQuad(engine::Rect::MinMaxRect(left, bottom, right, top), uv, c);
        return;
    }
    float xs[4], ys[4], us[4], vs[4];
    // Border pixels count as widget units here, so the corners keep their size while the middle
    // stretches.
    Cuts(left, right, static_cast<float>(s->borderLeft), static_cast<float>(s->borderRight), xs);
    Cuts(bottom, top, static_cast<float>(s->borderBottom), static_cast<float>(s->borderTop), ys);
    const float tw = static_cast<float>(atlas->texture()->width());
    const float th = static_cast<float>(atlas->texture()->height());
    us[0] = uv.x;
    // Border pixels become a share of the whole texture: 8 pixels of 256 are 0.03125. These cuts
    // are not shrunk with the widget, so on a small widget the whole border image is squeezed into
    // the smaller part.
    us[1] = uv.x + static_cast<float>(s->borderLeft) / tw;
    us[2] = uv.x + uv.width - static_cast<float>(s->borderRight) / tw;
    us[3] = uv.x + uv.width;
    vs[0] = uv.y;
    vs[1] = uv.y + static_cast<float>(s->borderBottom) / th;
    vs[2] = uv.y + uv.height - static_cast<float>(s->borderTop) / th;
    vs[3] = uv.y + uv.height;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Parts without width or height are skipped, such as a missing border or a middle
            // closed up by Cuts.
            if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue;
            geometry.AddQuad(engine::Rect::MinMaxRect(xs[col], ys[row], xs[col + 1], ys[row + 1]),
                             engine::Rect::MinMaxRect(us[col], vs[row], us[col + 1], vs[row + 1]), c);
        }
}

std::shared_ptr<engine::Component> UISprite::CopyForClone() const {
    return CopyAs<UISprite>([this](UISprite& copy) {
        CopyWidgetInto(copy);
        copy._atlas = _atlas;
        copy._atlasName = _atlasName;
        copy._spriteName = _spriteName;
        copy._type = _type;
        // Goes along with the atlas, so a renamed clone lets go of a found atlas just as its
        // source would.
        copy._foundByName = _foundByName;
    });
}

}  // namespace citadel::uikit
