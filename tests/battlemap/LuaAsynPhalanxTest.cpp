/*
 * Checks a formation component on engine objects: its default settings, the log entry for a
 * missing template, and what becomes of the template and the item list while objects are switched
 * on and destroyed. A test builds its objects in a freshly reset engine, then reads the
 * component's fields or the captured log.
 */
#include <gtest/gtest.h>

#include "battlemap/LuaAsynPhalanx.h"
#include "platform/engine/Engine.h"
#include "support/LogCapture.h"

namespace GameFramework {
namespace {

using citadel::engine::GameObject;

// The constructor body runs after log is built and the destructor body before log is destroyed, so
// the capture is alive during both resets.
class LuaAsynPhalanxTest : public ::testing::Test {
protected:
    LuaAsynPhalanxTest() { citadel::engine::ResetEngine(); }
    ~LuaAsynPhalanxTest() override { citadel::engine::ResetEngine(); }
    citadel::testing::LogCapture log;
};

TEST_F(LuaAsynPhalanxTest, SettingsStartAtTheirDefaults) {
    auto* phalanx = GameObject::Create("troop")->AddComponent<LuaAsynPhalanx>();
    EXPECT_EQ(phalanx->maxRows, 4);
    EXPECT_EQ(phalanx->maxColumns, 4);
    EXPECT_TRUE(phalanx->isRowFirst);
    EXPECT_EQ(phalanx->spacing, citadel::engine::Vector2(100.0f, 100.0f));
    EXPECT_EQ(phalanx->firstCount, 0);
    EXPECT_EQ(phalanx->asynCount, 0);
    EXPECT_FLOAT_EQ(phalanx->asynTime, 0.2f);
    EXPECT_TRUE(phalanx->items().empty());
}

TEST_F(LuaAsynPhalanxTest, MissingTemplateIsLoggedWithTheObjectName) {
    GameObject::Create("troop")->AddComponent<LuaAsynPhalanx>();
    EXPECT_TRUE(log.Contains("troop" "template为空"));
}

TEST_F(LuaAsynPhalanxTest, TemplateIsHiddenWhenTheComponentAwakesAndDroppedOnDestroy) {
    GameObject* item = GameObject::Create("soldier");
    GameObject* owner = GameObject::Create("troop");
    // The owner is switched off first, so the component does not awake inside AddComponent and
    // template_ can be set in time.
    owner->SetActive(false);
    auto* phalanx = owner->AddComponent<LuaAsynPhalanx>();
    phalanx->template_ = item;
    owner->SetActive(true);
    EXPECT_FALSE(item->activeSelf());
    EXPECT_FALSE(log.Contains("template为空"));

    GameObject* built = GameObject::Create("soldier 1");
    phalanx->_items.emplace_back(built);
    auto copy = phalanx->items();
    copy.clear();
    EXPECT_EQ(phalanx->items().size(), 1u);

    citadel::engine::Object::DestroyNow(built);
    EXPECT_FALSE(phalanx->items()[0]);  // a destroyed item reads as missing
    // The component only refers to its template, so the template object outlives the owner.
    citadel::engine::Object::DestroyNow(owner);
    EXPECT_TRUE(citadel::engine::Object::IsAlive(item));
}

}  // namespace
}  // namespace GameFramework
