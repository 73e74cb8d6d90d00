/*
 * Gives a set of small, largely separate widgets their behaviour, mostly in answer to toolkit
 * events. The tip dialog keeps one static record, so showing, closing, clicking a button and a
 * late template load all work on the same handle, and a counter tells which load still counts. The
 * capture takes its size and format from static fields, and the pictures stay in a static map
 * until forgotten. The clone functions decide which fields a copy starts with.
 */
#include "ui/SmallWidgets.h"

#include <filesystem>

#include "assets/AssetManager.h"
#include "assets/SceneCite.h"
#include "assets/SoundManager.h"
#include "diagnostics/Logger.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"

using citadel::Callback;
using citadel::engine::GameObject;
using citadel::engine::Handle;
using citadel::engine::Transform;
namespace uikit = citadel::uikit;

// ---- TipUI ------------------------------------------------------------------

namespace {

// Calls its callback when its object is clicked (the tip's buttons).
class TipClick final : public citadel::engine::Component, public uikit::UIEventHandler {
public:
    Callback<> onClick;
    void OnClick() override {
        // Calls a copy, so the function stays alive even if it replaces onClick or takes this
        // component down while it runs.
        if (const Callback<> click = onClick; click) click();
    }
};

struct TipState {
    bool closed = false;
    std::uint64_t asked = 0;  // ShowTip calls so far; the newest one wins
    Handle<GameObject> dialog;
};

TipState& Tip() {
    static TipState state;
    return state;
}

void SetLabel(Transform* content, const std::string& path, const std::string& text) {
    Transform* t = content ? content->Find(path) : nullptr;
    if (auto* label = t ? t->gameObject()->GetComponent<uikit::UILabel>() : nullptr) label->SetText(text);
}

void HookButton(Transform* button, Callback<> then) {
    if (!button) return;
    auto* click = button->gameObject()->GetComponent<TipClick>();
    if (!click) click = button->gameObject()->AddComponent<TipClick>();
    // The dialog goes and its handle is cleared before the caller's function runs, so a tip shown
    // by that function is not torn down by this click.
    click->onClick = [then] {
        citadel::engine::Object::Destroy(Tip().dialog.Get());
        Tip().dialog = nullptr;
        if (then) then();
    };
}

void BuildTip(GameObject& dialog, const std::string& tip, const Callback<>& onOK, const Callback<>& onCancel,
              const std::string& okText, const std::string& cancelText) {
    Transform* content = dialog.transform()->Find("trsContent");
    SetLabel(content, "tip", tip);
    if (!okText.empty()) SetLabel(content, "btn_ok/Label", okText);
    if (!cancelText.empty()) SetLabel(content, "btn_close/Label", cancelText);
    Transform* ok = content ? content->Find("btn_ok") : nullptr;
    Transform* close = content ? content->Find("btn_close") : nullptr;
    // Without a cancel function the tip has one button: close is hidden and ok moves to x = 0,
    // keeping its y and z.
    if (!onCancel) {
        if (close) close->gameObject()->SetActive(false);
        if (ok) ok->SetLocalPosition({0.0f, ok->localPosition().y, ok->localPosition().z});
    }
    HookButton(ok, onOK);
    HookButton(close, onCancel);
}

}  // namespace

void TipUI::ShowTip(const std::string& tip, Callback<> onOK, Callback<> onCancel, const std::string& okText,
                    const std::string& cancelText) {
    TipState& state = Tip();
    state.closed = false;
    citadel::engine::Object::Destroy(state.dialog.Get());
    state.dialog = nullptr;
    // Each load remembers its own number. If tips 1 and 2 are asked before either template
    // arrives, load 1 finds mine = 1 against asked = 2 and gives up, in whatever order they
    // arrive.
    const std::uint64_t mine = ++state.asked;
    GameFramework::AssetManager* assets = GameFramework::AssetManager::Instance();
    if (!assets) return;
    assets->GetAssetAsync(kTemplatePath, [=](GameFramework::AssetPtr asset) {
        if (!asset) return;
        TipState& now = Tip();
        GameFramework::AssetManager* manager = GameFramework::AssetManager::Instance();
        // Closed meanwhile, or a newer tip asked: this arrival shows nothing.
        if (now.closed || mine != now.asked) {
            if (manager) manager->ReleaseAsset(kTemplatePath);
            return;
        }
        const auto prefab = asset->prefab();
        GameObject* dialog = prefab ? prefab->Instantiate(GameFramework::SceneCite::uiLayer2D()) : nullptr;
        if (!dialog) return;
        now.dialog = dialog;
        BuildTip(*dialog, tip, onOK, onCancel, okText, cancelText);
    });
}

