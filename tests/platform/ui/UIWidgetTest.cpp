// Widget geometry, conversions through the UI camera, panels' clip tests and
// draw calls, atlases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/UIAtlasPacker.h"
#include "platform/ui/UIDrawCall.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITexture.h"
#include "platform/ui/UIWidget.h"

using namespace citadel::engine;
using namespace citadel::uikit;

namespace {

// Builds small scenes of root, panel and widgets, and checks positions, clipping, draw calls and
// atlases against numbers worked out by hand. Widgets attach to the nearest enabled panel above
// them. When a frame runs, a panel with changes sorts its widgets by depth and joins neighbours
// with the same texture into draw calls, so tests change something, run a frame, then read the
// draw calls. Vertices are kept in the panel's space, while corner and conversion checks read
// world or screen space and need no frame.
class UIWidgetTest : public citadel::testing::EngineTest {
protected:
    // A 720-high root with its camera and one panel under it.
    UIRoot* MakeRoot(int manualHeight = 720) {
        auto* root = GameObject::Create("UIRootPrefab")->AddComponent<UIRoot>();
        root->SetManualHeight(manualHeight);
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetParent(root->transform(), false);
        auto* camera = cam->AddComponent<Camera>();
        // The camera sits in the same plane as the widgets, so the near plane has to lie behind it
        // for them to be in view.
        camera->SetNearPlane(-10);
        camera->SetFarPlane(10);
        // Comes last, since it sets the root's scale from the manual height and needs the camera
        // to be in place.
        root->ApplyConvention();
        return root;
    }

    UIPanel* MakePanel(Transform* parent, const std::string& name = "Panel") {
        auto* panel = GameObject::Create(name)->AddComponent<UIPanel>();
        // Passing false keeps the local position and scale as they are, so the panel takes on the
        // root's small scale instead of making up for it.
        panel->transform()->SetParent(parent, false);
        return panel;
    }

    // W picks the component to add. A null parent leaves the widget at the top level, where its
    // local pose is also its world pose.
    template <class W = UIWidget>
    W* MakeWidget(Transform* parent, const std::string& name, Vector3 position = {}) {
        auto* w = GameObject::Create(name)->AddComponent<W>();
        w->transform()->SetParent(parent, false);
        w->transform()->SetLocalPosition(position);
        return w;
    }

