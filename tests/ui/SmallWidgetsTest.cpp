// The symbol label, the scratch card and the tip dialog, through real
// scripts, real fonts, injected input and a real content bundle.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "assets/AssetConst.h"
#include "assets/AssetManager.h"
#include "assets/BundleCfg.h"
#include "assets/BundleManager.h"
#include "assets/SceneCite.h"
#include "assets/SoundManager.h"
#include "platform/bundle/RespakBuilder.h"
#include "platform/engine/Application.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Camera.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SettingsStore.h"
#include "platform/text/FontLibrary.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/UIDragItem.h"
#include "platform/ui/UIDragScrollForwarder.h"
#include "platform/ui/UIScrollPane.h"
#include "platform/ui/UIWidget.h"
#include "platform/ui/UIInputDevice.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/UIInputReplay.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITexture.h"
#include "support/TempDir.h"
#include "ui/SmallWidgets.h"
#include "ui/SymbolLabel.h"
#include "ui/UIFixture.h"
#include "ui/UITexturePixelOp.h"

namespace {

using citadel::engine::ColorBytes;
using citadel::engine::GameObject;
using citadel::engine::PixelTexture;
namespace uikit = citadel::uikit;

constexpr float kFrame = 1.0f / 30.0f;

// Sets up a small but complete UI, with a root, an orthographic camera that takes input and a
// panel, and drives it frame by frame. The camera's half height of 360 on a 1280 x 720 screen
// makes one UI unit one pixel, so a widget at (x, 0) under the panel is hit at (640 + x, 360).
// Input replays scripted events, Frames lets time pass, and the derived fixtures add labels, a
// scratch card or a tip bundle.
class SmallWidgetsTest : public citadel::testing::UITest {
protected:
    SmallWidgetsTest() {
        auto& fonts = citadel::text::FontLibrary::Instance();
        // The font library and the input device are shared by the whole process, so they are
        // cleared here for a known start and again in the destructor for the next test.
        fonts.Clear();
        fonts.AddSearchFolder("/usr/share/fonts/truetype/dejavu");
        uikit::UIInputDevice::Reset();
        citadel::engine::Screen::SetResolution(1280, 720);
        ui = GameObject::Create("UI");
        ui->AddComponent<uikit::UIRoot>();
        GameObject* cameraObject = GameObject::Create("Camera");
        cameraObject->transform()->SetParent(ui->transform(), false);
        auto* camera = cameraObject->AddComponent<citadel::engine::Camera>();
        camera->SetProjection(citadel::engine::Projection::Orthographic);
        camera->SetOrthoHalfHeight(360.0f);
        camera->SetNearPlane(-10.0f);
        camera->SetFarPlane(10.0f);
        cameraObject->AddComponent<uikit::UIInputHandler>();
        panel = GameObject::Create("Panel");
        panel->transform()->SetParent(ui->transform(), false);
        panel->AddComponent<uikit::UIPanel>();
    }
    ~SmallWidgetsTest() override {
        citadel::text::FontLibrary::Instance().Clear();
        uikit::UIInputDevice::Reset();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) driver.RunFrame(kFrame);
    }

    void Input(const std::string& script) {
        std::string error;
        auto replay = uikit::UIInputReplay::Parse(script, "test", error);
        ASSERT_TRUE(replay) << error;
        const auto first = citadel::engine::Time::frameCount();
        while (!replay->finished()) {
            // Event frames are counted from this call: the coming frame, frameCount() + 1, less
            // the count at entry, is 1 on the first pass.
            replay->InjectDue(citadel::engine::Time::frameCount() + 1 - first, 0);
            driver.RunFrame(kFrame);
        }
        // One more frame lets what the last event set off take effect before the test looks.
        driver.RunFrame(kFrame);
    }

    // A widget w x h at (x, y) under `parent` with a collider.
    GameObject* Widget(const std::string& name, GameObject* parent, float x, float y, int w, int h) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        go->transform()->SetLocalPosition({x, y, 0});
        auto* widget = go->AddComponent<uikit::UIWidget>();
        widget->SetWidth(w);
        widget->SetHeight(h);
        go->AddComponent<citadel::engine::BoxCollider>()->size = {static_cast<float>(w), static_cast<float>(h), 0};
        return go;
    }

    GameObject* ui = nullptr;
    GameObject* panel = nullptr;
};

