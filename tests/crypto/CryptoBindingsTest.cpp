/*
 * Runs Lua snippets against the bound crypto helpers and compares what the script sees with known
 * values. The fixture binds both modules into the Lua state, points the resource root at a
 * temporary folder and writes a small string table there. Each test then runs scripts and reads
 * their globals back, or takes the text of the error they raised.
 */
#include <gtest/gtest.h>

#include "crypto/LoadEncString.h"
#include "crypto/detail/Bindings.h"
#include "crypto/pack/ContentPackage.h"
#include "platform/engine/Application.h"
#include "platform/engine/Resources.h"
#include "platform/lua/LuaFixture.h"
#include "support/TempDir.h"

namespace {

class CryptoBindingsTest : public citadel::testing::LuaTest {
protected:
    CryptoBindingsTest() {
        citadel::crypto::Bind_EncryptUtil(state);
        citadel::crypto::Bind_LoadEncString(state);
        // Counted after binding, so that references the bindings themselves hold belong to the
        // baseline.
        baseline = state.ReferenceCount();
        LoadEncString::ResetForTests();
        citadel::engine::Resources::SetRoot(dir.str());
        dir.Write("StringKey.txt", citadel::crypto::BuildStringKeyResource({{3, "Main Camera"}, {80, "EncStrings"}}));
    }
    ~CryptoBindingsTest() override { LoadEncString::ResetForTests(); }

    citadel::testing::TempDir dir;
};

TEST_F(CryptoBindingsTest, ScriptsReachTheDigestsAndTextConversions) {
    // The escapes are doubled for C++; Lua sees '\0\255x', three bytes with a zero in front. This
    // is why the expected value below is built with an explicit length.
    Run("local U = Core.Utilities.EncryptUtil\n"
        "lower = U.md5('abc'); upper = U.Md5Sum('abc'); hex = U.HashToMD5Hex('abc')\n"
        "bytes = U.Decode(U.Encode('\\0\\255x'))\n"
        "sealed = U.Decipher(U.Encrypt('secret text', '0123456789abcdef'), '0123456789abcdef')\n"
        "made = U() ~= nil");
    EXPECT_EQ(Eval<std::string>("lower"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Eval<std::string>("upper"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Eval<std::string>("hex"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Eval<std::string>("bytes"), std::string("\0\xffx", 3));
    EXPECT_EQ(Eval<std::string>("sealed"), "secret text");
    EXPECT_TRUE(Eval<bool>("made"));
    EXPECT_NE(ErrorOf("Core.Utilities.EncryptUtil.Encrypt('x', 'short')"), "");
}

TEST_F(CryptoBindingsTest, AFileDigestReadsOnlyTheClientsFolders) {
    citadel::engine::Application::SetPersistentFolder(dir / "data");
    dir.Write("data/a.txt", "abc");
    // It has the same content and really exists, so the refusal can only come from where the file
    // lies.
    dir.Write("outside.txt", "abc");
    // Long brackets keep Lua from reading backslashes in a path as escapes.
    EXPECT_EQ(Eval<std::string>("Core.Utilities.EncryptUtil.GetfileMD5([[" + (dir / "data/a.txt") + "]])"),
              "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_NE(ErrorOf("Core.Utilities.EncryptUtil.GetfileMD5([[" + (dir / "outside.txt") + "]])")
                  .find("is outside the folders scripts may read"),
              std::string::npos);
}

TEST_F(CryptoBindingsTest, ScriptsReadStringKeysAndAMissingOneIsALuaError) {
    Run("name = LoadEncString.GetStringKeyByIndex(3)");
    EXPECT_EQ(Eval<std::string>("name"), "Main Camera");
    EXPECT_TRUE(Eval<bool>("LoadEncString.StringKeyInit"));
    // The message starts with the chunk name and line, so the failing call can be found in the
    // script.
    EXPECT_EQ(ErrorOf("LoadEncString.GetStringKeyByIndex(4)"), "test:1: GetStringKeyByIndex: no string under 4");
    Run("LoadEncString.Init(); present = LoadEncString.Instance ~= nil");
    EXPECT_TRUE(Eval<bool>("present"));
}

}  // namespace
