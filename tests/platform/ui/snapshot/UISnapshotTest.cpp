// Pictures of a small screen: a texture, two sprites (one sliced and half
// transparent), and a clipping panel over them, drawn by the snapshot
// renderer and compared with the reference picture kept beside this test.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/engine/Camera.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/UIAtlasPacker.h"
#include "platform/ui/UIDrawCall.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITexture.h"
#include "platform/ui/snapshot/UISnapshot.h"

using namespace citadel::engine;
using namespace citadel::uikit;

namespace {

// A font from Debian's fonts-dejavu-core, which the demo content ships.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A widget that writes one line of text as a glyph run, as labels do: the
// pen starts at its origin, on the baseline, y up.
class GlyphLine : public UIWidget {
public:
    std::string text;
    float size = 40;

protected:
    void OnFill(UIGeometry& geometry) override {
        FT_Library ft = nullptr;
        FT_Face face = nullptr;
        if (FT_Init_FreeType(&ft) != 0) return;
        if (FT_New_Face(ft, kFont, 0, &face) == 0) {
            FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
            UIGlyphRun run;
            run.fontFile = kFont;
            run.size = size;
            run.color = color();
            float x = 0;
            for (const char c : text) {
                const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
                run.glyphs.push_back({index, {x, 0}});
                FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING);
                x += static_cast<float>(face->glyph->advance.x) / 64.0f;
            }
            geometry.glyphRuns.push_back(std::move(run));
            FT_Done_Face(face);
        }
        FT_Done_FreeType(ft);
    }
};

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
        auto* big = Widget<UISprite>(front, "Big", {10, -50, 0}, 60, 60);
        big->SetAtlas(atlas);
        big->SetSpriteName("dot");
        big->SetColor({1, 0.5f, 1, 1});  // tinted: green halves
        driver.RunFrame(0.02f);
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
    snapshot.Render({.outline = true});
    EXPECT_EQ(hooks, 3);  // texture, atlas sprites, the clipped panel's sprite
    const auto picture = snapshot.Picture();
    // The background's corner below the clipped panel now carries the
    // clipped widget's outline (its left edge at UI x 10).
    const ColorBytes edge = At(*picture, 90, 100);
    EXPECT_GT(edge.g, 100);
}

TEST_F(UISnapshotTest, GlyphRunsDrawTheirFontsGlyphsUprightAndClipped) {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    UIPanel* panel = Panel("Text", 0);
    panel->SetClipping(UIPanel::Clipping::SoftClip);
    panel->SetBaseClipRegion({0, 0, 140, 100});  // x -70..70
    auto* line = GameObject::Create("Line")->AddComponent<GlyphLine>();
    line->transform()->SetParent(panel->transform(), false);
    line->transform()->SetLocalPosition({-60, -10, 0});  // baseline 10 below the centre
    line->text = "TTTTTT";
    line->SetColor({1, 1, 0, 1});
    driver.RunFrame(0.02f);
    ASSERT_EQ(panel->drawCalls().size(), 1u);
    UISnapshot snapshot;
    snapshot.Render();
    const auto picture = snapshot.Picture();
    std::ofstream(std::string(CITADEL_BINARY_DIR) + "/snapshot-glyphs.png", std::ios::binary) << snapshot.EncodePng();

    // A T's bar is at its top: about 28 pixels above the baseline (row 70
    // from the top) the first T is lit across, just above the baseline only
    // in its stem.
    auto lit = [&](int x, int y) { return At(*picture, x, y).r > 128 && At(*picture, x, y).b < 64; };
    int barPixels = 0, footPixels = 0;
    for (int x = 20; x < 44; ++x) {
        barPixels += lit(x, 70 - 27) ? 1 : 0;
        footPixels += lit(x, 70 - 2) ? 1 : 0;
    }
    EXPECT_GE(barPixels, 18);
    EXPECT_GT(footPixels, 0);
    EXPECT_LE(footPixels, 7);
    // The line runs past the clip region's right edge (UI x 70, column 150).
    bool pastClip = false;
    for (int y = 40; y < 72; ++y) pastClip = pastClip || At(*picture, 152, y).r > 0;
    EXPECT_FALSE(pastClip);
    bool beforeClip = false;
    for (int y = 40; y < 72; ++y) beforeClip = beforeClip || lit(148, y);
    EXPECT_TRUE(beforeClip);
}

}  // namespace
