// The utilities as scripts reach them, through the real Lua bridge.
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/SettingsStore.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "support/TempDir.h"
#include "util/OSUtil.h"
#include "util/ScriptBindings.h"

using namespace citadel::engine;

namespace {

// Runs scripts against the engine and utility bindings, with the settings and the data folder
// placed in a temporary directory.
class UtilScriptTest : public citadel::testing::LuaTest {
protected:
    UtilScriptTest() {
        SettingsStore::SetDefaultPath(dir / "settings.db");
        Application::SetPersistentFolder(dir / "data");
        Core::Utilities::OSUtil::EncryptKey = "0123456789abcdef0123456789abcdef";
        // Old registrations go first, and the new ones must be in place before BindAll puts them
        // into the state.
        citadel::lua::LuaBindings::Clear();
        RegisterEngineBindings();
        citadel::util::RegisterUtilBindings();
        citadel::lua::LuaBindings::BindAll(state);
        baseline = state.ReferenceCount();
    }
    ~UtilScriptTest() override {
        citadel::lua::LuaBindings::Clear();
        Core::Utilities::OSUtil::EncryptKey.clear();
        // Setting the path anew closes the store the test used. It happens in this body because
        // the directory, a member, is destroyed right after it.
        SettingsStore::SetDefaultPath(dir / "settings.db");
    }

    citadel::testing::TempDir dir;
};

}  // namespace

TEST_F(UtilScriptTest, SettingsAreStoredUnderThePrefix) {
    // HasKey adds the prefix itself, so asking for "__x" looks for "____x" and finds nothing.
    Run(R"(
        Util.SetInt("x", 5)
        Util.SetString("name", "Ann")
        Util.SetFloat("volume", 0.5)
        x = Util.GetInt("x")
        fallback = Util.GetInt("missing", 7)
        prefixed = Util.HasKey("x") and not Util.HasKey("__x")
        name = Util.GetString("name")
        volume = Util.GetFloat("volume")
        Util.RemoveData("name")
        removed = Util.GetString("name")
    )");
    EXPECT_EQ(Eval<int>("x"), 5);
    EXPECT_EQ(Eval<int>("fallback"), 7);
    EXPECT_TRUE(Eval<bool>("prefixed"));
    EXPECT_EQ(Eval<std::string>("name"), "Ann");
    EXPECT_EQ(Eval<float>("volume"), 0.5f);
    // A removed text reads as an empty string, the same as one that was never set.
    EXPECT_EQ(Eval<std::string>("removed"), "");
    // Asking the store directly shows the full key, which the Util functions hide from scripts.
    EXPECT_EQ(SettingsStore::Default().GetInt("__x"), 5);
}