// The number is left alone: a new tip after a close clears the flag again, and then the counter
// alone turns the older load away.
void TipUI::CloseTip() {
    Tip().closed = true;
    citadel::engine::Object::Destroy(Tip().dialog.Get());
    Tip().dialog = nullptr;
}

GameObject* TipUI::current() { return Tip().dialog.Get(); }

// ---- MyUICenterOnChild -----------------------------------------------------------

std::string MyUICenterOnChild::CenteredName() const {
    const GameObject* centred = centeredObject();
    return centred ? centred->name() : std::string();
}

void MyUICenterOnChild::Start() {
    // The hook holds a handle, not a bare pointer, so a finish reported after the component is
    // gone does nothing.
    const Handle<MyUICenterOnChild> self(this);
    onFinished = [self] {
        if (MyUICenterOnChild* c = self.Get(); c && c->onFinishedHandler) c->onFinishedHandler(c->CenteredName());
    };
    UICentreOnChild::Start();
}

void MyUICenterOnChild::OnPressCentered() {
    if (onPressedHandler) onPressedHandler(CenteredName());
}

std::shared_ptr<citadel::engine::Component> MyUICenterOnChild::CopyForClone() const {
    return CopyAs<MyUICenterOnChild>([this](MyUICenterOnChild& copy) { copy.springStrength = springStrength; });
}

// ---- UIDragDropListener ---------------------------------------------------------

void UIDragDropListener::OnDragStart() {
    if (const auto start = onDragStart; start) start(gameObject());
    UIDragItem::OnDragStart();
}

void UIDragDropListener::OnDragDropRelease(GameObject* surface) {
    if (const auto drop = onDragDrop; drop) drop(surface);
    UIDragItem::OnDragDropRelease(surface);
}

// Passes on the drop handler alone, so a release that reaches the copy still calls the script; the
// start handler stays with the source.
void UIDragDropListener::PrepareClone(uikit::UIDragItem& copy) {
    if (auto* listener = dynamic_cast<UIDragDropListener*>(&copy)) listener->onDragDrop = onDragDrop;
}

std::shared_ptr<citadel::engine::Component> UIDragDropListener::CopyForClone() const {
    auto copy = std::make_shared<UIDragDropListener>();
    CopyItemInto(*copy);
    return copy;
}

// ---- UIBlurMBCreate -------------------------------------------------------------

int UIBlurMBCreate::M_Layer = 0;
int UIBlurMBCreate::tWidth = 600;
int UIBlurMBCreate::tHeight = 300;
int UIBlurMBCreate::depth = 8;
UIBlurMBCreate::Format UIBlurMBCreate::rtf = UIBlurMBCreate::Format::RGB565;

// The static size and format are read once here, so a later change reaches only components that
// awake after it. Only ARGBHalf asks for RgbaHalf; the other two formats ask for Rgba8.
void UIBlurMBCreate::Awake() {
    const auto format = rtf == Format::ARGBHalf ? citadel::engine::TargetFormat::RgbaHalf : citadel::engine::TargetFormat::Rgba8;
    Texture = std::make_shared<citadel::engine::RenderTarget>(tWidth, tHeight, depth, format);
}

void UIBlurMBCreate::Create(Callback<std::shared_ptr<citadel::engine::RenderTarget>> callFunc) {
    citadel::engine::Camera* camera = citadel::engine::Camera::Main();
    // With no main camera nothing is drawn and callFunc is not called.
    if (!camera) return;
    if (citadel::engine::Component* effect = _effect.Get()) effect->SetEnabled(true);
    camera->SetTarget(Texture);
    const std::int32_t mask = camera->cullMask();
    // M_Layer is used as a mask as it stands, while the default layer's index is turned into a bit
    // first: for layer 8, M_Layer must be 256, not 8.
    camera->SetCullMask(M_Layer != 0 ? M_Layer
                                     : citadel::engine::LayerMask::Bit(citadel::engine::LayerMask::LayerIndex("Default")));
    camera->Render();
    // The mask is restored, the effect switched off and the target cleared before callFunc runs.
    // Repeated calls draw into the same Texture, so a holder of an earlier result sees the new
    // picture.
    camera->SetCullMask(mask);
    if (citadel::engine::Component* effect = _effect.Get()) effect->SetEnabled(false);
    camera->SetTarget(nullptr);
    citadel::engine::RenderTarget::SetActive(nullptr);
    if (callFunc) callFunc(Texture);
}

