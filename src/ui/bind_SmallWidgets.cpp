/*
 * Registers a set of small UI classes with the Lua state, so that scripts can call their
 * functions, reach their fields and hang callbacks on them. TipUI and GetObjectC_UI are bound
 * without a base and offer only functions; the widgets are bound on the engine's Component.
 * Members pass straight through where the types fit, and small lambdas step in for optional texts,
 * nullable delegates and held references.
 */
#include "platform/engine/GameObject.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/RenderTarget.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/UISprite.h"
#include "ui/SmallWidgets.h"
#include "ui/detail/ListBindings.h"

void Bind_SmallWidgets(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    using citadel::Callback;
    using citadel::engine::GameObject;
    using citadel::uikit::UISprite;
    Namespace(state, "")
        .Class<TipUI>("TipUI")
        .Function("ShowTip", [](const std::string& tip, Callback<> onOK, Callback<> onCancel, std::optional<std::string> okText,
                                std::optional<std::string> cancelText) {
            // The button texts fall back separately: ShowTip(tip, ok, cancel, "Yes") passes "Yes"
            // for the first and the fallback for the second, so TipUI gets two strings either way.
            TipUI::ShowTip(tip, std::move(onOK), std::move(onCancel), okText.value_or(""), cancelText.value_or(""));
        })
        .Function("CloseTip", &TipUI::CloseTip);

    // The two toolkit-derived widgets bind on Component: a client may bind
    // this folder without the toolkit's own classes.
    using C = MyUICenterOnChild;
    // Reading either handler gives only a boolean that says whether one is set, so a script cannot
    // save a handler by reading it and put it back later. Writing takes a pointer to a delegate,
    // which is copied in; null stores an empty delegate and so clears the handler.
    Namespace(state, "")
        .Class<C, citadel::engine::Component>("MyUICenterOnChild")
        .Property("onFinishedHandler", [](const C& self) { return static_cast<bool>(self.onFinishedHandler); },
                  [](C& self, const C::OnFinishedCallback* fn) { self.onFinishedHandler = fn ? *fn : C::OnFinishedCallback{}; })
        .Property("onPressedHandler", [](const C& self) { return static_cast<bool>(self.onPressedHandler); },
                  [](C& self, const C::OnFinishedCallback* fn) { self.onPressedHandler = fn ? *fn : C::OnFinishedCallback{}; });
    // Has to follow the class registration above, because the constructor goes into that class's
    // table. It serves both handlers, which share this delegate type.
    listbind::BindDelegate<C::OnFinishedCallback, Callback<std::string>>(state, "MyUICenterOnChild", "OnFinishedCallback");

    using D = UIDragDropListener;
    Namespace(state, "")
        .Class<D, citadel::engine::Component>("UIDragDropListener")
        .Method("StartDragging", [](D& self) { return self.StartDragging(); })
        .CallbackField("onDragStart", &D::onDragStart)
        .CallbackField("onDragDrop", &D::onDragDrop);

    using B = UIBlurMBCreate;
    // The StaticField entries belong to the class, so a script that sets tWidth or rtf changes it
    // for every user of UIBlurMBCreate, not for one component. Texture has a getter and no setter.
    Namespace(state, "")
        .Class<B, citadel::engine::Component>("UIBlurMBCreate")
        .Enum<B::Format>("Format", {{"RGB565", B::Format::RGB565}, {"ARGB32", B::Format::ARGB32}, {"ARGBHalf", B::Format::ARGBHalf}})
        .StaticField("M_Layer", &B::M_Layer)
        .StaticField("tWidth", &B::tWidth)
        .StaticField("tHeight", &B::tHeight)
        .StaticField("depth", &B::depth)
        .StaticField("rtf", &B::rtf)
        .Property("Texture", [](const B& self) { return self.Texture; })
        .Method("Create", &B::Create);

    Namespace(state, "")
        .Class<UIOnclickSound, citadel::engine::Component>("UIOnclickSound")
        .Field("soundName", &UIOnclickSound::soundName);

    using E = UISpriteEffect;
    Namespace(state, "")
        .Class<E, citadel::engine::Component>("UISpriteEffect")
        .Field("effect_prefix", &E::effect_prefix)
        .Field("maxFrame", &E::maxFrame)
        .Field("fps", &E::fps)
        .Field("curFrame", &E::curFrame)
        .Field("frameTime", &E::frameTime)
        .Field("curTime", &E::curTime);

    Namespace(state, "").Class<GetObjectC_UI>("GetObjectC_UI").Function("GetTexture2D", &GetObjectC_UI::GetTexture2D);

    using T = UISpriteTexcoordRate;
    Namespace(state, "")
        .Class<T, citadel::engine::Component>("UISpriteTexcoordRate")
        .Field("widthRate", &T::widthRate)
        .Field("heightRate", &T::heightRate)
        .Field("xOffsetRate", &T::xOffsetRate)
        .Field("yOffsetRate", &T::yOffsetRate)
        .Property("sprite", [](const T& self) { return self.sprite.Get(); },
                  [](T& self, UISprite* sprite) { self.sprite = sprite; });

    Namespace(state, "")
        .Class<RichTextParams, citadel::engine::Component>("RichTextParams")
        .Field("atlas", &RichTextParams::atlas);
}