// ---- symbol label ---------------------------------------------------------------

class SymbolLabelTest : public SmallWidgetsTest {
protected:
    uikit::UILabel* Label(const std::string& name) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(panel->transform(), false);
        auto* label = go->AddComponent<uikit::UILabel>();
        label->SetWidth(400);
        label->SetHeight(100);
        label->SetFontSize(20);
        label->SetOverflowMethod(uikit::UILabel::Overflow::ResizeHeight);
        auto* symbols = go->AddComponent<SymbolLabel>();
        symbols->atlas = std::make_shared<uikit::UIAtlas>(
            "emoticons", std::make_shared<PixelTexture>(64, 32),
            std::vector<uikit::UISpriteData>{{"01", 0, 0, 32, 32}, {"02", 32, 0, 32, 32}});
        return label;
    }

    // Where the label lays the character at UTF-16 index `index` of `text`.
    citadel::engine::Vector3 CharacterAt(const std::string& text, int index) {
        // A second label with the same font and width lays out the text without colour tags, so
        // the index counts visible characters and the expected place does not come from the label
        // under test. An index that is not found is reported as a failure and gives the zero
        // vector.
        uikit::UILabel* probe = Label("Probe");
        probe->SetText(text);
        std::vector<citadel::engine::Vector3> at;
        std::vector<int> indices;
        probe->GetCharacterPositions(at, indices);
        for (std::size_t k = 0; k < indices.size(); ++k)
            if (indices[k] == index) return at[k];
        ADD_FAILURE() << "no character " << index << " in " << text;
        return {};
    }

    std::vector<uikit::UISprite*> Shown(const GameObject* go) const {
        std::vector<uikit::UISprite*> shown;
        // The search takes in inactive children and then drops what is disabled or off, so a
        // hidden symbol sprite does not count as shown.
        for (auto* s : go->GetComponentsInChildren<uikit::UISprite>(true))
            if (s->enabled() && s->gameObject()->activeInTree()) shown.push_back(s);
        return shown;
    }
};

// UpdateLabel swaps the code for #00# inside a colour tag of eight zeros: the text keeps its room
// in the line but is not seen, and sprite 01 goes over it. Index 4 in "Hi #00#!" is the
// placeholder's first digit, after the H, the i, the space and the hash. The sprite's size is 2 x
// 20 = 40.
TEST_F(SymbolLabelTest, AScriptsCodeBecomesAnInvisiblePlaceholderWithItsSpriteOverIt) {
    uikit::UILabel* label = Label("Chat");
    Run(R"(
        local chat = GameObject.Find("UI/Panel/Chat")
        local label = chat:GetComponent("UILabel")
        local symbols = chat:GetComponent("SymbolLabel")
        label.text = "Hi #01#!"
        laidOut = symbols:UpdateLabel()
        text = label.text
    )");
    EXPECT_TRUE(Eval<bool>("laidOut"));
    EXPECT_EQ(Eval<std::string>("text"), "Hi [00000000]#00#[-]!");
    const auto shown = Shown(label->gameObject());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->spriteName(), "01");
    EXPECT_EQ(shown[0]->width(), 40) << "twice the font size";
    EXPECT_EQ(shown[0]->height(), 40);
    const auto place = CharacterAt("Hi #00#!", 4);
    EXPECT_FLOAT_EQ(shown[0]->transform()->localPosition().x, place.x);
    EXPECT_FLOAT_EQ(shown[0]->transform()->localPosition().y, place.y);
}

