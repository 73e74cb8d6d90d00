// The avatar as scripts drive it: the knight from its bundle, assembled,
// its clips played by name, through the real bridge and the client's own
// registration of the characters.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "AvatarFixture.h"
#include "assets/ScriptBindings.h"
#include "characters/ScriptBindings.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaState.h"
#include "ui/CrossTypes.h"
#include "ui/ScriptBindings.h"

namespace citadel::testing {
namespace {

// Runs chunks against the packaged knight. The script keeps its objects in globals, so later
// chunks and Text can reach them after the asset callback has returned.
class AvtarScriptTest : public AvatarFixture {
protected:
    void SetUp() override {
        AvatarFixture::SetUp();
        // The order matters: old registrations are dropped, the four sets are gathered, and
        // BindAll then hands them to a state whose standard libraries are already open.
        lua::LuaBindings::Clear();
        engine::RegisterEngineBindings();
        assets::RegisterAssetsBindings();
        Core::Common::RegisterUIFrameworkBindings();
        characters::RegisterCharactersBindings();
        state.OpenLibs();
        lua::LuaBindings::BindAll(state);
    }
    void TearDown() override {
        // The engine's objects go while the Lua state is still alive, because the avatar's
        // onEnable holds a script function.
        engine::ResetEngine();
        state.Dispose();
        lua::LuaBindings::Clear();
        Core::Utilities::CrossTypes::Reset();
        AvatarFixture::TearDown();
    }

    // tostring(expression) in the state.
    std::string Text(const std::string& expression) {
        lua_State* L = state.L();
        const std::string chunk = "return tostring(" + expression + ")";
        // The call runs only if the chunk compiled. Either failure leaves one message on the
        // stack, copied before the pop because Lua may collect it afterwards. Errors come back as
        // text, so a comparison shows them.
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=eval") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            const std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + message;
        }
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }

    lua::LuaState state;
};

TEST_F(AvtarScriptTest, AScriptAssemblesTheKnightAndPlaysItsClipsByName) {
    state.DoString(R"(
        shown = 0
        local manager = GameFramework.AssetManager.Instance
        manager:GetAssetAsync("Characters/Knight", function(asset)
            root = AvatarModels.Instantiate(asset)
            manager:ReleaseAsset("Characters/Knight")
            avatar = Core.Utilities.UIUtil.GetComponent(root, "Avtar", true)
            avatar.onEnable = function() shown = shown + 1 end
            avatar:SetSkeleton(root)
            for _, part in ipairs({"Body", "Head"}) do
                avatar:ChangeSkinnedMesh(part, root.transform:Find(part).gameObject, part == "Head")
            end
            avatar:SetBoneQuality(SkinnedMeshRenderer.BonesPerVertex.Two)
            avatar:SetAnimation(root:GetComponent("Animator"), "Knight")
            first = avatar:PlayAnimation("wave")
        end)
    )", "=test");
    // Reads "nil" until the asset callback has set the global, then the clip's name once it plays.
    ASSERT_TRUE(FramesUntil([&] { return Text("avatar and avatar:GetCurAnimationName()") == "wave"; }));
    // The clip was not loaded when first asked for, so the call answered false and the clip played
    // on arrival.
    EXPECT_EQ(Text("first"), "false");
    EXPECT_EQ(Text("#root:GetComponent('SkinnedMeshRenderer').bones"), "13");
    EXPECT_EQ(Text("root:GetComponent('SkinnedMeshRenderer').quality"), "2");
    EXPECT_EQ(Text("Avtar.GetAnimationCount('Knight')"), "1");
    EXPECT_EQ(Text("Avtar.GetAnimation('Knight', 'wave').name"), "wave");
    EXPECT_EQ(Text("avatar:GetDebugInfo()"), "");
    EXPECT_EQ(Text("avatar:PreLoadAnim('wave')"), "true");
    EXPECT_EQ(Text("Avtar.InitBoxCollider(root:GetComponent('SkinnedMeshRenderer'))"), "true");
    state.DoString("root:SetActive(false); root:SetActive(true)", "=test");
    // The callback was set after the component had been added, so only the hide and show above
    // count.
    EXPECT_EQ(Text("shown"), "1");

    state.DoString("avatar:ClearCachedAnim(); avatar:SetEnableReplay(false); avatar:RemoveSkinMeshInfo('Head', true)",
                   "=test");
    // The true argument rebuilds the mesh at once: 13 bones less the head's two leave 11.
    EXPECT_EQ(Text("#root:GetComponent('SkinnedMeshRenderer').bones"), "11");
    // Giving back the avatar's one use brings the count to 0, so even an unforced Clear may drop
    // the type's clips.
    state.DoString("Avtar.ReleaseAnimation('Knight', 1); Avtar.Clear(false)", "=test");
    EXPECT_EQ(Text("Avtar.GetAnimation('Knight', 'stand') == nil"), "false");  // the bundle is still loaded
    // One use is taken again to show that a forced Clear disregards it and sets the count to 0.
    state.DoString("Avtar.RetainAnimation('Knight', 1); Avtar.Clear(true)", "=test");
    EXPECT_EQ(References(ClipBundle("wave")), 0);
    EXPECT_EQ(Text("Avtar.GetAnimationCount('Knight')"), "0");
}

}  // namespace
}  // namespace citadel::testing
