/*
 * Exercises the binding of C++ classes and functions into Lua, from plain calls to error wording
 * and object lifetime. Small C++ types are registered once per test by the fixture, then scripts
 * use them through Run, Eval and ErrorOf, and the results are compared on either side. Some tests
 * push C++ objects into Lua themselves to check identity and destruction. Static members of the
 * bound types outlive a test, so a test that counts on one sets it first. The base fixture checks
 * at the end that references into the state are back at the baseline.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"
#include "platform/lua/LuaFixture.h"

namespace citadel::testing {
namespace {

struct Vec {
    double x = 0;
    double y = 0;
    Vec() = default;
    Vec(double ax, double ay) : x(ax), y(ay) {}
    double Dot(const Vec& o) const { return x * o.x + y * o.y; }
};

enum class Kind { Small = 1, Large = 2 };

// Covers most binding shapes in one class: overloads, out parameters, a property, statics and
// throwing methods. It derives from enable_shared_from_this, so a shared owner can be recovered
// from a raw pointer to an object held by a shared_ptr.
class Bag : public std::enable_shared_from_this<Bag> {
public:
    std::string name;
    int count = 0;
    // Being const, this can be read from a script but not assigned; a script's write raises the
    // read-only error.
    const int limit = 10;
    // Counts constructions through the two constructors below, over the whole process. A test has
    // to set it to 0 before relying on its value.
    static inline int created = 0;
    static inline std::string label = "bags";

    Bag() { ++created; }
    explicit Bag(std::string n) : name(std::move(n)) { ++created; }

    int Add(int n) { return count += n; }
    std::string Add(const std::string& text) { return name += text; }
    int Add(int a, int b) { return count += a * b; }
    // The two reference parameters become extra Lua results. For a key other than 1 they are left
    // untouched, so a script then sees whatever the binder initialised them with.
    bool TryGet(int key, std::string& value, int& length) const {
        if (key != 1) return false;
        value = name;
        length = static_cast<int>(name.size());
        return true;
    }
    // Fail and FailStd throw different exception types, to show that the script error and an
    // ordinary standard exception both reach Lua with their text.
    void Fail() { throw ScriptError("bag is broken"); }
    void FailStd() { throw std::runtime_error("out of bags"); }
    // The zero bytes, one of them last, would cut the result short if it were converted as a C
    // string; 255 checks that high bytes survive.
    std::vector<std::uint8_t> Bytes() const { return {0, 255, 'a', 0}; }
    Bag* Self() { return this; }
    Kind kind() const { return _kind; }
    void SetKind(Kind k) { _kind = k; }
    static int Twice(int n) { return 2 * n; }

private:
    Kind _kind = Kind::Small;
};

class SmallBag : public Bag {
public:
    int Pocket() const { return 3; }
};

class Probe : public engine::Component {
public:
    int Ping() const { return 7; }
    // Lets a script see which pointer C++ receives: a destroyed component has to arrive as null,
    // giving false.
    static bool Accepts(Probe* probe) { return probe != nullptr; }
};

std::size_t Load(int slot, const std::string& path) { return path.size() + static_cast<std::size_t>(slot); }
int Halved(int n) { return n / 2; }
int Negated(int n) { return -n; }

// Texts by key, reached with obj[key].
struct Shelf {
    std::map<std::string, std::string> items;
    std::string size = "small";
    // An absent key reads as an empty string, while "forbidden" throws, which lets a test see an
    // exception raised inside an index read.
    std::string Get(const std::string& key) const {
        if (key == "forbidden") throw ScriptError("no such shelf slot");
        const auto it = items.find(key);
        return it == items.end() ? "" : it->second;
    }
    void Set(const std::string& key, std::string value) { items[key] = std::move(value); }
    int Count() const { return static_cast<int>(items.size()); }
};

// Low and High have the same member function type, so a binder that told them apart by type alone
// would run the wrong one.
struct Dial {
    int Low() const { return 1; }
    int High() const { return 9; }
};

// Registers the test types in a state. SmallBag names Bag as its base and is bound after it, and
// the second use of "Common.Utils" adds to the same namespace. An empty namespace name makes the
// names global, as in Shelf() or Load(). Probe gets no constructor, since components are created
// through a GameObject.
void BindTestClasses(lua::LuaState& state) {
    using namespace lua;
    Namespace(state, "Geometry")
        .Class<Vec>("Vec")
        .Constructor<>()
        .Constructor<double, double>()
        .Field("x", &Vec::x)
        .Field("y", &Vec::y)
        .Method("Dot", &Vec::Dot);
    Namespace(state, "Common.Utils")
        .Class<Bag>("Bag")
        .Constructor<std::string>()
        .Field("name", &Bag::name)
        .Field("count", &Bag::count)
        .Field("limit", &Bag::limit)
        .Method("Add", static_cast<int (Bag::*)(int)>(&Bag::Add))
        .Method("Add", static_cast<std::string (Bag::*)(const std::string&)>(&Bag::Add))
        .Method("Add", static_cast<int (Bag::*)(int, int)>(&Bag::Add))
        .Method("TryGet", &Bag::TryGet)
        .Method("Fail", &Bag::Fail)
        .Method("FailStd", &Bag::FailStd)
        .Method("Bytes", &Bag::Bytes)
        .Method("Self", &Bag::Self)
        .Method("Size", [](const Bag& self, const std::vector<std::uint8_t>& bytes) {
            // Adds the two lengths, so the bag 'ab' with a three-byte string gives 2 + 3 = 5, even
            // when one of those bytes is zero.
            return self.name.size() + bytes.size();
        })
        .Property("kind", &Bag::kind, &Bag::SetKind)
        .Function("Twice", &Bag::Twice)
        .StaticField("created", &Bag::created)
        .StaticField("label", &Bag::label)
        .Constant("MAX", 30)
        .Enum<Kind>("Kind", {{"Small", Kind::Small}, {"Large", Kind::Large}});
    Namespace(state, "Common.Utils")
        .Class<SmallBag, Bag>("SmallBag")
        .Constructor<>()
        .Method("Pocket", &SmallBag::Pocket);
    Namespace(state, "")
        .Class<Shelf>("Shelf")
        .Constructor<>()
        .Field("size", &Shelf::size)
        .Method("Count", &Shelf::Count)
        .Indexer(&Shelf::Get, &Shelf::Set);
    Namespace(state, "")
        .Function("Load", &Load)
        .Class<Probe>("Probe")
        .Method("Ping", &Probe::Ping)
        .Function("Accepts", &Probe::Accepts);
}

// Takes the baseline again after the classes are bound, so references held by the bindings
// themselves do not count as leaked by the test.
class LuaBinderTest : public LuaTest {
protected:
    LuaBinderTest() {
        BindTestClasses(state);
        baseline = state.ReferenceCount();
    }
};

TEST_F(LuaBinderTest, ClassesHaveConstructorsFieldsAndMethods) {
    // A class can be constructed by calling it or through New. With v = (3, 4) and w = (2, 0.5),
    // the dot product is 3 * 2 + 4 * 0.5 = 8.
    Run("v = Geometry.Vec(3, 4); w = Geometry.Vec.New(); w.x = 2; w.y = 0.5");
    EXPECT_EQ(Eval<double>("v:Dot(w)"), 8.0);
    EXPECT_EQ(Eval<double>("v.x + v.y"), 7.0);
    EXPECT_EQ(Eval<std::string>("Common.Utils.Bag('sack').name"), "sack");
}

TEST_F(LuaBinderTest, OverloadsAreChosenByArgumentCountAndType) {
    Run("b = Common.Utils.Bag('x')");
    // The three calls share one bag. Add(2) raises count from 0 to 2, the string overload changes
    // just the name, and Add(3, 4) adds 12 to reach 14.
    EXPECT_EQ(Eval<int>("b:Add(2)"), 2);
    EXPECT_EQ(Eval<std::string>("b:Add('yz')"), "xyz");
    EXPECT_EQ(Eval<int>("b:Add(3, 4)"), 14);
}

// Single-overload thunks may find their callable by its type alone; values
// sharing a type, bound before or after the first call, must still each run.
TEST_F(LuaBinderTest, FunctionsAndMethodsSharingACppTypeEachCallTheirOwn) {
    lua::Namespace(state, "").Function("Halved", &Halved);
    EXPECT_EQ(Eval<int>("Halved(8)"), 4);
    lua::Namespace(state, "").Function("Negated", &Negated);
    // Halved is called again after Negated, which has the same type int(int), is bound. It must
    // still give 4, not -8.
    EXPECT_EQ(Eval<int>("Halved(8)"), 4);
    EXPECT_EQ(Eval<int>("Negated(8)"), -8);
    EXPECT_EQ(Eval<int>("Common.Utils.Bag.Twice(8)"), 16);

    auto dial = lua::Namespace(state, "").Class<Dial>("Dial");
    dial.Constructor<>().Method("Low", &Dial::Low);
    Run("d = Dial()");
    EXPECT_EQ(Eval<int>("d:Low()"), 1);
    // High is bound after Low has been called and after d was created, yet the existing object
    // must see it: 1 * 10 + 9 = 19.
    dial.Method("High", &Dial::High);
    EXPECT_EQ(Eval<int>("d:Low() * 10 + d:High()"), 19);
}

TEST_F(LuaBinderTest, OutParametersComeBackAsExtraResults) {
    // The script passes just the key; the return value comes first, then the out parameters in
    // declaration order. A miss still yields three results, with false first.
    Run("b = Common.Utils.Bag('four'); ok, value, length = b:TryGet(1); miss = {b:TryGet(2)}");
    EXPECT_TRUE(Eval<bool>("ok"));
    EXPECT_EQ(Eval<std::string>("value"), "four");
    EXPECT_EQ(Eval<int>("length"), 4);
    EXPECT_EQ(Eval<int>("#miss"), 3);
    EXPECT_FALSE(Eval<bool>("miss[1]"));
}

TEST_F(LuaBinderTest, PropertiesStaticFieldsConstantsAndEnums) {
    // Cleared because bags made by earlier tests in the same process are counted too; the script
    // then creates exactly one.
    Bag::created = 0;
    Run("b = Common.Utils.Bag('p'); b.kind = Common.Utils.Bag.Kind.Large");
    EXPECT_EQ(Eval<int>("b.kind"), 2);
    EXPECT_EQ(Eval<int>("Common.Utils.Bag.created"), 1);
    // Assigning a static field from Lua writes the C++ variable itself, which keeps the new text
    // after the test.
    Run("Common.Utils.Bag.label = 'sacks'");
    EXPECT_EQ(Bag::label, "sacks");
    EXPECT_EQ(Eval<int>("Common.Utils.Bag.MAX"), 30);
    EXPECT_EQ(Eval<int>("Common.Utils.Bag.Twice(21)"), 42);
    EXPECT_EQ(ErrorOf("b.limit = 3"), "test:1: field or property 'limit' of 'Bag' is missing or read-only");
    EXPECT_EQ(Eval<int>("b.limit"), 10);
}

TEST_F(LuaBinderTest, DerivedClassesReachTheBaseAndConvertToIt) {
    Run("s = Common.Utils.SmallBag(); s.name = 'small'; s:Add(5)");
    // Pocket gives 3 and the inherited Add(5) left count at 5, so the sum is 8.
    EXPECT_EQ(Eval<int>("s:Pocket() + s.count"), 8);
    EXPECT_EQ(Eval<std::string>("s:Add('er')"), "smaller");
}

TEST_F(LuaBinderTest, OneLuaValuePerObject) {
    auto bag = std::make_shared<Bag>("same");
    // The same object is pushed once as a raw pointer and once as a shared_ptr. Both must produce
    // the same Lua value, which rawequal checks without consulting any __eq metamethod. Two
    // separate bags with equal names stay distinct.
    lua::Stack<Bag*>::Push(state.L(), bag.get());
    lua_setglobal(state.L(), "a");
    lua::Stack<std::shared_ptr<Bag>>::Push(state.L(), bag);
    lua_setglobal(state.L(), "b");
    EXPECT_TRUE(Eval<bool>("rawequal(a, b) and a:Self() == a"));
    EXPECT_FALSE(Eval<bool>("rawequal(Common.Utils.Bag('x'), Common.Utils.Bag('x'))"));
}

TEST_F(LuaBinderTest, ExceptionsBecomeLuaErrorsWithTheirMessage) {
    Run("b = Common.Utils.Bag('e')");
    EXPECT_EQ(ErrorOf("b:Fail()"), "test:1: bag is broken");
    EXPECT_EQ(ErrorOf("b:FailStd()"), "test:1: out of bags");
    // Here pcall invokes the method directly, so there is no calling Lua line to name and the
    // message lacks the "test:1:" prefix.
    Run("ok, message = pcall(b.Fail, b)");
    EXPECT_EQ(Eval<std::string>("message"), "bag is broken");
}

TEST_F(LuaBinderTest, ArgumentErrorsUseLuasWording) {
    struct Case {
        const char* code;
        const char* message;
    };
    // In a colon call the object is not counted, so the first written argument is #1; in a dot
    // call a wrong object is itself reported as #1. An omitted argument reads "no value", whereas
    // an explicit nil reads "nil". An empty expected message means that the call raises no error.
    const Case cases[] = {
        {"Load(1, nil)", "test:1: bad argument #2 to 'Load' (string expected, got nil)"},
        {"Load({})", "test:1: bad argument #1 to 'Load' (number expected, got table)"},
        {"Load(1)", "test:1: bad argument #2 to 'Load' (string expected, got no value)"},
        {"Common.Utils.Bag('x'):TryGet('one')", "test:1: bad argument #1 to 'TryGet' (number expected, got string)"},
        {"local b = Common.Utils.Bag.New('x'); b.Dot = nil", "test:1: field or property 'Dot' of 'Bag' is missing or read-only"},
        {"Geometry.Vec(1, 2).Dot(nil, Geometry.Vec())", "test:1: bad argument #1 to 'Dot' (Vec expected, got nil)"},
        {"Geometry.Vec(1, 2):Dot(Common.Utils.Bag('x'))", "test:1: bad argument #1 to 'Dot' (Vec expected, got Bag)"},
        {"local v = Geometry.Vec(); v.Dot(Common.Utils.Bag('x'), v)", "test:1: bad argument #1 to 'Dot' (Vec expected, got Bag)"},
        {"Common.Utils.Bag('x'):Add(true)", "test:1: bad argument #1 to 'Add' (number expected, got boolean)"},
        {"Common.Utils.Bag('x'):Add(1, 2, 3, 4)", ""},
        {"Common.Utils.Bag('x'):Add()", "test:1: no overload of 'Add' takes 0 arguments"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.code), c.message) << c.code;
}

TEST_F(LuaBinderTest, ByteArraysCrossAsStrings) {
    Run("b = Common.Utils.Bag('ab'); bytes = b:Bytes()");
    EXPECT_EQ(Eval<int>("#bytes"), 4);
    EXPECT_EQ(Eval<int>("bytes:byte(2)"), 255);
    // The doubled backslashes leave the escapes for Lua to interpret, so the bag receives the
    // bytes 0, 1 and 2.
    EXPECT_EQ(Eval<int>("b:Size('\\0\\1\\2')"), 5);
}

TEST_F(LuaBinderTest, DestroyedEngineObjectsReadAsMissing) {
    engine::FrameDriver driver;
    auto* object = engine::GameObject::Create("probe");
    Probe* probe = object->AddComponent<Probe>();
    lua::Stack<Probe*>::Push(state.L(), probe);
    lua_setglobal(state.L(), "probe");
    EXPECT_EQ(Eval<int>("probe:Ping()"), 7);
    EXPECT_FALSE(Eval<bool>("IsNull(probe)"));
    EXPECT_TRUE(Eval<bool>("Probe.Accepts(probe)"));

    // The Lua global still refers to the component after its C++ object is gone. It then counts as
    // null, becomes a null pointer when passed as an argument, and raises an error when a method
    // is called on it.
    engine::Object::DestroyNow(object);
    EXPECT_TRUE(Eval<bool>("IsNull(probe)"));
    EXPECT_FALSE(Eval<bool>("Probe.Accepts(probe)"));
    EXPECT_EQ(ErrorOf("probe:Ping()"), "test:1: calling 'Ping' on bad self (Probe expected, got destroyed object)");
    EXPECT_EQ(Eval<std::string>("tostring(probe)"), "Probe: destroyed");
}

TEST_F(LuaBinderTest, AnIndexerTakesTheKeysThatNameNoMember) {
    // EN and TH are not members, so they go to the indexer; size is a field and is written there.
    // Reading a key that was never stored returns the empty string from Get, not nil.
    Run(R"(
        shelf = Shelf()
        shelf.EN = "OK"
        shelf["TH"] = "ok"
        shelf.size = "large"
        en, th, none = shelf.EN, shelf["TH"], shelf.missing
        count, size = shelf:Count(), shelf.size
    )");
    EXPECT_EQ(Eval<std::string>("en"), "OK");
    EXPECT_EQ(Eval<std::string>("th"), "ok");
    EXPECT_EQ(Eval<std::string>("none"), "");
    EXPECT_EQ(Eval<int>("count"), 2);  // the field and the method are members, not slots
    EXPECT_EQ(Eval<std::string>("size"), "large");
    EXPECT_EQ(ErrorOf("local x = shelf.forbidden"), "test:1: no such shelf slot");
    // The key counts as the first argument of the index write, so a bad value is reported as #2.
    EXPECT_EQ(ErrorOf("shelf.EN = {}"), "test:1: bad argument #2 to '[]' (string expected, got table)");
}

TEST_F(LuaBinderTest, LuaFunctionsBecomeCallbacksThatCompareByFunction) {
    Run("count = 0; function bump(n) count = count + n end");
    lua_State* L = state.L();
    lua_getglobal(L, "bump");
    // Each conversion takes its own reference to the same function, hence baseline + 2, but
    // comparison looks at the function and finds them equal. Popping the stack value does not
    // affect them. Both are locals of the test body, so they release their references before the
    // fixture's final check.
    auto first = lua::Stack<Callback<int>>::Get(L, -1);
    auto second = lua::Stack<Callback<int>>::Get(L, -1);
    lua_pop(L, 1);
    EXPECT_TRUE(first == second);
    first(2);
    second(3);
    EXPECT_EQ(Eval<int>("count"), 5);
    EXPECT_EQ(state.ReferenceCount(), baseline + 2);
}

}  // namespace
}  // namespace citadel::testing