// The unknown code becomes a placeholder too but gets no sprite, so the first sprite belongs to
// the second placeholder; pairing them by count would put it over the first. Index 9 is that
// placeholder's first digit: four characters of #00#, four of " hi ", then the hash at 8.
TEST_F(SymbolLabelTest, AKnownCodeAfterAnUnknownOneGoesOverItsOwnPlaceholder) {
    uikit::UILabel* label = Label("Chat");
    label->SetText("#99# hi #01#");
    ASSERT_TRUE(label->gameObject()->GetComponent<SymbolLabel>()->UpdateLabel());
    EXPECT_EQ(label->text(), "[00000000]#00#[-] hi [00000000]#00#[-]");
    const auto shown = Shown(label->gameObject());
    ASSERT_EQ(shown.size(), 1u) << "99 names no sprite";
    const auto second = CharacterAt("#00# hi #00#", 9);
    EXPECT_FLOAT_EQ(shown[0]->transform()->localPosition().x, second.x) << "over the second placeholder";
}

TEST_F(SymbolLabelTest, ASymbolWhoseTextWasClippedAwayStaysHidden) {
    uikit::UILabel* label = Label("Chat");
    label->SetOverflowMethod(uikit::UILabel::Overflow::ClampContent);
    // A height of 2 is less than one line at font size 20, and ClampContent drops what does not
    // fit, so no character has a position. UpdateLabel still returns true because the code was
    // replaced.
    label->SetHeight(2);
    label->SetText("#01#");
    ASSERT_TRUE(label->gameObject()->GetComponent<SymbolLabel>()->UpdateLabel());
    ASSERT_TRUE(label->processedText().empty()) << "a line does not fit 2 units";
    EXPECT_TRUE(Shown(label->gameObject()).empty()) << "no place to put it";
}

TEST_F(SymbolLabelTest, HashGroupsOfOtherLengthsAreNoCodes) {
    // Two characters between hashes make a code. One, three or none, or an empty text, make
    // UpdateLabel return false and leave the text as it was.
    for (const char* text : {"a #1# b", "#123# c", "##", ""}) {
        uikit::UILabel* label = Label("Chat");
        label->SetText(text);
        EXPECT_FALSE(label->gameObject()->GetComponent<SymbolLabel>()->UpdateLabel()) << text;
        EXPECT_EQ(label->text(), text);
        citadel::engine::Object::DestroyNow(label->gameObject());
    }
}

// ---- scratch card ---------------------------------------------------------------

class ScratchCardTest : public SmallWidgetsTest {
protected:
    // A 100 x 100 card of opaque pixels at the screen's centre, its
    // handlers counting into the script's globals.
    UITexturePixelOp* Card() {
        GameObject* go = GameObject::Create("Card");
        go->transform()->SetParent(panel->transform(), false);
        auto* widget = go->AddComponent<uikit::UITexture>();
        widget->SetWidth(100);
        widget->SetHeight(100);
        auto picture = std::make_shared<PixelTexture>(100, 100);
        // Fully opaque, so a pixel whose alpha is 0 later on was cleared by painting or by
        // ClearShare.
        picture->Fill({200, 100, 50, 255});
        widget->SetMainTexture(picture);
        go->AddComponent<citadel::engine::BoxCollider>()->size = {100, 100, 0};
        auto* op = go->AddComponent<UITexturePixelOp>();
        // One frame passes before the script registers its handlers, so the component can start
        // and make its own copy of the picture.
        Frames(1);
        Run(R"(
            began, finished = 0, 0
            local op = GameObject.Find("UI/Panel/Card"):GetComponent("UITexturePixelOp")
            op:RegisterDelegate("OnOpBegan", function(obj) began = began + 1 end)
            op:RegisterDelegate("OnOpFinished", function(obj) finished = finished + 1 end)
        )");
        return op;
    }

    int Cleared(const UITexturePixelOp& op) const {
        int n = 0;
        for (const ColorBytes& p : op.m_newTexture2D->Pixels()) n += p.a == 0 ? 1 : 0;
        return n;
    }

    void ClearShare(UITexturePixelOp& op, int pixels) {
        // Refilling first makes the share independent of earlier strokes; then pixels are cleared
        // row by row from (0, 0). The card has 10000 pixels, so 8900 is 89 percent.
        op.m_newTexture2D->Fill({200, 100, 50, 255});
        for (int i = 0; i < pixels; ++i) op.m_newTexture2D->SetPixel(i % 100, i / 100, {0, 0, 0, 0});
    }

};

