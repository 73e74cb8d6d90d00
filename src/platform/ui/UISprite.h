// A sprite widget: one sprite of an atlas, drawn whole and stretched
// (Simple) or as nine parts whose borders keep their size in pixels
// (Sliced; a sprite without a border draws as Simple). Sprites of one atlas
// share the atlas's material and batch together.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/UIWidget.h"

namespace citadel::uikit {

class UIAtlas;
struct UISpriteData;

class UISprite : public UIWidget {
public:
    enum class Type { Simple, Sliced };

    const std::shared_ptr<UIAtlas>& atlas() const { return _atlas; }
    void SetAtlas(std::shared_ptr<UIAtlas> atlas);
    // The name of an atlas to take (UIAtlas::Find) when none is set; the
    // sprite holds the atlas it found from then on.
    const std::string& atlasName() const { return _atlasName; }
    void SetAtlasName(std::string name);
    const std::string& spriteName() const { return _spriteName; }
    void SetSpriteName(std::string name);
    Type type() const { return _type; }
    void SetType(Type type);
    // The sprite drawn; nullptr without an atlas or with an unknown name.
    const UISpriteData* GetAtlasSprite() const;

    // Takes the sprite's size in pixels (its trimmed margin included), then
    // rounds as a widget does. Nothing for a sliced sprite's size.
    void MakePixelPerfect() override;

    std::shared_ptr<engine::Material> material() const override;
    std::shared_ptr<engine::Texture> mainTexture() const override;

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void OnFill(UIGeometry& geometry) override;

private:
    UIAtlas* resolvedAtlas() const;

    mutable std::shared_ptr<UIAtlas> _atlas;
    mutable bool _foundByName = false;
    std::string _atlasName;
    std::string _spriteName;
    Type _type = Type::Simple;
};

}  // namespace citadel::uikit
