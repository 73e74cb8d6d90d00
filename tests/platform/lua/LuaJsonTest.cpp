/*
 * Checks the cjson module as scripts see it: encoding, decoding and the inputs it must refuse. The
 * snippets run in the fixture's fresh state, where the module has been loaded into a global, and
 * results are compared as strings or Lua values.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/lua/LuaFixture.h"

namespace citadel::testing {
namespace {

class LuaJsonTest : public LuaTest {
protected:
    LuaJsonTest() { Run("cjson = require 'cjson'"); }
};

TEST_F(LuaJsonTest, EncodesValuesAsCjsonDoes) {
    struct Case {
        const char* value;
        const char* json;
    };
    // An empty table encodes as an object, gaps in an integer-keyed table become null, and a
    // fractional key turns the table into an object. Slashes and control bytes are escaped, while
    // byte 255 passes through unchanged.
    const Case cases[] = {
        {"{1, 2, 3}", "[1,2,3]"},
        {"{}", "{}"},
        {"{a = 'x'}", R"({"a":"x"})"},
        {"{[1] = 'a', [3] = 'c'}", R"(["a",null,"c"])"},
        {"{[2] = true}", "[null,true]"},
        {"'a\"b\\\\c/d\\n'", R"("a\"b\\c\/d\n")"},
        {"0.1", "0.1"},
        {"1e20", "1e+20"},
        {"-3", "-3"},
        {"cjson.null", "null"},
        {"{[1.5] = 1}", R"({"1.5":1})"},
        {"'\\1\\255'", "\"\\u0001\xff\""},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval<std::string>(std::string("cjson.encode(") + c.value + ")"), c.json) << c.value;
}

TEST_F(LuaJsonTest, DecodesIntoTables) {
    Run(R"(t = cjson.decode('{"name":"citadel","list":[1,2.5,"x",null,{"deep":[true,false]}],"empty":{}}'))");
    EXPECT_EQ(Eval<std::string>("t.name"), "citadel");
    // The null in fourth place is stored as cjson.null, so the list has no hole and its length is
    // a reliable 5.
    EXPECT_EQ(Eval<int>("#t.list"), 5);
    EXPECT_EQ(Eval<double>("t.list[2]"), 2.5);
    EXPECT_TRUE(Eval<bool>("t.list[4] == cjson.null"));
    EXPECT_TRUE(Eval<bool>("t.list[5].deep[1] == true and t.list[5].deep[2] == false"));
    EXPECT_TRUE(Eval<bool>("next(t.empty) == nil"));
    // The escape decodes to the two UTF-8 bytes of one character, which the encoder writes out
    // unescaped.
    EXPECT_EQ(Eval<std::string>("cjson.encode(cjson.decode('[\"\\\\u00e9\"]'))"), "[\"\xc3\xa9\"]");
}

TEST_F(LuaJsonTest, RefusesWhatItCannotRepresent) {
    // The refusals include values JSON has no form for, a very sparse array, a table containing
    // itself, malformed text and a number too large for a double.
    const char* bad[] = {
        "cjson.encode(function() end)",
        "cjson.encode(0/0)",
        "cjson.encode(1/0)",
        "cjson.encode({[1000] = 1})",
        "cjson.encode({[true] = 1})",
        "local t = {} t[1] = t cjson.encode(t)",
        "cjson.decode('{')",
        "cjson.decode('')",
        "cjson.decode('[1] x')",
        "cjson.decode(string.rep('[', 1001) .. string.rep(']', 1001))",
        "cjson.decode(string.rep('[', 50000000))",  // refused at depth 1001, before anything else is built
        "cjson.decode('[1e999]')",
    };
    for (const char* code : bad) EXPECT_NE(ErrorOf(code), "") << code;
    // Nesting 999 deep is still accepted; the outermost array holds a single element, so its
    // length is 1.
    EXPECT_EQ(Eval<int>("#cjson.decode(string.rep('[', 999) .. string.rep(']', 999))"), 1);
}

}  // namespace
}  // namespace citadel::testing