TEST_F(ScratchCardTest, TheFirstPressEnablesPaintingASecondLaterAndStrokesClearPixels) {
    UITexturePixelOp* op = Card();
    ASSERT_NE(op->m_newTexture2D, nullptr) << "a private copy of the picture";
    // The first press just starts the wait: painting is still off right after it, and 31 more
    // frames, a little over a second, switch it on.
    Input("frame 1 click 640 360");
    EXPECT_FALSE(op->m_bEnableOp);
    Frames(31);
    ASSERT_TRUE(op->m_bEnableOp);
    Input("frame 1 down 600 360\nframe 2 move 600.5 360\nframe 3 up 600.5 360");
    EXPECT_EQ(Cleared(*op), 0) << "half a pixel paints nothing";
    // The card spans 590 to 690 on the screen, so this stroke runs across most of it. By now there
    // have been three presses, yet OnOpBegan has come once.
    Input("frame 1 down 600 360\nframe 2 move 660 360\nframe 3 up 660 360");
    EXPECT_GT(Cleared(*op), 0);
    EXPECT_EQ(Eval<int>("began"), 1);
    EXPECT_EQ(Eval<int>("finished"), 0);
}

TEST_F(ScratchCardTest, AStrokeEndingWithNinetyPercentClearedFinishesOnce) {
    UITexturePixelOp* op = Card();
    op->SetEnableOp(true);
    struct Case {
        int cleared;
        int finished;
    };
    // 9000 of 10000 pixels is the exact border and already counts as finished. The last case
    // passes the mark again, but finishing has switched painting off, so the count stays at 1.
    // Press and release share one point, so the stroke itself draws no line.
    for (const Case c : {Case{8900, 0}, Case{9000, 1}, Case{10000, 1}}) {
        ClearShare(*op, c.cleared);
        Input("frame 1 down 600 360\nframe 2 up 600 360");
        EXPECT_EQ(Eval<int>("finished"), c.finished) << c.cleared;
    }
    EXPECT_FALSE(op->m_bEnableOp) << "finishing switches painting off";
}

TEST_F(ScratchCardTest, TheBrushStaysInsideTheTextureAndDegenerateSizesPaintNothing) {
    UITexturePixelOp* op = Card();
    // With its centre in a corner, most of the disc falls outside the texture and must be skipped,
    // not wrapped round to the other side. The loops below count offsets 0 to 24 at a distance of
    // at most 25, so (24, 7) still belongs: sqrt(576 + 49) = 25.
    op->ChangePixelColorByCircle(0, 0, 0, {});
    int quarter = 0;
    for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 25; ++j) quarter += std::sqrt(static_cast<float>(i * i + j * j)) <= 25.0f ? 1 : 0;
    EXPECT_EQ(Cleared(*op), quarter) << "only the quarter disc inside the texture";

    // With the first two points at 0, a quadratic curve weights the last by t squared, so the
    // middle point lies at 0.25 x 60 = 15 and not halfway at 30.
    const auto points = UITexturePixelOp::Beizier({0, 0}, {0, 0}, {60, 0}, 2);
    ASSERT_EQ(points.size(), 3u) << "60 pixels at radius 25: two segments";
    EXPECT_FLOAT_EQ(points[1].x, 15.0f);

    op->Radius = 0;
    ClearShare(*op, 0);
    op->ChangePixelColorByCircle(50, 50, 0, {});
    EXPECT_EQ(Cleared(*op), 0) << "radius 0 paints nothing";
    // A width of 0 gives no scale from position to pixel column, so the answer has to be empty and
    // not a made-up pixel.
    op->m_uiTexture.Get()->SetWidth(0);
    EXPECT_FALSE(op->WorldPos2Pix(op->transform()->position()).has_value()) << "a zero-size widget maps to no pixel";
}

// ---- centring, drag-and-drop, frames -------------------------------------------

