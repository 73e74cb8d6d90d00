/*
 * Checks the lookup of numbered strings that are stored encoded in a resource and decoded on
 * demand. The class under test keeps its state in statics: the stored strings, the decoded ones
 * and a flag that loading was tried. Each test therefore starts and ends with a reset, and a test
 * that needs strings has to write its resource before the first lookup.
 */
#include <gtest/gtest.h>

#include "crypto/LoadEncString.h"
#include "crypto/StringKey.h"
#include "crypto/pack/ContentPackage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ScriptError.h"
#include "support/TempDir.h"

namespace {

using citadel::testing::TempDir;

// A resource folder holding a StringKey made by the packaging tool's writer.
class LoadEncStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        citadel::engine::ResetEngine();
        LoadEncString::ResetForTests();
        citadel::engine::Resources::SetRoot(dir.str());
    }
    void TearDown() override {
        LoadEncString::ResetForTests();
        citadel::engine::ResetEngine();
    }
    void WriteKeys(const std::map<std::int32_t, std::string>& texts) const {
        dir.Write("StringKey.txt", citadel::crypto::BuildStringKeyResource(texts));
    }

    TempDir dir;
};

TEST_F(LoadEncStringTest, DecodesEachNumberOnceAndKeepsIt) {
    WriteKeys({{1, "Main Camera"}, {2, "\xe4\xb8\xad\xe6\x96\x87"}});
    EXPECT_EQ(LoadEncString::GetStringKeyByIndex(1), "Main Camera");
    EXPECT_EQ(LoadEncString::GetStringKeyByIndex(2), "\xe4\xb8\xad\xe6\x96\x87");
    EXPECT_TRUE(LoadEncString::StringKeyInit);
    // StringTransKEY_dic holds the decoded strings and StringKEY_dic the stored ones; both numbers
    // asked for so far have been decoded.
    EXPECT_EQ(LoadEncString::StringTransKEY_dic.size(), 2u);

    // A second request is answered from the decoded strings: damaging the
    // stored value afterwards changes nothing.
    LoadEncString::StringKEY_dic[1] = "damaged!";
    EXPECT_EQ(LoadEncString::GetStringKeyByIndex(1), "Main Camera");
}

TEST_F(LoadEncStringTest, AMissingNumberOrADamagedValueIsAnError) {
    WriteKeys({{1, "one"}});
    EXPECT_THROW(LoadEncString::GetStringKeyByIndex(7), citadel::ScriptError);
    // The lookup of 7 has loaded the resource by now, so this entry is added to the loaded table.
    LoadEncString::StringKEY_dic[9] = "%%%";
    EXPECT_THROW(LoadEncString::GetStringKeyByIndex(9), citadel::ScriptError);
    // One bad entry must not spoil the others.
    EXPECT_EQ(LoadEncString::GetStringKeyByIndex(1), "one");
}

TEST_F(LoadEncStringTest, WithoutTheResourceEveryNumberIsAnErrorAndItIsNotReadAgain) {
    EXPECT_THROW(LoadEncString::GetStringKeyByIndex(1), citadel::ScriptError);
    // The flag is set even though nothing could be read; the file written next therefore comes too
    // late.
    EXPECT_TRUE(LoadEncString::StringKeyInit);
    WriteKeys({{1, "late"}});
    EXPECT_THROW(LoadEncString::GetStringKeyByIndex(1), citadel::ScriptError);
}

TEST_F(LoadEncStringTest, InitMakesOnePersistentObjectNamedByString80) {
    WriteKeys({{80, "EncStrings"}});
    LoadEncString::Init();
    LoadEncString::Init();
    ASSERT_NE(LoadEncString::Instance(), nullptr);
    auto* go = citadel::engine::GameObject::Find("EncStrings");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetComponent<LoadEncString>(), LoadEncString::Instance());
    int named = 0;
    // Find returns a single object and would not show a second one, so the objects are counted.
    for (auto* each : citadel::engine::GameObject::AllObjects()) named += each->name() == "EncStrings" ? 1 : 0;
    EXPECT_EQ(named, 1);
}

TEST_F(LoadEncStringTest, InitWithoutString80NamesTheObjectAfterTheClass) {
    // No resource is written here, so there is no string 80 to name the object.
    LoadEncString::Init();
    EXPECT_NE(citadel::engine::GameObject::Find("LoadEncString"), nullptr);
}

}  // namespace
