// Pictures of a small screen: a texture, two sprites (one sliced and half
// transparent), and a clipping panel over them, drawn by the snapshot
// renderer and compared with the reference picture kept beside this test.
#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/engine/Camera.h"
#include "platform/engine/Drawing.h"
#include "platform/engine/LineRenderer.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/text/FontLibrary.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/UIAtlasPacker.h"
#include "platform/ui/UIDrawCall.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITexture.h"
#include "platform/ui/snapshot/UISnapshot.h"

using namespace citadel::engine;
using namespace citadel::uikit;

namespace {

const std::string kReference = std::string(CITADEL_SOURCE_DIR) + "/tests/platform/ui/snapshot/reference/small-screen.png";

std::shared_ptr<PixelTexture> Solid(int w, int h, ColorBytes c) {
    auto p = std::make_shared<PixelTexture>(w, h);
    p->Fill(c);
    return p;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class UISnapshotTest : public citadel::testing::EngineTest {
protected:
    // 160 x 120 pixels, one UI unit per pixel: pixel column x + 80, row from
    // the top 60 - y.
    void SetUp() override {
        Screen::SetResolution(160, 120);
        root = GameObject::Create("UIRootPrefab")->AddComponent<UIRoot>();
        root->SetManualHeight(120);
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetParent(root->transform(), false);
        cam->AddComponent<Camera>();
    }

    UIPanel* Panel(const char* name, int depth) {
        auto* p = GameObject::Create(name)->AddComponent<UIPanel>();
        p->transform()->SetParent(root->transform(), false);
        p->SetDepth(depth);
        return p;
    }

    template <class W>
    W* Widget(UIPanel* panel, const char* name, Vector3 at, int w, int h) {
        auto* x = GameObject::Create(name)->AddComponent<W>();
        x->transform()->SetParent(panel->transform(), false);
        x->transform()->SetLocalPosition(at);
        x->SetPivot(UIPivot::BottomLeft);
        x->SetWidth(w);
        x->SetHeight(h);
        return x;
    }

    // The pixel at column x, row y counted from the top.
    static ColorBytes At(const PixelTexture& p, int x, int yFromTop) {
        return p.GetPixel(x, p.height() - 1 - yFromTop);
    }

    void BuildScreen() {
        // 40 x 20 pixels shown pixel for pixel: left half red, right half blue.
        auto texture = Solid(40, 20, {255, 0, 0, 255});
        for (int y = 0; y < 20; ++y)
            for (int x = 20; x < 40; ++x) texture->SetPixel(x, y, {0, 0, 255, 255});
        texture->Apply(false);
        std::vector<AtlasSource> sources;
        auto dot = Solid(10, 10, {0, 200, 0, 255});
        for (int y = 0; y < 10; ++y) dot->SetPixel(0, y, {255, 255, 0, 255});  // a yellow left column
        sources.push_back({"dot", dot, {0, 0, 0, 0}});
        auto frame = Solid(9, 9, {255, 255, 255, 255});
        for (int y = 3; y < 6; ++y)
            for (int x = 3; x < 6; ++x) frame->SetPixel(x, y, {80, 80, 80, 255});
        sources.push_back({"frame", frame, {3, 3, 3, 3}});
        auto packed = PackAtlas(sources, {});
        atlas = std::make_shared<UIAtlas>("ui", packed->picture, packed->sprites);

        UIPanel* back = Panel("Back", 0);
        auto* tex = Widget<UITexture>(back, "Texture", {-70, 10, 0}, 40, 20);
        tex->SetMainTexture(texture);
        auto* dotSprite = Widget<UISprite>(back, "Dot", {-40, -10, 0}, 10, 10);
        dotSprite->SetAtlas(atlas);
        dotSprite->SetSpriteName("dot");
        dotSprite->SetDepth(1);
        // Half transparent, over the texture's right half.
        auto* faded = Widget<UISprite>(back, "Faded", {-40, 15, 0}, 30, 12);
        faded->SetAtlas(atlas);
        faded->SetSpriteName("frame");
        faded->SetType(UISprite::Type::Sliced);
        faded->SetAlpha(0.5f);
        faded->SetDepth(2);

        // Drawn above: clipped to 40 x 30 around (40, -20), spanning x 20..60, y -35..-5.
        UIPanel* front = Panel("Front", 1);
        front->SetClipping(UIPanel::Clipping::SoftClip);
        front->SetBaseClipRegion({40, -20, 40, 30});
        front->SetClipSoftness({0, 0});
        auto* big = Widget<UISprite>(front, "Big", {10, -50, 0}, 60, 60);
        big->SetAtlas(atlas);
        big->SetSpriteName("dot");
        big->SetColor({1, 0.5f, 1, 1});  // tinted: green halves
        driver.RunFrame(0.02f);
    }

    // A white sheet over the whole screen in `panel`, and the picture of it.
    std::shared_ptr<PixelTexture> SnapWhiteSheetIn(UIPanel* panel) {
        Widget<UITexture>(panel, "Sheet", {-80, -60, 0}, 160, 120)->SetMainTexture(Solid(4, 4, {255, 255, 255, 255}));
        driver.RunFrame(0.02f);
        UISnapshot snapshot;
        snapshot.Render();
        return snapshot.Picture();
    }

    UIRoot* root = nullptr;
    std::shared_ptr<UIAtlas> atlas;
};

TEST_F(UISnapshotTest, TheSmallScreenMatchesItsReferencePicture) {
    BuildScreen();
    UISnapshot snapshot;
    snapshot.Render();
    const auto picture = snapshot.Picture();
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width(), 160);
    ASSERT_EQ(picture->height(), 120);

    struct Case {
        const char* what;
        int x, y;
        ColorBytes expected;
    };
    const Case exact[] = {
        {"background", 0, 0, {0, 0, 0, 255}},
        {"texture, left half", 15, 40, {255, 0, 0, 255}},
        {"texture, right half", 35, 40, {0, 0, 255, 255}},
        {"dot's yellow column", 40, 62, {255, 255, 0, 255}},
        {"dot's green", 45, 65, {0, 200, 0, 255}},
        {"clipped away left of the clip", 99, 70, {0, 0, 0, 255}},
        {"inside the clip, tinted green", 101, 70, {0, 100, 0, 255}},
        {"below the clip", 120, 95, {0, 0, 0, 255}},
        {"above the clip", 120, 64, {0, 0, 0, 255}},
        {"inside the clip's last row", 138, 94, {0, 100, 0, 255}},
    };
    for (const Case& c : exact) EXPECT_EQ(At(*picture, c.x, c.y), c.expected) << c.what;
    // The faded frame's white corner at half alpha over the blue texel.
    const ColorBytes blended = At(*picture, 41, 34);
    EXPECT_NEAR(blended.r, 128, 1);
    EXPECT_NEAR(blended.g, 128, 1);
    EXPECT_NEAR(blended.b, 255, 1);

    const std::string png = snapshot.EncodePng();
    if (std::getenv("CITADEL_UPDATE_REFERENCES")) std::ofstream(kReference, std::ios::binary) << png;
    const auto reference = PixelTexture::FromPng(ReadFile(kReference));
    ASSERT_TRUE(reference) << "missing reference picture " << kReference;
    ASSERT_EQ(reference->Pixels().size(), picture->Pixels().size());
    int different = 0;
    for (std::size_t i = 0; i < picture->Pixels().size(); ++i)
        if (!(picture->Pixels()[i] == reference->Pixels()[i])) ++different;
    EXPECT_EQ(different, 0);
}

TEST_F(UISnapshotTest, OutlinesAddWidgetRectanglesAndHooksRunBeforeEachDrawCall) {
    BuildScreen();
    int hooks = 0;
    for (UIPanel* p : UIPanel::list())
        for (const auto& dc : p->drawCalls()) dc->SetOnRender([&](UIDrawCall&) { ++hooks; });
    UISnapshot snapshot;
    SnapshotOptions options;
    options.outline = true;
    snapshot.Render(options);
    EXPECT_EQ(hooks, 3);  // texture, atlas sprites, the clipped panel's sprite
    const auto picture = snapshot.Picture();
    // The background's corner below the clipped panel now carries the
    // clipped widget's outline (its left edge at UI x 10).
    const ColorBytes edge = At(*picture, 90, 100);
    EXPECT_GT(edge.g, 100);
}

TEST_F(UISnapshotTest, ASoftClipFadesOverItsSoftness) {
    UIPanel* panel = Panel("Soft", 0);
    panel->SetClipping(UIPanel::Clipping::SoftClip);
    panel->SetBaseClipRegion({0, 0, 40, 40});  // columns 60..99, rows 40..79
    panel->SetClipSoftness({4, 0});
    const auto picture = SnapWhiteSheetIn(panel);
    // Pixel centres 0.5, 1.5, 2.5 and 3.5 inside the left edge: alpha 1/8, 3/8, 5/8, 7/8.
    struct Case {
        int x;
        int expected;
    };
    for (const Case c : {Case{59, 0}, Case{60, 32}, Case{61, 96}, Case{62, 159}, Case{63, 223}, Case{64, 255},
                         Case{80, 255}, Case{99, 32}, Case{100, 0}}) {
        EXPECT_NEAR(At(*picture, c.x, 60).r, c.expected, 1) << c.x;
    }
    EXPECT_EQ(At(*picture, 80, 40).r, 255) << "no softness along y: the top row is whole";
}

TEST_F(UISnapshotTest, APanelInsideAClippingPanelIsClippedByBoth) {
    UIPanel* outer = Panel("Outer", 0);
    outer->SetClipping(UIPanel::Clipping::SoftClip);
    outer->SetBaseClipRegion({0, 0, 40, 40});  // columns 60..99, rows 40..79
    outer->SetClipSoftness({0, 0});
    auto* inner = GameObject::Create("Inner")->AddComponent<UIPanel>();
    inner->transform()->SetParent(outer->transform(), false);
    inner->SetClipping(UIPanel::Clipping::SoftClip);
    inner->SetBaseClipRegion({20, 0, 40, 100});  // columns 80..119
    inner->SetClipSoftness({0, 0});
    const auto picture = SnapWhiteSheetIn(inner);
    struct Case {
        int x, y;
        bool white;
    };
    for (const Case c : {Case{79, 60, false}, Case{80, 60, true}, Case{99, 60, true}, Case{100, 60, false},
                         Case{90, 39, false}, Case{90, 40, true}}) {
        EXPECT_EQ(At(*picture, c.x, c.y).r == 255, c.white) << c.x << "," << c.y;
    }
}

TEST_F(UISnapshotTest, LabelsDrawTheirRealGlyphsUprightAndClipped) {
    // Fonts from Debian's fonts-dejavu-core and fonts-wqy-microhei, which the demo content ships.
    const char* latin = "/usr/share/fonts/truetype/dejavu";
    const char* cjk = "/usr/share/fonts/truetype/wqy";
    if (!std::filesystem::exists(latin) || !std::filesystem::exists(cjk))
        GTEST_SKIP() << "fonts-dejavu-core and fonts-wqy-microhei are not installed";
    auto& fonts = citadel::text::FontLibrary::Instance();
    fonts.Clear();
    fonts.AddSearchFolder(latin);
    fonts.AddSearchFolder(cjk);

    UIPanel* panel = Panel("Text", 0);
    panel->SetClipping(UIPanel::Clipping::SoftClip);
    panel->SetBaseClipRegion({0, 0, 140, 120});  // columns 10..149
    panel->SetClipSoftness({0, 0});
    auto* title = Widget<UILabel>(panel, "Title", {-60, 10, 0}, 200, 44);
    title->SetFontSize(40);
    title->SetText("TTTTTT");
    title->SetColor({1, 1, 0, 1});
    auto* mixed = Widget<UILabel>(panel, "Mixed", {-60, -40, 0}, 120, 30);
    mixed->SetFontSize(20);
    mixed->SetText("Hi 世界");
    driver.RunFrame(0.02f);
    UISnapshot snapshot;
    snapshot.Render();
    const auto picture = snapshot.Picture();
    fonts.Clear();

    // The first T (columns 20..44): its top row of lit pixels is the bar,
    // lit across; its bottom row the foot of the stem, narrow.
    auto lit = [&](int x, int y) { return At(*picture, x, y).r > 128 && At(*picture, x, y).b < 64; };
    auto litIn = [&](int y) {
        int n = 0;
        for (int x = 20; x < 46; ++x) n += lit(x, y) ? 1 : 0;
        return n;
    };
    int top = -1, bottom = -1;
    for (int y = 0; y < 60; ++y)
        if (litIn(y) > 0) {
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0) << "no glyph was drawn";
    EXPECT_GT(bottom - top, 20);
    EXPECT_GE(litIn(top + 1), 18);
    EXPECT_LE(litIn(bottom - 1), 7);
    // The line runs past the clip region's right edge (column 150).
    int pastClip = 0;
    for (int y = 0; y < 60; ++y) pastClip += At(*picture, 152, y).r > 0 ? 1 : 0;
    EXPECT_EQ(pastClip, 0);
    // The CJK characters come from the fallback face: white glyph pixels
    // right of the Latin ones.
    int white = 0;
    for (int y = 70; y < 100; ++y)
        for (int x = 45; x < 100; ++x) white += At(*picture, x, y).g > 200 && At(*picture, x, y).b > 200 ? 1 : 0;
    EXPECT_GT(white, 60);
}

}  // namespace