TEST_F(SmallWidgetsTest, AScriptHearsWhichChildWasCentredAfterADrag) {
    // The list has its own clipping panel, and the forwarders pass it the drags that begin on a
    // card. Card1 sits at x = 0, the clip's centre, and so is centred first. Dragging from 740 to
    // 600 shifts the row by -140, which puts Card2 at 100 - 140 = -40 and Card3 at 60, so Card2 is
    // the nearer one.
    GameObject* list = GameObject::Create("List");
    list->transform()->SetParent(ui->transform(), false);
    auto* clip = list->AddComponent<uikit::UIPanel>();
    clip->SetClipping(uikit::UIPanel::Clipping::SoftClip);
    clip->SetBaseClipRegion({0, 0, 300, 120});
    list->AddComponent<uikit::UIScrollPane>()->movement = uikit::UIScrollPane::Movement::Horizontal;
    GameObject* row = GameObject::Create("Row");
    row->transform()->SetParent(list->transform(), false);
    for (int i = 0; i < 5; ++i)
        Widget("Card" + std::to_string(i), row, -100.0f + 100.0f * static_cast<float>(i), 0, 90, 90)
            ->AddComponent<uikit::UIDragScrollForwarder>()
            ->SetScrollView(list);
    row->AddComponent<MyUICenterOnChild>();
    Run(R"(
        local centre = GameObject.Find("UI/List/Row"):GetComponent("MyUICenterOnChild")
        centre.onFinishedHandler = MyUICenterOnChild.OnFinishedCallback(function(name) centred = name end)
    )");
    Frames(30);
    EXPECT_EQ(Eval<std::string>("centred"), "Card1");
    Input("frame 1 down 740 360\nframe 2 move 700 360\nframe 3 move 650 360\nframe 4 move 600 360\nframe 5 up 600 360");
    Frames(60);
    EXPECT_EQ(Eval<std::string>("centred"), "Card2");
    Run("collectgarbage()");
}

TEST_F(SmallWidgetsTest, ADragDropListenerTellsTheScriptItsStartAndItsSurface) {
    // Slot is centred at 640 + 300 = 940 and Card at 640 - 200 = 440, so the replay picks up the
    // card and lets go in the slot's middle. With cloneOnDrag a copy travels and ends as the
    // slot's child, while the original stays under the panel.
    GameObject* slot = Widget("Slot", panel, 300, 0, 120, 120);
    slot->AddComponent<uikit::UIDropContainer>();
    GameObject* card = Widget("Card", panel, -200, 0, 80, 80);
    card->AddComponent<UIDragDropListener>()->cloneOnDrag = true;
    Run(R"(
        heard = {}
        local item = GameObject.Find("UI/Panel/Card"):GetComponent("UIDragDropListener")
        item.onDragStart = function(go) heard[#heard + 1] = "start " .. go.name end
        item.onDragDrop = function(go) heard[#heard + 1] = "drop " .. (go and go.name or "nothing") end
    )");
    Input("frame 1 down 440 360\nframe 2 move 480 360\nframe 3 move 700 360\nframe 4 move 940 360\nframe 5 up 940 360");
    Run("result = table.concat(heard, ';')");
    EXPECT_EQ(Eval<std::string>("result"), "start Card;drop Slot") << "the copy carries onDragDrop, not onDragStart";
    ASSERT_EQ(slot->transform()->childCount(), 1);
    EXPECT_EQ(card->transform()->parent(), panel->transform());
}

std::string g_sound;  // what the click sound asked the scripts to play

TEST_F(SmallWidgetsTest, AClickPlaysTheNamedSoundThroughTheScripts) {
    Common::Asset::SoundManager::SetScriptCall([](std::string_view fn, std::string_view arg) {
        g_sound = std::string(fn) + " " + std::string(arg);
    });
    GameObject* button = Widget("Button", panel, 0, 0, 100, 40);
    button->AddComponent<UIOnclickSound>()->soundName = "ui_click";
    Input("frame 1 click 640 360");
    EXPECT_EQ(g_sound, "GameSoundMgr.PlayUISound ui_click");
    // The hook is static and would outlive the test, so it is taken out again.
    Common::Asset::SoundManager::SetScriptCall(nullptr);
}

TEST_F(SmallWidgetsTest, ASpriteEffectStepsOneFramePerFrameTime) {
    GameObject* go = Widget("Fx", panel, 0, 0, 10, 10);
    auto* sprite = go->AddComponent<uikit::UISprite>();
    auto* effect = go->AddComponent<UISpriteEffect>();
    effect->effect_prefix = "prefix";
    Frames(1);
    EXPECT_EQ(effect->frameTime, 33);
    effect->maxFrame = 3;
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        // Each step of 33.4 is just over the frame time of 33 and so moves on by one frame. The
        // numbers run from 1 to maxFrame and then wrap, so with 3 the fourth step shows prefix1
        // again.
        effect->Step(33.4f);
        shown.push_back(sprite->spriteName());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"prefix1", "prefix2", "prefix3", "prefix1"}));
}

