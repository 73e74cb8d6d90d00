// The toolkit as scripts reach it, through the real binder and real Lua.
#include <gtest/gtest.h>

#include "platform/engine/FrameDriver.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "platform/ui/UIAtlas.h"
#include "platform/ui/UIAtlasPacker.h"
#include "platform/ui/bindings/ScriptBindings.h"

using namespace citadel::engine;
using namespace citadel::uikit;

namespace {

// The baseline reference count is taken after BindAll, so what binding itself holds is not counted
// against a test.
class UIScriptTest : public citadel::testing::LuaTest {
protected:
    UIScriptTest() {
        citadel::lua::LuaBindings::Clear();
        RegisterEngineBindings();
        RegisterUIBindings();
        citadel::lua::LuaBindings::BindAll(state);
        baseline = state.ReferenceCount();
    }
    ~UIScriptTest() override { citadel::lua::LuaBindings::Clear(); }
};

// The atlas takes the route of a stored one: packed, encoded to bytes, then decoded by the script
// under the name "Icons".
TEST_F(UIScriptTest, AScriptBuildsASpriteAndReadsItsDrawCall) {
    FrameDriver driver;
    // Width and height differ so that a swap of the two anywhere on the way would show.
    auto dot = std::make_shared<PixelTexture>(4, 3);
    dot->Fill({10, 20, 30, 255});
    auto packed = PackAtlas({{"dot", dot, {0, 0, 0, 0}}}, {});
    const std::string bytes = UIAtlas::Encode(packed->sprites, packed->picture->width(), packed->picture->height(),
                                              packed->picture->ToPng());
    // The length is passed along because the encoded picture is binary and may hold zero bytes, at
    // which a plain C string would end.
    lua_pushlstring(state.L(), bytes.data(), bytes.size());
    lua_setglobal(state.L(), "atlasBytes");
    // The sprite and panel are left global because the second script needs them after the frame.
    // The panel's queue and order are set to unusual values so that they can be recognised on the
    // draw call.
    Run(R"(
        local root = GameObject.New("UIRootPrefab"):AddComponent("UIRoot")
        local panelGo = GameObject.New("Panel")
        panelGo.transform:SetParent(root.transform, false)
        panel = panelGo:AddComponent("UIPanel")
        panel.startingRenderQueue = 3200
        panel.sortingOrder = 4
        local go = GameObject.New("Icon")
        go.transform:SetParent(panelGo.transform, false)
        sprite = go:AddComponent("UISprite")
        sprite.atlas = UIAtlas.Decode(atlasBytes, "Icons")
        sprite.spriteName = "dot"
        sprite.pivot = UIWidget.Pivot.BottomLeft
        sprite:MakePixelPerfect()
        sprite.depth = 2
        sprite.alpha = 0.5
        w, h = sprite.width, sprite.height
        corner = sprite.localCorners[3].x
    )");
    // The frame runs between the two scripts because the second one reads the draw call built from
    // the widgets the first one set up.
    driver.RunFrame(0.02f);
    Run(R"(
        local dc = sprite.drawCall
        queue, order, quads = dc.renderQueue, dc.sortingOrder, dc.quadCount
        samePanel = sprite.panel == panel and dc.panel == panel and panel.drawCalls[1].renderQueue == 3200
        listed = UIAtlas.Find("Icons"):GetSprite("dot").width
        visible = panel:IsVisible(sprite)
    )");
    EXPECT_EQ(Eval<int>("w"), 4);
    EXPECT_EQ(Eval<int>("h"), 3);
    // The pivot is the bottom left, so the sprite spans x 0 to 4. Lua counts from 1, and the third
    // corner lies on the right edge.
    EXPECT_EQ(Eval<double>("corner"), 4.0);
    EXPECT_EQ(Eval<int>("queue"), 3200);
    EXPECT_EQ(Eval<int>("order"), 4);
    EXPECT_EQ(Eval<int>("quads"), 1);
    EXPECT_TRUE(Eval<bool>("samePanel"));
    EXPECT_EQ(Eval<int>("listed"), 4);
    EXPECT_TRUE(Eval<bool>("visible"));
    // The message carries the script's chunk name and line, so a C++ failure reaches Lua as an
    // ordinary error that points at its caller.
    EXPECT_EQ(ErrorOf("UIAtlas.Decode('junk', 'x')"), "test:1: UIAtlas.Decode: not an atlas (bad header)");
    // Globals outlive the chunk that set them. Clearing them and forcing a collection releases the
    // script's hold on the sprite and panel before the test ends.
    Run("sprite = nil; panel = nil; collectgarbage()");
}

}  // namespace