namespace {

TEST_F(UISnapshotTest, LineRenderersAndTheFramesScreenQuadsDrawOverThePanels) {
    GameObject* go = GameObject::Create("Line");
    go->transform()->SetParent(root->transform(), false);
    auto* line = go->AddComponent<LineRenderer>();
    driver.RunFrame(0.02f);  // the root takes its scale
    // Root space is pixels from the centre here; a 4-pixel line across row 90.
    const float unit = root->transform()->lossyScale().x;
    line->SetPositions({root->transform()->TransformPoint({-60, -30, 0}), root->transform()->TransformPoint({60, -30, 0})});
    line->look().startWidth = line->look().endWidth = 4 * unit;
    line->look().startColor = line->look().endColor = Color(0, 1, 0, 1);
    UISnapshot snapshot;
    snapshot.Render();
    EXPECT_EQ(At(*snapshot.Picture(), 80, 90), (ColorBytes{0, 255, 0, 255}));
    EXPECT_EQ(At(*snapshot.Picture(), 80, 20), (ColorBytes{0, 0, 0, 255}));

    // A half-transparent white quad over the whole screen, as a fade draws it.
    DrawRecorder::SetRecording(true);
    Immediate::PushMatrix();
    Immediate::LoadOrtho();
    Immediate::Begin(Primitive::Quads);
    Immediate::Color({1, 1, 1, 0.5f});
    for (Vector3 v : {Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0)}) Immediate::Vertex(v);
    Immediate::End();
    Immediate::PopMatrix();
    snapshot.Render();
    const ColorBytes grey = At(*snapshot.Picture(), 80, 20);
    EXPECT_NEAR(grey.r, 128, 1);
    EXPECT_EQ(grey.r, grey.b);
    EXPECT_EQ(At(*snapshot.Picture(), 80, 90).r, grey.r);
}

}  // namespace