TEST_F(SmallWidgetsTest, ABlurCaptureDrawsTheDefaultLayerOnceIntoItsTextureAndPutsTheCameraBack) {
    GameObject* eye = GameObject::Create("Main Camera");
    eye->SetTag("MainCamera");
    auto* camera = eye->AddComponent<citadel::engine::Camera>();
    // A mask of -1 has every bit set, so it differs from the single Default bit used for the
    // capture, and its return afterwards can be seen.
    camera->SetCullMask(-1);
    GameObject* go = GameObject::Create("Blur");
    auto* blur = go->AddComponent<UIBlurMBCreate>();
    auto* effect = go->AddComponent<uikit::UIWidget>();
    effect->SetEnabled(false);
    blur->_effect = effect;
    ASSERT_NE(blur->Texture, nullptr);
    EXPECT_EQ(blur->Texture->width(), 600);
    citadel::engine::Camera::ClearRenders();
    std::shared_ptr<citadel::engine::RenderTarget> got;
    // The callback has to run before Create returns, since got is compared straight away. Renders
    // was emptied just before, so its one record is this capture.
    blur->Create([&got](std::shared_ptr<citadel::engine::RenderTarget> t) { got = std::move(t); });
    EXPECT_EQ(got, blur->Texture);
    ASSERT_EQ(citadel::engine::Camera::Renders().size(), 1u);
    const auto& drawn = citadel::engine::Camera::Renders().back();
    EXPECT_EQ(drawn.cullMask, citadel::engine::LayerMask::Bit(citadel::engine::LayerMask::LayerIndex("Default")));
    EXPECT_EQ(drawn.target, blur->Texture->instanceId());
    EXPECT_EQ(camera->cullMask(), -1) << "the camera's mask comes back";
    EXPECT_FALSE(effect->enabled()) << "the effect is off again";
}

// ---- tip dialog -----------------------------------------------------------------