void UIBlurMBCreate::OnDestroy() { Texture = nullptr; }

std::shared_ptr<citadel::engine::Component> UIBlurMBCreate::CopyForClone() const {
    return CopyAs<UIBlurMBCreate>([this](UIBlurMBCreate& copy) { copy._effect = _effect; });
}

// ---- UIOnclickSound, UISpriteEffect --------------------------------------------------

void UIOnclickSound::OnClick() {
    if (auto sound = Common::Asset::SoundManager::instance()) sound->PlayAudio(soundName);
}

std::shared_ptr<citadel::engine::Component> UIOnclickSound::CopyForClone() const {
    return CopyAs<UIOnclickSound>([this](UIOnclickSound& copy) { copy.soundName = soundName; });
}

void UISpriteEffect::Start() {
    sprite = gameObject()->GetComponent<uikit::UISprite>();
    // Whole milliseconds per picture: 30 fps gives 1000 / 30 = 33. An fps of 0 gives 0, which lets
    // Step change the picture on every call.
    frameTime = fps != 0 ? 1000 / fps : 0;
    curTime = 0.0f;
}

void UISpriteEffect::Update() { Step(citadel::engine::Time::deltaTime() * 1000.0f); }

// Shows at most one new picture per call and keeps the time left over: with frameTime 33, a first
// step of 100 leaves 67, so the next calls catch up one picture each. Pictures are numbered from
// 1, so maxFrame 3 runs 1, 2, 3, 1.
void UISpriteEffect::Step(float milliseconds) {
    if (maxFrame <= 0) return;
    curTime += milliseconds;
    if (curTime < static_cast<float>(frameTime)) return;
    curTime -= static_cast<float>(frameTime);
    if (uikit::UISprite* s = sprite.Get()) s->SetSpriteName(effect_prefix + std::to_string(curFrame));
    curFrame = curFrame >= maxFrame ? 1 : curFrame + 1;
}

// The sprite, frameTime and curTime are left to the copy's own Start; curFrame goes along, so the
// copy continues from the same picture.
std::shared_ptr<citadel::engine::Component> UISpriteEffect::CopyForClone() const {
    return CopyAs<UISpriteEffect>([this](UISpriteEffect& copy) {
        copy.effect_prefix = effect_prefix;
        copy.maxFrame = maxFrame;
        copy.fps = fps;
        copy.curFrame = curFrame;
    });
}

// ---- GetObjectC_UI -----------------------------------------------------------------

namespace {
std::map<std::string, std::shared_ptr<citadel::engine::PixelTexture>>& Pictures() {
    static std::map<std::string, std::shared_ptr<citadel::engine::PixelTexture>> pictures;
    return pictures;
}
}  // namespace

std::string GetObjectC_UI::_GetImage(const std::string& imageName) {
    (void)imageName;
    return {};
}

// A name asked for again gets the very same texture, so a change made through one holder shows for
// the others. A new one is at least 1 by 1, even if the screen reports a size of 0.
std::shared_ptr<citadel::engine::PixelTexture> GetObjectC_UI::GetTexture2D(const std::string& imageName) {
    Logger::Log("进入GetObjectC_UI.GetTexture2D()");
    auto& pictures = Pictures();
    if (auto it = pictures.find(imageName); it != pictures.end()) return it->second;
    auto texture = std::make_shared<citadel::engine::PixelTexture>(std::max(citadel::engine::Screen::width(), 1),
                                                                   std::max(citadel::engine::Screen::height(), 1));
    if (citadel::engine::Application::platform() == citadel::engine::DevicePlatform::IPhone) {
        Logger::Log("开始读取IOS中UIImage图片");
        const std::string path = _GetImage(imageName);
        std::error_code ec;
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) Logger::Log("图片文件不存在");
    }
    pictures.emplace(imageName, texture);
    return texture;
}

// Textures still held by callers live on; the next request for a name makes a new one.
void GetObjectC_UI::Forget() { Pictures().clear(); }

std::shared_ptr<citadel::engine::Component> UISpriteTexcoordRate::CopyForClone() const {
    return CopyAs<UISpriteTexcoordRate>([this](UISpriteTexcoordRate& copy) {
        copy.widthRate = widthRate;
        copy.heightRate = heightRate;
        copy.xOffsetRate = xOffsetRate;
        copy.yOffsetRate = yOffsetRate;
        copy.sprite = sprite;
    });
}

std::shared_ptr<citadel::engine::Component> RichTextParams::CopyForClone() const {
    return CopyAs<RichTextParams>([this](RichTextParams& copy) { copy.atlas = atlas; });
}
