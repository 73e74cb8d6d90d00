// Small UI components and utilities scripts use directly: the system tip
// dialog, a centring list that names its centred child, a drag-and-drop
// item with script callbacks, a one-shot blurred capture, a click sound, a
// sprite frame animation, a cache of native pictures, and two components
// that only carry data. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/engine/Callback.h"
#include "platform/engine/Component.h"
#include "platform/engine/RenderTarget.h"
#include "platform/ui/UICentreOnChild.h"
#include "platform/ui/UIDragItem.h"
#include "platform/ui/UIEventHandler.h"
#include "ui/ListDelegate.h"

namespace citadel::engine {
class PixelTexture;
}
namespace citadel::uikit {
class UIAtlas;
class UISprite;
}  // namespace citadel::uikit

// The system tip dialog. At most one exists; only the newest ShowTip's
// template, when it arrives, makes one; an arrival superseded by a newer
// ShowTip or by CloseTip gives its template back at once.
class TipUI {
public:
    static constexpr const char* kTemplatePath = "Appsources/UI_SysTipPanel";

    static void ShowTip(const std::string& tip, citadel::Callback<> onOK, citadel::Callback<> onCancel,
                        const std::string& okText, const std::string& cancelText);
    static void CloseTip();
    // The dialog shown now; nullptr when none.
    static citadel::engine::GameObject* current();
};

class MyUICenterOnChild : public citadel::uikit::UICentreOnChild {
public:
    using OnFinishedCallback = ListDelegate<MyUICenterOnChild, std::string>;

    OnFinishedCallback onFinishedHandler;
    OnFinishedCallback onPressedHandler;

    // Calls onPressedHandler with the centred object's name.
    void OnPressCentered();

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void Start() override;

private:
    std::string CenteredName() const;
};

class UIDragDropListener : public citadel::uikit::UIDragItem {
public:
    citadel::Callback<citadel::engine::GameObject*> onDragStart;
    citadel::Callback<citadel::engine::GameObject*> onDragDrop;

    void OnDragStart() override;
    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void OnDragDropRelease(citadel::engine::GameObject* surface) override;
    void PrepareClone(citadel::uikit::UIDragItem& copy) override;
};

class UIBlurMBCreate : public citadel::engine::Component {
public:
    // The format asked for; the engine draws every colour target with 8-bit
    // channels, so all of them are made as such.
    enum class Format { RGB565, ARGB32, ARGBHalf };

    static int M_Layer;
    static int tWidth;
    static int tHeight;
    static int depth;
    static Format rtf;

    std::shared_ptr<citadel::engine::RenderTarget> Texture;
    citadel::engine::Handle<citadel::engine::Component> _effect;

    // Renders the main camera once into Texture (with only M_Layer, or the
    // layer "Default" when it is 0, and the blur effect on) and calls
    // `callFunc` with it once.
    void Create(citadel::Callback<std::shared_ptr<citadel::engine::RenderTarget>> callFunc);

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void Awake() override;
    void OnDestroy() override;
};

class UIOnclickSound : public citadel::engine::Component, public citadel::uikit::UIEventHandler {
public:
    std::string soundName;
    void OnClick() override;
    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;
};

class UISpriteEffect : public citadel::engine::Component {
public:
    std::string effect_prefix;
    int maxFrame = 0;
    int fps = 30;
    int curFrame = 1;
    citadel::engine::Handle<citadel::uikit::UISprite> sprite;
    int frameTime = 33;
    float curTime = 0.0f;

    // One frame of `milliseconds`; Update steps by the frame time.
    void Step(float milliseconds);
    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void Update() override;
};

class GetObjectC_UI {
public:
    static std::shared_ptr<citadel::engine::PixelTexture> GetTexture2D(const std::string& imageName);
    static std::string _GetImage(const std::string& imageName);
    static void Forget();
};

class UISpriteTexcoordRate : public citadel::engine::Component {
public:
    float widthRate = 0.0f;
    float heightRate = 0.0f;
    float xOffsetRate = 0.0f;
    float yOffsetRate = 0.0f;
    citadel::engine::Handle<citadel::uikit::UISprite> sprite;
    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;
};

class RichTextParams : public citadel::engine::Component {
public:
    std::shared_ptr<citadel::uikit::UIAtlas> atlas;
    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;
};