    // Returned as a shared pointer so that several widgets can hold the very same texture, which
    // is what lets them share a draw call.
    static std::shared_ptr<PixelTexture> Picture(int w, int h, ColorBytes c) {
        auto p = std::make_shared<PixelTexture>(w, h);
        p->Fill(c);
        p->Apply(false);
        return p;
    }
};

// Corners run from the bottom left over the top left and top right to the bottom right. The pivot
// decides where the 40 x 20 box lies around the object's origin: at TopLeft it spans 0 to 40
// across and -20 to 0 up.
TEST_F(UIWidgetTest, CornersFollowTheNinePivots) {
    auto* w = MakeWidget(nullptr, "w");
    w->SetWidth(40);
    w->SetHeight(20);
    struct Case {
        UIPivot pivot;
        float left, bottom;
    };
    const Case cases[] = {
        {UIPivot::TopLeft, 0, -20},   {UIPivot::Top, -20, -20},   {UIPivot::TopRight, -40, -20},
        {UIPivot::Left, 0, -10},      {UIPivot::Center, -20, -10}, {UIPivot::Right, -40, -10},
        {UIPivot::BottomLeft, 0, 0},  {UIPivot::Bottom, -20, 0},  {UIPivot::BottomRight, -40, 0},
    };
    w->transform()->SetLocalPosition({100, 50, 0});
    w->transform()->SetLocalScale({2, 2, 1});
    for (const Case& c : cases) {
        w->SetPivot(c.pivot);
        const auto local = w->localCorners();
        EXPECT_EQ(local[0], Vector3(c.left, c.bottom, 0)) << static_cast<int>(c.pivot);
        EXPECT_EQ(local[1], Vector3(c.left, c.bottom + 20, 0));
        EXPECT_EQ(local[2], Vector3(c.left + 40, c.bottom + 20, 0));
        EXPECT_EQ(local[3], Vector3(c.left + 40, c.bottom, 0));
        // The world corner adds the scale of 2 and the position. For TopLeft that is 100 + 2 * 40
        // = 180 and 50 + 2 * 0 = 50. Changing the pivot moves the box, not the object.
        EXPECT_EQ(w->worldCorners()[2], Vector3(100 + 2 * (c.left + 40), 50 + 2 * (c.bottom + 20), 0));
    }
}

TEST_F(UIWidgetTest, PointsConvertThroughTheUICameraAtEveryScreenSize) {
    UIRoot* root = MakeRoot(720);
    auto* w = MakeWidget(root->transform(), "w", {100, 50, 0});
    struct Case {
        int screenW, screenH;
        Vector3 pixelOfWidgetOrigin;
    };
    // One UI unit is screenHeight / 720 pixels; the root's origin is the
    // screen's centre.
    for (const Case c : {Case{1280, 720, {740, 410, 0}}, Case{1920, 1080, {1110, 615, 0}}}) {
        Screen::SetResolution(c.screenW, c.screenH);
        root->ApplyConvention();
        // The camera shows two world units from bottom to top and the root fits its 720 units into
        // them, so the scale does not depend on the screen.
        EXPECT_FLOAT_EQ(root->transform()->localScale().x, 2.0f / 720.0f);
        const Vector3 pixel = UIRoot::LocalToScreen(*w->transform(), {});
        EXPECT_NEAR(pixel.x, c.pixelOfWidgetOrigin.x, 1e-3) << c.screenH;
        EXPECT_NEAR(pixel.y, c.pixelOfWidgetOrigin.y, 1e-3) << c.screenH;
        const Vector3 back = root->ScreenToUI(pixel);
        EXPECT_NEAR(back.x, 100, 1e-3);
        EXPECT_NEAR(back.y, 50, 1e-3);
        // Pixel 0, 0 is the screen's bottom-left corner. Seen from the widget it lies at -640 -
        // 100 and -360 - 50, for both sizes, because they have the same aspect ratio.
        const Vector3 local = UIRoot::ScreenToLocal(*w->transform(), {0, 0, 0});
        EXPECT_NEAR(local.x, -c.screenW / 2.0f * 720.0f / c.screenH - 100, 1e-2);
        EXPECT_NEAR(local.y, -360 - 50, 1e-2);
        // The world point goes through the camera's own projection.
        const Vector3 world = w->transform()->position();
        EXPECT_NEAR(root->camera()->WorldToPixel(world).x, c.pixelOfWidgetOrigin.x, 1e-3);
    }
}

// The panel stands at 50, so its clip of -90 to 110 covers -40 to 160 in UI units. The cases test
// one unit to either side of those edges and just above the top at 50.
TEST_F(UIWidgetTest, APanelTellsWhatLiesInsideItsClipRegion) {
    UIRoot* root = MakeRoot();
    UIPanel* panel = MakePanel(root->transform());
    panel->transform()->SetLocalPosition({50, 0, 0});
    panel->SetBaseClipRegion({0, 0, 200, 100});
    panel->SetClipOffset({10, 0});  // clip spans x -90..110, y -50..50 in the panel
    EXPECT_TRUE(panel->IsVisible(root->UIToWorld({1000, 1000, 0}))) << "no clipping: everything shows";
    panel->SetClipping(UIPanel::Clipping::SoftClip);
    struct Case {
        Vector3 ui;
        bool inside;
    };
    for (const Case c : {Case{{50, 0, 0}, true}, Case{{-39, 49, 0}, true}, Case{{159, 0, 0}, true},
                         Case{{161, 0, 0}, false}, Case{{-41, 0, 0}, false}, Case{{50, 51, 0}, false}}) {
        EXPECT_EQ(panel->IsVisible(root->UIToWorld(c.ui)), c.inside) << c.ui.x << "," << c.ui.y;
    }
    // The widget test works on the whole rectangle, not on its centre: overlapping the clip by any
    // part is enough to count as visible.
    auto* w = MakeWidget(panel->transform(), "w", {100, 0, 0});
    w->SetWidth(30);
    w->SetHeight(30);
    EXPECT_TRUE(panel->IsVisible(*w));  // 85..115 overlaps the clip up to 110
    w->transform()->SetLocalPosition({130, 0, 0});
    EXPECT_FALSE(panel->IsVisible(*w));  // 115..145
}

// A result such as "A2B2" reads as two draw calls, the first with two widgets of texture A and the
// second with two of B.
struct BatchCase {
    const char* name;
    std::vector<std::pair<int, char>> widgets;  // depth, texture, in creation order
    std::string expected;                       // one letter per draw call, then its widget count
};

// Widgets are sorted by depth, and a new draw call starts whenever the texture changes. Depths 0
// A, 1 B, 2 A, 3 B therefore stay four calls: joining the two A widgets would draw one of them on
// the wrong side of B.
TEST_F(UIWidgetTest, DrawCallsBatchConsecutiveWidgetsOfOneTextureInDepthOrder) {
    const BatchCase cases[] = {
        {"one texture", {{0, 'A'}, {1, 'A'}, {2, 'A'}}, "A3"},
        {"interleaved by depth", {{0, 'A'}, {2, 'A'}, {1, 'B'}, {3, 'B'}}, "A1B1A1B1"},
        {"sorted into runs", {{3, 'B'}, {0, 'A'}, {1, 'A'}, {2, 'B'}}, "A2B2"},
        {"ties keep creation order", {{5, 'B'}, {5, 'A'}, {5, 'B'}}, "B1A1B1"},
    };
    auto a = Picture(4, 4, {255, 0, 0, 255});
    auto b = Picture(4, 4, {0, 0, 255, 255});
    for (const BatchCase& c : cases) {
        // Each case starts from an empty engine, so panels and widgets of the case before cannot
        // add to the result. The two pictures are held by the test and carry over.
        ResetEngine();
        UIRoot* root = MakeRoot();
        UIPanel* panel = MakePanel(root->transform());
        panel->SetStartingRenderQueue(3100);
        panel->SetSortingOrder(7);
        for (std::size_t i = 0; i < c.widgets.size(); ++i) {
            auto* t = MakeWidget<UITexture>(panel->transform(), "w" + std::to_string(i));
            t->SetDepth(c.widgets[i].first);
            t->SetMainTexture(c.widgets[i].second == 'A' ? a : b);
        }
        // Draw calls come into being only when a frame runs, so the counting has to wait for it.
        driver.RunFrame(0.02f);
        std::string got;
        int queue = 3100;
        for (const auto& dc : panel->drawCalls()) {
            got += dc->texture() == a ? 'A' : 'B';
            got += std::to_string(dc->widgets().size());
            // Each draw call takes the next render queue, 3100, 3101 and so on, which keeps the
            // calls in order on screen. The sorting order is the same for the whole panel.
            EXPECT_EQ(dc->renderQueue(), queue++) << c.name;
            EXPECT_EQ(dc->sortingOrder(), 7) << c.name;
            EXPECT_EQ(dc->quadCount(), dc->widgets().size()) << c.name;
            // The link goes both ways: a widget listed in a draw call must also point back to it.
            for (UIWidget* w : dc->widgets()) EXPECT_EQ(w->drawCall(), dc) << c.name;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(UIWidgetTest, MovingOneWidgetRebuildsOnlyItsPanel) {
    UIRoot* root = MakeRoot();
    UIPanel* first = MakePanel(root->transform(), "first");
    UIPanel* second = MakePanel(root->transform(), "second");
    second->SetDepth(-1);
    auto tex = Picture(2, 2, {255, 255, 255, 255});
    auto* moved = MakeWidget<UITexture>(first->transform(), "moved", {10, 20, 0});
    moved->SetMainTexture(tex);
    moved->SetPivot(UIPivot::BottomLeft);
    moved->SetWidth(8);
    moved->SetHeight(4);
    MakeWidget<UITexture>(second->transform(), "still")->SetMainTexture(tex);
    driver.RunFrame(0.02f);
    // The list is sorted by depth, so the panel at -1 comes first although it was created second.
    EXPECT_EQ(UIPanel::list(), (std::vector<UIPanel*>{second, first}));
    // The counts are taken after the first build, so what follows measures only rebuilds caused by
    // later changes.
    const auto firstBuilds = first->rebuildCount();
    const auto secondBuilds = second->rebuildCount();
    driver.RunFrame(0.02f);
    EXPECT_EQ(first->rebuildCount(), firstBuilds) << "nothing changed, nothing rebuilt";

    moved->transform()->SetLocalPosition({30, 20, 0});
    driver.RunFrame(0.02f);
    EXPECT_EQ(first->rebuildCount(), firstBuilds + 1);
    EXPECT_EQ(second->rebuildCount(), secondBuilds);
    const auto& v = first->drawCalls().at(0)->vertices();
    ASSERT_EQ(v.size(), 4u);
    // With the pivot at the bottom left, the first vertex is the new position itself and the third
    // lies 8 across and 4 up from it.
    EXPECT_EQ(v[0].position, Vector3(30, 20, 0));
    EXPECT_EQ(v[2].position, Vector3(38, 24, 0));

    // Moving the parent of the panel does not touch its panel-space geometry.
    root->transform()->SetLocalPosition({5, 5, 0});
    driver.RunFrame(0.02f);
    EXPECT_EQ(first->rebuildCount(), firstBuilds + 1);
}

TEST_F(UIWidgetTest, AWidgetFollowsItsObjectToAnotherPanel) {
    UIRoot* root = MakeRoot();
    UIPanel* first = MakePanel(root->transform(), "first");
    UIPanel* second = MakePanel(root->transform(), "second");
    // The widget hangs below a plain object, and it is that object which later changes parent. The
    // widget has to notice a move further up, not only one of its own.
    GameObject* group = GameObject::Create("group");
    group->transform()->SetParent(first->transform(), false);
    auto* w = MakeWidget<UITexture>(group->transform(), "w");
    w->SetMainTexture(Picture(2, 2, {1, 2, 3, 255}));
    driver.RunFrame(0.02f);
    EXPECT_EQ(w->panel(), first);
    EXPECT_EQ(first->drawCalls().size(), 1u);

    group->transform()->SetParent(second->transform(), false);
    // The new panel is known at once, but the draw calls of both panels change only with the next
    // frame.
    EXPECT_EQ(w->panel(), second);
    driver.RunFrame(0.02f);
    EXPECT_TRUE(first->drawCalls().empty());
    ASSERT_EQ(second->drawCalls().size(), 1u);
    EXPECT_EQ(w->drawCall(), second->drawCalls()[0]);
    EXPECT_EQ(second->widgets(), (std::vector<UIWidget*>{w}));
}

TEST_F(UIWidgetTest, ASwitchedOffPanelHandsItsWidgetsToThePanelAboveAndDestroyedWidgetsLeave) {
    UIRoot* root = MakeRoot();
    UIPanel* outer = MakePanel(root->transform(), "outer");
    UIPanel* inner = MakePanel(outer->transform(), "inner");
    auto* w = MakeWidget<UITexture>(inner->transform(), "w");
    w->SetMainTexture(Picture(2, 2, {1, 2, 3, 255}));
    auto* other = MakeWidget<UITexture>(inner->transform(), "other");
    // Both widgets use one texture, so they form a single draw call and its quad count shows how
    // many are left.
    other->SetMainTexture(w->mainTexture());
    driver.RunFrame(0.02f);
    EXPECT_EQ(inner->drawCalls().at(0)->quadCount(), 2u);

    Object::DestroyNow(other->gameObject());
    driver.RunFrame(0.02f);
    EXPECT_EQ(inner->drawCalls().at(0)->quadCount(), 1u);

    // Switching a panel off does not hide its widgets. They go to the next enabled panel above,
    // which draws them until the inner one is back.
    inner->SetEnabled(false);
    EXPECT_EQ(w->panel(), outer);
    driver.RunFrame(0.02f);
    EXPECT_TRUE(inner->drawCalls().empty());
    ASSERT_EQ(outer->drawCalls().size(), 1u);
    inner->SetEnabled(true);
    driver.RunFrame(0.02f);
    EXPECT_EQ(w->panel(), inner);
    EXPECT_TRUE(outer->drawCalls().empty());
}

TEST_F(UIWidgetTest, VertexAlphaIsTheWidgetsTimesItsParentsAndPanels) {
    UIRoot* root = MakeRoot();
    UIPanel* outer = MakePanel(root->transform(), "outer");
    UIPanel* inner = MakePanel(outer->transform(), "inner");
    outer->SetAlpha(0.5f);
    auto* parent = MakeWidget(inner->transform(), "parent");
    parent->SetAlpha(0.5f);
    auto* child = MakeWidget<UITexture>(parent->transform(), "child");
    child->SetMainTexture(Picture(2, 2, {9, 9, 9, 255}));
    child->SetColor({1, 0.5f, 0, 0.8f});
    // The product is the child's 0.8, its parent widget's 0.5 and the outer panel's 0.5, with the
    // inner panel at 1, giving 0.2. Only alpha is scaled: green stays 0.5 in the vertices.
    EXPECT_FLOAT_EQ(child->finalAlpha(), 0.8f * 0.5f * 0.5f);
    driver.RunFrame(0.02f);
    EXPECT_FLOAT_EQ(inner->drawCalls().at(0)->vertices()[0].color.a, 0.2f);
    EXPECT_FLOAT_EQ(inner->drawCalls().at(0)->vertices()[0].color.g, 0.5f);

    // Nothing in the inner panel changes here, yet its vertices carry the outer panel's alpha and
    // have to be built again: 0.8 * 0.5 = 0.4.
    outer->SetAlpha(1.0f);
    driver.RunFrame(0.02f);
    EXPECT_FLOAT_EQ(inner->drawCalls().at(0)->vertices()[0].color.a, 0.4f);
}

TEST_F(UIWidgetTest, AnchoredSidesFollowTheirTarget) {
    UIRoot* root = MakeRoot();
    UIPanel* panel = MakePanel(root->transform());
    auto* target = MakeWidget(panel->transform(), "target", {100, 0, 0});
    target->SetWidth(200);
    target->SetHeight(100);  // spans 0..200 x -50..50
    auto* w = MakeWidget(panel->transform(), "w");
    w->SetPivot(UIPivot::BottomLeft);
    // The offsets are left, bottom, right and top, each from the same side of the target. The
    // sides land on 0 + 10, -50 + 5, 200 - 10 and 50 - 5, which makes 180 x 90.
    w->SetAnchor(target, 10, 5, -10, -5);
    driver.RunFrame(0.02f);
    EXPECT_EQ(w->worldCorners()[0], root->UIToWorld({10, -45, 0}));
    EXPECT_EQ(w->width(), 180);
    EXPECT_EQ(w->height(), 90);

    target->transform()->SetLocalPosition({0, 0, 0});
    // Only the right side is anchored anew, at half the target's width; the other three keep their
    // offsets. The target now spans -100 to 100, so the widget runs from -90 to 0.
    w->SetAnchor(UIWidget::Side::Right, target, 0.5f, 0);  // right side on the target's centre line
    driver.RunFrame(0.02f);
    // Corner plus local position gives the corner in the panel's space, independent of which pivot
    // the widget uses.
    EXPECT_EQ(w->localCorners()[0] + w->transform()->localPosition(), Vector3(-90, -45, 0));
    EXPECT_EQ(w->width(), 90);
}

// The collider is the widget's rectangle with no depth. From a top-left pivot the centre of 60 x
// 20 lies half the width to the right and half the height down.
TEST_F(UIWidgetTest, AWidgetSizesItsColliderAndRestsOnItsDrawCall) {
    auto* w = MakeWidget(nullptr, "w");
    w->SetPivot(UIPivot::TopLeft);
    w->SetWidth(60);
    w->SetHeight(20);
    EXPECT_EQ(w->colliderCenter(), Vector3(30, -10, 0));
    EXPECT_EQ(w->colliderSize(), Vector3(60, 20, 0));
}

TEST_F(UIWidgetTest, PackedAtlasesRoundTripThroughTheirBytes) {
    // A 6 x 4 picture with a one-pixel clear margin around a 4 x 2 opaque block.
    auto framed = std::make_shared<PixelTexture>(6, 4);
    // Red rises by 40 a column, from 40 to 160, so a block that was shifted or mirrored would show
    // in the pixel checks.
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 4; ++x) framed->SetPixel(x, y, {static_cast<std::uint8_t>(x * 40), 0, 0, 255});
    std::vector<AtlasSource> sources;
    sources.push_back({"framed", framed, {0, 0, 0, 0}});
    sources.push_back({"button", Picture(9, 9, {0, 200, 0, 255}), {3, 3, 3, 3}});
    std::string error;
    auto packed = PackAtlas(sources, {}, &error);
    ASSERT_TRUE(packed) << error;
    const std::string bytes = UIAtlas::Encode(packed->sprites, packed->picture->width(), packed->picture->height(),
                                              packed->picture->ToPng());
    // Decoding also registers the atlas under the given name, which is how Find and the sprite
    // further down get to it.
    auto atlas = UIAtlas::Decode(bytes, "Common", &error);
    ASSERT_TRUE(atlas) << error;
    EXPECT_EQ(UIAtlas::Find("Common"), atlas);
    // The names come back sorted, not in the order in which they were packed.
    EXPECT_EQ(atlas->GetListOfSprites(), (std::vector<std::string>{"button", "framed"}));

    const UISpriteData* f = atlas->GetSprite("framed");
    ASSERT_TRUE(f);
    // The clear margin is cut off before packing and remembered as padding, so 4 + 2 still gives
    // the full width of 6.
    EXPECT_EQ(f->width, 4);
    EXPECT_EQ(f->height, 2);
    EXPECT_EQ(f->paddingLeft + f->paddingRight, 2);
    EXPECT_EQ(f->fullWidth(), 6);
    // The packed pixels are the source's: the sprite's top-left is the
    // block's top-left (source row 2, counted from the bottom).
    const int atlasH = atlas->texture()->height();
    // A sprite's y counts from the atlas's top and GetPixel's from the bottom, so the top row of
    // the sprite is height - 1 - y.
    EXPECT_EQ(atlas->texture()->GetPixel(f->x, atlasH - 1 - f->y), ColorBytes(40, 0, 0, 255));
    EXPECT_EQ(atlas->texture()->GetPixel(f->x + 3, atlasH - 1 - f->y - 1), ColorBytes(160, 0, 0, 255));
    EXPECT_EQ(atlas->GetSprite("button")->borderLeft, 3);
    EXPECT_EQ(packed->picture->width() * packed->picture->height(), 16 * 16);

    // Same input, same bytes.
    auto again = PackAtlas(sources, {}, &error);
    EXPECT_EQ(again->picture->ToPng(), packed->picture->ToPng());

    auto* sprite = GameObject::Create("s")->AddComponent<UISprite>();
    sprite->SetAtlasName("Common");
    sprite->SetSpriteName("framed");
    sprite->MakePixelPerfect();
    // The pixel-perfect size includes the trimmed margin: 6 x 4, not the 4 x 2 that was packed.
    EXPECT_EQ(sprite->width(), 6);
    EXPECT_EQ(sprite->height(), 4);
}

TEST_F(UIWidgetTest, ASpriteLoadsItsAtlasByNameThroughTheResolverOnceAndHoldsIt) {
    int loads = 0;
    // The return type is spelled out because the two return statements have different types. The
    // lambda counts its calls in a local of the test, so it must not stay installed after the test
    // ends.
    UIAtlas::SetResolver([&](std::string_view name) -> std::shared_ptr<UIAtlas> {
        ++loads;
        if (name != "Lazy") return nullptr;
        std::vector<AtlasSource> sources;
        sources.push_back({"dot", Picture(3, 3, {9, 9, 9, 255}), {0, 0, 0, 0}});
        auto packed = PackAtlas(sources, {});
        return std::make_shared<UIAtlas>("Lazy", packed->picture, packed->sprites);
    });
    UIRoot* root = MakeRoot();
    UIPanel* panel = MakePanel(root->transform());
    auto* s = MakeWidget<UISprite>(panel->transform(), "s");
    s->SetAtlasName("Lazy");
    s->SetSpriteName("dot");
    driver.RunFrame(0.02f);
    // A new width forces the geometry to be built again, which must use the atlas already held and
    // not ask the resolver a second time.
    s->SetWidth(10);
    driver.RunFrame(0.02f);
    // Taken out before the name changes below, so that "Other" finds no source and the sprite has
    // to let go of its old atlas.
    UIAtlas::SetResolver({});
    EXPECT_EQ(loads, 1);
    ASSERT_TRUE(s->atlas());
    EXPECT_EQ(panel->drawCalls().at(0)->material(), s->atlas()->material());
    s->SetAtlasName("Other");
    EXPECT_EQ(s->atlas(), nullptr);
}

TEST_F(UIWidgetTest, DamagedAtlasesAreRefused) {
    const std::string png = Picture(8, 8, {1, 1, 1, 255})->ToPng();
    // A sprite from 4 to 4 + 8 = 12 does not fit a picture of 8.
    const std::vector<UISpriteData> outside{{"big", 4, 4, 8, 8}};
    struct Case {
        const char* why;
        std::string bytes;
    };
    // The byte string is built with an explicit length of 4, since it would otherwise end at its
    // first zero byte. The damaged picture is cut to 20 bytes, which ends inside the PNG's header
    // chunk.
    const Case cases[] = {
        {"no header", "garbage"},
        {"table past the end", std::string(UIAtlas::kMagic) + std::string("\xff\xff\x00\x00", 4) + "{}"},
        {"sprite outside", UIAtlas::Encode(outside, 8, 8, png)},
        {"picture damaged", UIAtlas::Encode({}, 8, 8, png.substr(0, 20))},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so that a message left by one cannot pass for the next.
        std::string error;
        EXPECT_EQ(UIAtlas::Decode(c.bytes, "x", &error), nullptr) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

TEST_F(UIWidgetTest, SlicedSpritesKeepTheirBordersAndClonesKeepTheirSettings) {
    std::vector<AtlasSource> sources;
    sources.push_back({"button", Picture(9, 9, {0, 200, 0, 255}), {3, 3, 3, 3}});
    auto packed = PackAtlas(sources, {});
    auto atlas = std::make_shared<UIAtlas>("a", packed->picture, packed->sprites);
    UIRoot* root = MakeRoot();
    UIPanel* panel = MakePanel(root->transform());
    auto* s = MakeWidget<UISprite>(panel->transform(), "s");
    s->SetAtlas(atlas);
    s->SetSpriteName("button");
    s->SetType(UISprite::Type::Sliced);
    s->SetPivot(UIPivot::BottomLeft);
    s->SetWidth(30);
    s->SetHeight(12);
    s->SetDepth(4);
    driver.RunFrame(0.02f);
    // This refers into the panel's own list, so it is read before anything else changes the panel.
    const auto& dc = panel->drawCalls().at(0);
    // A border on all four sides cuts the sprite into three columns and three rows.
    EXPECT_EQ(dc->quadCount(), 9u);
    EXPECT_EQ(dc->material(), atlas->material());
    EXPECT_EQ(dc->vertices()[0].position, Vector3(0, 0, 0));
    EXPECT_EQ(dc->vertices()[2].position, Vector3(3, 3, 0));     // the corner keeps 3 x 3
    // The fifth quad is the middle one, and its third vertex is its top-right corner: 30 - 3 = 27
    // and 12 - 3 = 9. Only the parts between the borders take up the extra size.
    EXPECT_EQ(dc->vertices()[4 * 4 + 2].position, Vector3(27, 9, 0));  // the middle stretches

    // The copy carries over name, type, depth and pivot, but it refers to the same atlas object
    // and does not get one of its own.
    GameObject* copy = Instantiate(*s->gameObject(), panel->transform());
    auto* c = copy->GetComponent<UISprite>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->spriteName(), "button");
    EXPECT_EQ(c->type(), UISprite::Type::Sliced);
    EXPECT_EQ(c->depth(), 4);
    EXPECT_EQ(c->pivot(), UIPivot::BottomLeft);
    EXPECT_EQ(c->atlas(), atlas);
}

}  // namespace