class TipTest : public SmallWidgetsTest {
protected:
    // Writes a real bundle into a temporary package folder and registers it, so TipUI loads its
    // template through the asset managers. The folders are set before the managers are reset and
    // created, so they start from the test's paths. The checks find the parts by the prefab's
    // names, such as trsContent and btn_close, so those must stay as they are. The buttons start
    // at x = -100 and 100, which makes a move to the centre visible.
    TipTest() {
        citadel::engine::Application::SetPersistentFolder(dir / "data");
        citadel::engine::Application::SetStreamingFolder(dir / "pkg");
        citadel::engine::SettingsStore::SetDefaultPath(dir / "settings.db");
        AssetConst::ResetForTests();
        GameFramework::BundleCfg::ResetForTests();
        GameFramework::BundleManager::ResetForTests();
        GameFramework::AssetManager::DestroyInstance();
        GameFramework::AssetManager::CreateInstance(false);
        GameFramework::BundleCfg::Init(1);
        GameFramework::BundleCfg::_IsStreamingFileInit = true;
        citadel::bundle::RespakBuilder builder("appsources/ui_systippanel");
        builder.Add("ui_systippanel", "prefab", R"({"prefab": 1, "root": {"name": "UI_SysTipPanel", "children": [
            {"name": "trsContent", "children": [
                {"name": "tip", "components": [{"type": "UILabel"}]},
                {"name": "btn_ok", "position": [-100, -50, 0], "children": [{"name": "Label", "components": [{"type": "UILabel"}]}]},
                {"name": "btn_close", "position": [100, -50, 0], "children": [{"name": "Label", "components": [{"type": "UILabel"}]}]}
            ]}]}})");
        dir.Write("pkg/and/appsources/ui_systippanel.respak", builder.Build());
        GameFramework::BundleCfg::SetStreamingBundle("appsources/ui_systippanel", true);
    }
    ~TipTest() override {
        // The tip is closed first, while the managers that its template came through still exist.
        // The temporary folder is a member and so goes last, after this body has run.
        TipUI::CloseTip();
        GameFramework::AssetManager::DestroyInstance();
        GameFramework::BundleManager::ResetForTests();
        GameFramework::BundleCfg::ResetForTests();
        AssetConst::ResetForTests();
    }

    // Frames until the template's bundle is loaded, and a few more for the
    // answers, as the client's loop runs them.
    void Load() {
        // Each round hands over finished background work, lets the bundle manager advance and runs
        // a frame, with a 1 ms sleep for the loading to get on. The 4000 rounds bound the wait: if
        // the bundle does not load, the loop just ends and the test's own checks fail. A bundle
        // that is loaded already skips the wait.
        for (int i = 0; i < 4000; ++i) {
            auto info = GameFramework::BundleManager::GetBundleInfo("appsources/ui_systippanel", false);
            if (info && info->IsLoaded()) break;
            citadel::engine::BackgroundWork::Deliver();
            GameFramework::BundleManager::Update(kFrame);
            driver.RunFrame(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 5; ++i) {
            citadel::engine::BackgroundWork::Deliver();
            GameFramework::BundleManager::Update(kFrame);
            driver.RunFrame(kFrame);
        }
    }

    int References() const {
        auto info = GameFramework::BundleManager::GetBundleInfo("appsources/ui_systippanel", false);
        // A bundle without a record counts as having no references.
        return info ? info->reference : 0;
    }

    citadel::testing::TempDir dir;
};

TEST_F(TipTest, ClosingBeforeTheTemplateArrivesShowsNothingAndGivesTheTemplateBack) {
    // The plus turns the empty lambda into a plain function pointer. Both calls come before Load,
    // so the template is still on its way when the tip is closed; its arrival must make no dialog
    // and must return its reference, which leaves 0.
    TipUI::ShowTip("Quit?", +[] {}, +[] {}, "", "");
    TipUI::CloseTip();
    Load();
    EXPECT_EQ(TipUI::current(), nullptr);
    EXPECT_EQ(References(), 0);
}

TEST_F(TipTest, OnlyTheNewestTipMakesADialogAndOneWithoutCancelCentresItsOkButton) {
    int ok = 0;
    // Both requests are waiting when loading begins. The answer to the first must be dropped and
    // its reference returned, or the count below would be 2.
    TipUI::ShowTip("first", +[] {}, +[] {}, "", "");
    TipUI::ShowTip("second", [&ok] { ++ok; }, nullptr, "Fine", "");
    Load();
    GameObject* dialog = TipUI::current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(References(), 1) << "the superseded arrival gave its template back";
    int dialogs = 0;
    // Searches all objects because current() names one dialog and would not reveal a second one
    // left by the first request.
    for (GameObject* go : GameObject::AllObjects()) dialogs += go->activeInTree() && go->transform()->Find("trsContent") ? 1 : 0;
    EXPECT_EQ(dialogs, 1);
    auto* content = dialog->transform()->Find("trsContent");
    EXPECT_EQ(content->Find("tip")->gameObject()->GetComponent<uikit::UILabel>()->text(), "second");
    EXPECT_EQ(content->Find("btn_ok/Label")->gameObject()->GetComponent<uikit::UILabel>()->text(), "Fine");
    // A null cancel handler hides the close button and moves the OK button from x = -100 to 0,
    // while its y of -50 stays.
    EXPECT_FALSE(content->Find("btn_close")->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(content->Find("btn_ok")->localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(content->Find("btn_ok")->localPosition().y, -50.0f);
}

}  // namespace
