// The cameras as scripts drive them: real Lua through the real binder.
#include <gtest/gtest.h>

#include "characters/CameraActiveMgr.h"
#include "characters/HeroAnimationCamera.h"
#include "characters/ScriptBindings.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "platform/ui/bindings/ScriptBindings.h"

namespace {

// Puts the engine, UI and character bindings into the fixture's Lua state and keeps the manager's
// static table from leaking between tests.
class CameraScriptTest : public citadel::testing::LuaTest {
protected:
    CameraScriptTest() {
        citadel::lua::LuaBindings::Clear();
        // The three register calls take no Lua state; BindAll below applies what they registered,
        // so they have to come before it.
        citadel::engine::RegisterEngineBindings();
        citadel::uikit::RegisterUIBindings();
        citadel::characters::RegisterCharactersBindings();
        citadel::lua::LuaBindings::BindAll(state);
        // Taken after binding, so the references held by the bindings themselves count as part of
        // the baseline.
        baseline = state.ReferenceCount();
        Core::CameraActiveMgr::Clear();
    }
    ~CameraScriptTest() override {
        Core::CameraActiveMgr::Clear();
        citadel::lua::LuaBindings::Clear();
    }
};

// The camera stands at the origin looking along +Z, so Near at z = 10 stays active and Far at z =
// -10 is switched off. In the AddActives list the destroyed object is passed over and Near is
// already registered, which leaves Late as the one new entry.
TEST_F(CameraScriptTest, AScriptRegistersATableAndCullsIt) {
    Run(R"(
        local M = Core.CameraActiveMgr
        local eye = GameObject.New("Eye"):AddComponent("Camera")
        M.SetCamera(eye)
        local near, far, gone = GameObject.New("Near"), GameObject.New("Far"), GameObject.New("Gone")
        near.transform.position = Vector3(0, 0, 10)
        far.transform.position = Vector3(0, 0, -10)
        GameObject.DestroyNow(gone)
        M.AddActive(near, 1, false)
        M.AddActive(far, 1, false)
        M.AddActives({gone, near, GameObject.New("Late")}, 2, true)
        M.UpdateAll()
        assert(near.activeSelf and not far.activeSelf, "culled by the view")
        assert(M.TestPlanesAABB(Vector3(0, 0, 5)) and not M.TestPlanesAABB(far))
        assert(M.maxActive == 512)
        M.maxActive = 1
        M.AddActive(GameObject.New("Over"), 0, false)
        assert(Core.CameraActiveMgr.New() ~= nil)
    )");
    EXPECT_TRUE(log.Contains("AddActives Exists, go=Near"));
    // With the limit lowered to 1 and three objects held, Over is refused and the log names the
    // three holders.
    EXPECT_TRUE(log.Contains("AddActive max,outprintGos=Near-1,Far-1,Late-1,"));
    // The limit is static, so the script's value of 1 would carry over into later tests.
    Core::CameraActiveMgr::maxActive = 512;
    EXPECT_EQ(Core::CameraActiveMgr::_gos.size(), 3u);
}

// The second SetRoleOffsetPos call starts from the remembered position again, so y ends at 1, not
// 2, and the role has a single entry in _rolePosDic. Once the role is destroyed, PointTransform
// reads as nil.
TEST_F(CameraScriptTest, AScriptSetsUpAShowcase) {
    Run(R"(
        HeroAnimationCamera.textureScale = 2
        HeroAnimationCamera.AutoPostion = Vector3(1, 0, 0)
        local hero = GameObject.New("Hero"):AddComponent("HeroAnimationCamera")
        hero.texScale = 2
        hero.isShowSkyBox = true
        local role = GameObject.New("Role")
        hero:SetRoleOffsetPos(role.transform, 0, 1, 0)
        hero:SetRoleOffsetPos(role.transform, 0, 1, 0)
        assert(role.transform.localPosition.y == 1)
        hero.PointTransform = role.transform
        assert(hero.PointTransform == role.transform)
        GameObject.DestroyNow(role)
        assert(hero.PointTransform == nil)
        local seen = 0
        for _ in pairs(hero._rolePosDic) do seen = seen + 1 end
        assert(seen == 1)
        assert(HeroAnimationCamera.renderTextureFormat == RenderTarget.Format.Rgba8)
    )");
    EXPECT_FLOAT_EQ(HeroAnimationCamera::textureScale, 2.0f);
    // The script wrote both statics, and they outlive the hero object.
    HeroAnimationCamera::textureScale = 1.5f;
    HeroAnimationCamera::AutoPostion = {1, 1, 1};
}

}  // namespace