TEST_F(UtilScriptTest, ConversionsTellNumbersFromTexts) {
    Random::InitState(7);
    // Util.Random chooses by its arguments: 3 and 7 draw whole numbers with 7 left out, while 0.5
    // and 1.5 draw fractions. NetAvailable is read without a call, since scripts see it as a
    // property.
    Run(R"(
        i1, i2, i3, i4 = Util.Int(2.5), Util.Int("42"), Util.Int(nil), Util.Int(true)
        f1, f2 = Util.Float(2.125), Util.Float("2.375")
        l1, l2 = Util.Long("ff"), Util.Long(10)
        uid = Util.Uid("s12_3_456")
        whole = true
        for n = 1, 200 do
            local r = Util.Random(3, 7)
            if r ~= math.floor(r) or r < 3 or r >= 7 then whole = false end
        end
        local f = Util.Random(0.5, 1.5)
        fraction = f >= 0.5 and f <= 1.5
        stamp = Util.GetTime() > 0
        digest = Util.Md5Sum("abc")
        net = Util.NetAvailable
    )");
    // A half goes to the even neighbour, so 2.5 gives 2.
    EXPECT_EQ(Eval<int>("i1"), 2);
    EXPECT_EQ(Eval<int>("i2"), 42);
    // Nil counts as 0 and true as 1, so neither is an error in a script.
    EXPECT_EQ(Eval<int>("i3"), 0);
    EXPECT_EQ(Eval<int>("i4"), 1);
    // Both inputs are exact in binary and lie right between two hundredths, so the even digit
    // decides: 2.12 and 2.38.
    EXPECT_FLOAT_EQ(Eval<float>("f1"), 2.12f);
    EXPECT_FLOAT_EQ(Eval<float>("f2"), 2.38f);
    EXPECT_EQ(Eval<double>("l1"), 255);
    // Even a number is read as hexadecimal: 10 becomes the text "10", which is 16.
    EXPECT_EQ(Eval<double>("l2"), 16);
    EXPECT_EQ(Eval<std::string>("uid"), "456");
    EXPECT_TRUE(Eval<bool>("whole"));
    EXPECT_TRUE(Eval<bool>("fraction"));
    EXPECT_TRUE(Eval<bool>("stamp"));
    EXPECT_EQ(Eval<std::string>("digest"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_TRUE(Eval<bool>("net"));

    // A text must already be a whole number: '1.5' fails although the number 2.5 is rounded.
    EXPECT_NE(ErrorOf("Util.Int('1.5')").find("not in a correct format"), std::string::npos);
    EXPECT_NE(ErrorOf("Util.Long('xyz')").find("not in a correct format"), std::string::npos);
}

TEST_F(UtilScriptTest, SceneShortcutsTakeObjectsComponentsAndNil) {
    // Reads are placed between the changes on purpose: childLayer is taken after layer 5 is set
    // and before SetChildLayer gives the tree layer 4. The calls with a nil target are skipped
    // silently.
    Run(R"(
        local root = GameObject.New("root")
        local child = GameObject.New("child")
        child.transform:SetParent(root.transform)
        Util.SetPos(root, 1, 2, 3)
        Util.SetLocalPos(child.transform, Vector3.New(1, 0, 0))
        x = Util.GetPosX(child)
        lx = Util.GetLocalPosX(child.transform)
        Util.SetPos(nil, 1, 1, 1)
        Util.SetLocalScale(child.transform, 2, 2, 2)
        sx = child.transform.localScale.x
        path = Util.GetNodePath(child.transform, nil)
        Util.RecursiveSetLayer(root, 5)
        childLayer = child.layer
        Common.Utils.GameUtility.SetChildLayer(root.transform, 4)
        rootLayer = root.layer
        instance = Util.New() ~= nil and Core.Utilities.OSUtil.New() ~= nil
    )");
    // The root stands at x 1 and the child 1 further on in local terms, which makes 2 in the
    // world.
    EXPECT_FLOAT_EQ(Eval<float>("x"), 2);
    EXPECT_FLOAT_EQ(Eval<float>("lx"), 1);
    EXPECT_FLOAT_EQ(Eval<float>("sx"), 2);
    // With no target node the path starts at the topmost object, and it ends in a slash.
    EXPECT_EQ(Eval<std::string>("path"), "root/child/");
    EXPECT_EQ(Eval<int>("childLayer"), 5);
    // SetChildLayer also changes the object it is given, not just those below it.
    EXPECT_EQ(Eval<int>("rootLayer"), 4);
    EXPECT_TRUE(Eval<bool>("instance"));
    // A getter has no value to return for nil, so it raises an error where the setters do nothing.
    EXPECT_NE(ErrorOf("Util.GetPosX(nil)").find("the target is null"), std::string::npos);
}

TEST_F(UtilScriptTest, ScriptFilesStayInTheirFolderAndReadBackDeciphered) {
    // The same file is read with and without the flag, to compare the deciphered text with the
    // stored one. A missing file is nil and a refused name is false, so a script can test for both
    // without catching errors.
    Run(R"(
        local OSUtil = Core.Utilities.OSUtil
        wrote = OSUtil.WriteDataFile("save.txt", "gold=3", true)
        back = OSUtil.ReadDataFile("save.txt", true)
        raw = OSUtil.ReadDataFile("save.txt")
        missing = OSUtil.ReadDataFile("none.txt", true) == nil
        refused = OSUtil.WriteDataFile("../escape.txt", "x") == false
    )");
    EXPECT_TRUE(Eval<bool>("wrote"));
    EXPECT_EQ(Eval<std::string>("back"), "gold=3");
    EXPECT_EQ(Eval<std::string>("raw").find("gold"), std::string::npos);
    EXPECT_TRUE(Eval<bool>("missing"));
    EXPECT_TRUE(Eval<bool>("refused"));
}

TEST_F(UtilScriptTest, WordFiltersAnswerBeforeAnyListExists) {
    // No list is loaded here. The filters then report that they are not set up and let every text
    // through unchanged, instead of raising an error.
    Run(R"(
        init = Util.IsForbidConfigInit()
        forbid = Util.IsStringForbid("anything")
        masked = Util.ReplaceSensitiveString("plain text")
    )");
    EXPECT_FALSE(Eval<bool>("init"));
    EXPECT_FALSE(Eval<bool>("forbid"));
    EXPECT_EQ(Eval<std::string>("masked"), "plain text");
}
