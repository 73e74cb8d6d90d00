// UIUtil through real scripts over real object trees.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include "core/bridge/ReflechInvoke.h"
#include "assets/SceneCite.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/engine/LineRenderer.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/Renderer.h"
#include "platform/java/NativeBridge.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UITexture.h"
#include "ui/LuaUIEventListener.h"
#include "ui/UIFixture.h"
#include "ui/UIUtil.h"

namespace {

using citadel::engine::GameObject;
using citadel::engine::ParticleSystem;
using Core::Utilities::UIUtil;

// Returns the new child, not the parent, so calls nest: Child(Child(root, "Group"), "B") builds
// Group/B under root and hands back B.
GameObject* Child(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform());
    return go;
}

// Scripts in these tests reach objects through GameObject.Find, so the names given on the C++ side
// and in the Lua strings must match. Tests that need the shared hierarchy call Tree() first; the
// others build their own objects.
class UIUtilTest : public citadel::testing::UITest {
protected:
    // Root/{Item1, Item2, Item3} each with a panel; Root/Deep/{A, B} with
    // listeners, A first, B inactive.
    void Tree() {
        GameObject* root = GameObject::Create("Root");
        for (const char* name : {"Item1", "Item2", "Item3"}) Child(root, name)->AddComponent<citadel::uikit::UIPanel>();
        GameObject* deep = Child(root, "Deep");
        Child(deep, "A")->AddComponent<Core::Common::LuaUIEventListener>();
        // B sits one level deeper than A, so its path from the root is Deep/Holder/B and a lookup
        // for plain 'B' has to descend to reach it.
        GameObject* b = Child(Child(deep, "Holder"), "B");
        b->AddComponent<Core::Common::LuaUIEventListener>();
        b->SetActive(false);
        // root and UIUtil become Lua globals, so later Run and Eval calls in the same test can use
        // them without another lookup.
        Run("root = GameObject.Find('Root') UIUtil = Core.Utilities.UIUtil");
    }
};

TEST_F(UIUtilTest, ANamePatternLooksUpEachNameInOrderAndABackwardRangeIsAnError) {
    Tree();
    // Both bounds are included: 1 to 3 expands to Item1, Item2 and Item3, giving 3 entries.
    Run("found = UIUtil.GetChildrenByName(root, 'UIPanel', 'Item', 1, 3)");
    EXPECT_EQ(Eval<int>("#found"), 3);
    EXPECT_EQ(Eval<std::string>("found[1].name .. found[2].name .. found[3].name"), "Item1Item2Item3");
    // Passes the transform where the call above passed the object; both are accepted. A backward
    // range gives nil rather than an empty table, so a script must test the result before indexing
    // it.
    EXPECT_TRUE(Eval<bool>("UIUtil.GetChildrenByName(root.transform, 'UIPanel', 'Item', 3, 1) == nil"));
    EXPECT_TRUE(log.Contains("[UIUtil - GetChildrenByName] minIndex is upper than maxIndex."));
}

TEST_F(UIUtilTest, DeepLookupsFollowTheHierarchyIncludingInactiveObjects) {
    Tree();
    // The names are asked for as B, A but come back as A, B: the deep form walks the hierarchy and
    // collects matches as it meets them, so results do not line up with the request.
    Run("deep = UIUtil.GetChildrenByName(root, 'LuaUIEventListener', true, {'B', 'A'})");
    EXPECT_EQ(Eval<std::string>("deep[1].name .. deep[2].name"), "AB");
    // Without the deep flag each name is a path from the root and results keep the order of the
    // request. A path that finds nothing leaves nil in its place, here at index 2, so the list can
    // have holes and its # length should not be relied on.
    Run("flat = UIUtil.GetChildrenByName(root, 'LuaUIEventListener', {'Deep/A', 'Missing', 'Deep/Holder/B'})");
    EXPECT_EQ(Eval<std::string>("flat[1].name .. tostring(flat[2]) .. flat[3].name"), "AnilB");
    EXPECT_EQ(Eval<std::string>("UIUtil.GetChildByName(root, 'LuaUIEventListener', 'B', true).name"), "B");
    // B is not a direct child of Root, so the same name that succeeds with the deep flag finds
    // nothing without it.
    EXPECT_TRUE(Eval<bool>("UIUtil.GetChildByName(root, 'LuaUIEventListener', 'B') == nil"));
    EXPECT_EQ(Eval<std::string>("UIUtil.GetChildGameObjectByName(root, 'Deep/A').name"), "A");
    EXPECT_EQ(Eval<int>("#UIUtil.GetComponentsInChildren(root, 'UIPanel')"), 3);
}

TEST_F(UIUtilTest, AddComponentByShortNameGivesTheExistingOneAndUnknownNamesNothing) {
    GameObject* go = GameObject::Create("Button");
    Run(R"(
        local go = GameObject.Find("Button")
        first = Core.Utilities.UIUtil.AddComponent(go, "LuaUIEventListener")
        second = Core.Utilities.UIUtil.AddComponent(go, "LuaUIEventListener")
        unknown = Core.Utilities.UIUtil.AddComponent(go, "NoSuchComponent")
        late = Core.Utilities.UIUtil.AddComponent(go, "Avtar")
    )");
    EXPECT_TRUE(Eval<bool>("first ~= nil and first == second"));
    // Both names give nil, but for different reasons: NoSuchComponent has no entry, while Avtar is
    // a listed name with no type filled in yet, which is what the log message below tells apart.
    EXPECT_TRUE(Eval<bool>("unknown == nil and late == nil"));
    EXPECT_EQ(go->GetAllComponents().size(), 2u) << "the transform and one listener";
    EXPECT_TRUE(log.Contains("component type Avtar is not in this client yet"));
}

TEST_F(UIUtilTest, ALateSlotWorksOnceFilledAndScriptsAddShortNamesByFullName) {
    using Core::Utilities::CrossType;
    using Core::Utilities::CrossTypes;
    // The count includes names whose type is still unfilled, such as MyUICenterOnChild. It also
    // depends on the fixture calling CrossTypes::Reset() on teardown, as this test both fills a
    // slot and adds a name.
    EXPECT_EQ(CrossTypes::Keys().size(), 30u);
    // Pins the order as well as the content: a key inserted ahead of this one would shift it off
    // index 19.
    EXPECT_EQ(CrossTypes::Keys()[19], "LuaUIEventListener");
    EXPECT_TRUE(CrossTypes::Fill("MyUICenterOnChild", CrossType::Of<citadel::uikit::UIPanel>("MyUICenterOnChild")));
    // A slot can be filled once. The second attempt returns false even though it carries a
    // different name.
    EXPECT_FALSE(CrossTypes::Fill("MyUICenterOnChild", CrossType::Of<citadel::uikit::UIPanel>("Again")));
    GameObject::Create("Box");
    Run(R"(
        local go = GameObject.Find("Box")
        centred = Core.Utilities.UIUtil.AddComponent(go, "MyUICenterOnChild")
        Core.Utilities.UIUtil.AddComponentTypeName("Pool", "Core.Common.LuaPanel")
        Core.Utilities.UIUtil.AddComponentTypeName("Nope", "Game.Nope")
        pooled = Core.Utilities.UIUtil.GetComponent(go, "Pool", true)
        same = Core.Utilities.UIUtil.GetComponent(go, "Pool", false)
    )");
    // Box starts without the pooled component: GetComponent with true adds it, and the call with
    // false then finds that same instance.
    EXPECT_TRUE(Eval<bool>("centred ~= nil and pooled ~= nil and pooled == same"));
    EXPECT_TRUE(log.Contains("Game.Nope  AddComponentTypeName  not find Type"));
    // 30 keys plus Pool makes 31. Filling an existing slot adds no key, and neither does Nope,
    // whose full name matched no type.
    EXPECT_EQ(CrossTypes::Keys().size(), 31u);
}

TEST_F(UIUtilTest, AddChildResetsTheChildAndChildrenGoLastFirst) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child");
    // A scale other than one is set first, so the check below shows that AddChild resets it.
    child->transform()->SetLocalScale({3, 3, 3});
    Run("Core.Utilities.UIUtil.AddChild(GameObject.Find('Parent'), GameObject.Find('Child'), 1, 2, 3)");
    EXPECT_EQ(child->transform()->parent(), parent->transform());
    EXPECT_EQ(child->transform()->localPosition(), citadel::engine::Vector3(1, 2, 3));
    EXPECT_EQ(child->transform()->localScale(), citadel::engine::Vector3::one());
    Run("Core.Utilities.UIUtil.RemoveAllChildren(GameObject.Find('Parent').transform)");
    // A frame runs before the count is read, so the check holds even when destruction is put off
    // until the end of the frame.
    driver.RunFrame(0.02f);
    EXPECT_EQ(parent->transform()->childCount(), 0);
}

TEST_F(UIUtilTest, ParticleLengthCountsDelayAndTheLongerOfDurationAndLifetime) {
    struct Case {
        float rate;
        bool loop;
        float length;
    };
    // With delay 0.5, duration 2.0 and lifetime 1.5, an emitting system lasts 0.5 + max(2.0, 1.5)
    // = 2.5. At rate 0 the duration drops out, leaving 0.5 + 1.5 = 2.0. A looping system has no
    // end and reports -1.
    const Case cases[] = {{10.0f, false, 2.5f}, {0.0f, false, 2.0f}, {10.0f, true, -1.0f}};
    {
        GameObject* animated = GameObject::Create("Animated");
        // Looping is switched off so that the -1 below can only come from the animator.
        Child(animated, "Sparks")->AddComponent<ParticleSystem>()->main().looping = false;
        animated->AddComponent<citadel::engine::Animator>();
        EXPECT_FLOAT_EQ(UIUtil::GetParticleSystemLength(animated->transform()), -1.0f) << "an animator has no length";
        citadel::engine::Object::DestroyNow(animated);
    }
    for (const Case& c : cases) {
        GameObject* go = GameObject::Create("Effect");
        auto* system = Child(go, "Sparks")->AddComponent<ParticleSystem>();
        system->main().startDelay = 0.5f;
        system->main().duration = 2.0f;
        system->main().startLifetime = 1.5f;
        system->main().looping = c.loop;
        system->emission().rateOverTime = c.rate;
        EXPECT_FLOAT_EQ(UIUtil::GetParticleSystemLength(go->transform()), c.length) << "rate " << c.rate;
        // No frame runs in this loop, so the object is destroyed at once instead of waiting for
        // one.
        citadel::engine::Object::DestroyNow(go);
    }
}

TEST_F(UIUtilTest, ScalingAnEffectIsCappedAtFive) {
    GameObject* go = GameObject::Create("Effect");
    go->transform()->SetLocalScale({2, 2, 2});
    auto* system = Child(go, "Sparks")->AddComponent<ParticleSystem>();
    system->main().startSize = 1.0f;
    // The factor 20 is cut to 5 and applied to both the start size, 1 x 5 = 5, and the root's
    // scale, 2 x 5 = 10.
    Run("Core.Utilities.UIUtil.ScaleParticleSystem(GameObject.Find('Effect'), 20)");
    EXPECT_FLOAT_EQ(system->main().startSize, 5.0f);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 10.0f);
    // With no factor given, the object's own world scale is used. It multiplies the size left by
    // the previous call, 5 x 5 = 25, so repeated calls compound.
    Run("Core.Utilities.UIUtil.ScaleParticleSystem(GameObject.Find('Effect'))");
    EXPECT_FLOAT_EQ(system->main().startSize, 25.0f) << "world scale 10, capped at 5";
}

TEST_F(UIUtilTest, EffectOrderWithoutOffsetRaisesTheSortingOrderAndKeepsRenderQueues) {
    GameObject* go = GameObject::Create("Effect");
    auto* renderer = Child(go, "Mesh")->AddComponent<citadel::engine::MeshRenderer>();
    renderer->SetSharedMaterial(std::make_shared<citadel::engine::Material>());
    renderer->material()->SetRenderQueue(2500);
    // Here the second argument is a plain number instead of a widget. With a zero offset the
    // render queue set above must survive.
    Run("Core.Utilities.UIUtil.SetEffectOrder(GameObject.Find('Effect'), 0, 0)");
    EXPECT_EQ(renderer->sortingOrder(), 1);
    EXPECT_EQ(renderer->material()->renderQueue(), 2500);

    GameObject* ui = GameObject::Create("Panel");
    auto* panel = ui->AddComponent<citadel::uikit::UIPanel>();
    panel->SetSortingOrder(7);
    panel->SetStartingRenderQueue(3100);
    auto* widget = Child(ui, "Icon")->AddComponent<citadel::uikit::UIWidget>();
    // Given a widget, the effect takes its order from the panel above it: sorting order 7, and
    // render queue 3100 + 2 = 3102.
    Run("Core.Utilities.UIUtil.SetEffectOrder(GameObject.Find('Effect'), GameObject.Find('Panel/Icon'):GetComponent('UIWidget'), 2)");
    EXPECT_EQ(renderer->sortingOrder(), 7);
    EXPECT_EQ(renderer->material()->renderQueue(), 3102);
    // Without a widget the result is a pair of zeros; the offset of 5 is not added.
    EXPECT_EQ(UIUtil::EffectOrderOf(nullptr, 5), std::make_pair(0, 0));
    (void)widget;
}

TEST_F(UIUtilTest, ModelFadingWritesAlphaAndShadowsBelowTheRootOnly) {
    GameObject* model = GameObject::Create("Model");
    // Both renderers hold this one material, so a change written through the child's renderer can
    // be read back here.
    auto material = std::make_shared<citadel::engine::Material>();
    material->SetColor("_Color", {0.2f, 0.4f, 0.6f, 1.0f});
    auto* own = model->AddComponent<citadel::engine::MeshRenderer>();
    own->SetSharedMaterial(material);
    auto* part = Child(model, "Body")->AddComponent<citadel::engine::MeshRenderer>();
    part->SetSharedMaterial(material);
    UIUtil::SetRoleAlpha(model->transform(), 0.3f);
    EXPECT_FLOAT_EQ(material->GetColor("_Color").a, 0.3f);
    // Only alpha may change; the green channel shows that the rest of the colour is kept.
    EXPECT_FLOAT_EQ(material->GetColor("_Color").g, 0.4f);
    EXPECT_EQ(part->shadowCasting(), citadel::engine::ShadowCasting::Off);
    EXPECT_EQ(own->shadowCasting(), citadel::engine::ShadowCasting::On) << "the root is left alone";
}

TEST_F(UIUtilTest, LineEffectsGetTheirFirstTwoPoints) {
    GameObject* go = GameObject::Create("Beam");
    auto* first = Child(go, "A")->AddComponent<citadel::engine::LineRenderer>();
    auto* second = Child(go, "B")->AddComponent<citadel::engine::LineRenderer>();
    UIUtil::SetLineEffectPos(go, {1, 0, 0}, {2, 0, 0});
    EXPECT_EQ(first->GetPosition(1), citadel::engine::Vector3(2, 0, 0));
    // The plain call stops at the first line renderer and leaves the second without points; the Ex
    // call below reaches the second one too.
    EXPECT_EQ(second->positionCount(), 0);
    UIUtil::SetLineEffectPosEx(go, {0, 1, 0}, {0, 2, 0});
    EXPECT_EQ(second->GetPosition(0), citadel::engine::Vector3(0, 1, 0));
}

TEST_F(UIUtilTest, AWorldPointSeenByTheMainCameraLandsOnTheSameScreenPointOfTheUICamera) {
    citadel::engine::Screen::SetResolution(1280, 720);
    GameObject* main = GameObject::Create("Main");
    main->SetTag(std::string(citadel::engine::Camera::kMainTag));
    auto* mainCamera = main->AddComponent<citadel::engine::Camera>();
    mainCamera->SetProjection(citadel::engine::Projection::Orthographic);
    // Half height 5 makes the view 10 units high and 10 x 1280 / 720, about 17.78, units wide.
    mainCamera->SetOrthoHalfHeight(5.0f);
    GameObject* root = GameObject::Create("UIRootPrefab");
    GameObject* uiCamera = Child(root, "Camera");
    // The UI camera is moved away from the origin so that its position has to show up in the
    // converted point.
    uiCamera->transform()->SetPosition({1000, 0, 0});
    auto* camera = uiCamera->AddComponent<citadel::engine::Camera>();
    camera->SetProjection(citadel::engine::Projection::Orthographic);
    camera->SetOrthoHalfHeight(360.0f);
    auto* handler = uiCamera->AddComponent<citadel::uikit::UIInputHandler>();

    const citadel::engine::Vector3 world{2.5f, 2.5f, 10.0f};
    const citadel::engine::Vector3 unchanged = UIUtil::WorldToUI(world);
    EXPECT_EQ(unchanged, world) << "no cameras known yet";
    // Runs after both cameras exist, since the conversion has nothing to work with until the
    // cameras are known.
    GameFramework::SceneCite::Init();
    const auto ui = UIUtil::WorldToUI(world);
    // The point is at 0.640625 across and 0.75 up the main view. The UI view is 1280 by 720 units
    // centred on (1000, 0), so x is 1000 + 0.140625 x 1280 = 1180 and y is 0.25 x 720 = 180.
    EXPECT_NEAR(ui.x, 1180.0f, 1e-3f);
    EXPECT_NEAR(ui.y, 180.0f, 1e-3f);
    EXPECT_EQ(ui.z, 0.0f);
    const auto view = UIUtil::WorldToView(world);
    EXPECT_NEAR(view.x, 0.5f + 2.5f / (10.0f * 1280.0f / 720.0f), 1e-5f);
    EXPECT_NEAR(view.y, 0.75f, 1e-5f);
    // What comes back is the input handler on the UI camera's object, not the Camera component
    // beside it.
    EXPECT_EQ(UIUtil::GetMainUICamera(), handler);
}

TEST_F(UIUtilTest, EffectsPlayPauseAndStopWithTheirChildrenInactiveOnesToo) {
    GameObject* go = GameObject::Create("Effect");
    auto* top = go->AddComponent<ParticleSystem>();
    GameObject* hidden = Child(go, "Hidden");
    auto* inner = hidden->AddComponent<ParticleSystem>();
    auto* animator = hidden->AddComponent<citadel::engine::Animator>();
    hidden->SetActive(false);
    Run("UIUtil = Core.Utilities.UIUtil effect = GameObject.Find('Effect')");
    Run("UIUtil.PlayParticleSystem(effect)");
    EXPECT_TRUE(top->isPlaying());
    EXPECT_TRUE(inner->isPlaying());
    Run("UIUtil.PauseParticleSystem(effect)");
    EXPECT_TRUE(top->isPaused());
    // An animator is paused by setting its speed to 0, and resuming puts it at 1.
    EXPECT_FLOAT_EQ(animator->speed(), 0.0f);
    Run("UIUtil.ResumeParticleSystem(effect)");
    EXPECT_FLOAT_EQ(animator->speed(), 1.0f);
    // Lets the effect run for a while, so that a time of 0 after the stop shows a rewind.
    for (int i = 0; i < 3; ++i) driver.RunFrame(0.1f);
    Run("UIUtil.StopParticleSystem(effect)");
    // Stopping leaves the system paused at time 0, so callers should not expect isPaused() to be
    // false afterwards.
    EXPECT_TRUE(top->isPaused());
    EXPECT_FLOAT_EQ(top->time(), 0.0f);
    Run("UIUtil.SetEffectColor(effect, Color(1, 0, 0, 1)) UIUtil.SetEffectSize(effect, 3)");
    EXPECT_FLOAT_EQ(Eval<float>("UIUtil.GetParticleColor(effect).g"), 0.0f);
    EXPECT_FLOAT_EQ(top->main().startSize, 3.0f);
    EXPECT_FLOAT_EQ(inner->main().startSize, 1.0f) << "only the effect's own system";
}

TEST_F(UIUtilTest, ChildrenTaggedAreShownOrHiddenAndTheirSubtreesLeftAlone) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = Child(root, "A");
    a->SetTag("Star");
    GameObject* inA = Child(a, "InA");
    inA->SetTag("Star");
    GameObject* b = Child(Child(root, "Group"), "B");
    b->SetTag("Star");
    // Hidden on its own before its parent is touched: if the later show call went inside A, it
    // would switch this object back on.
    inA->SetActive(false);
    // 0 hides and 1 shows. Group has no tag, so the search goes through it to reach B, whereas it
    // stops at A because A matches.
    UIUtil::SetChildObjectVisible(root, "Star", 0);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    UIUtil::SetChildObjectVisible(root, "Star", 1);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(inA->activeSelf()) << "a matched child's own children are not visited";
}

// ---- native textures ----

std::string PngOf(int width, int height) {
    // The libpng simplified interface needs the structure zeroed and its version set before any
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 0x7f);
    png_alloc_size_t size = 0;
    // With no buffer this call only reports the size needed; the second call writes into a string
    // of that size. The row stride of 0 means tightly packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    // The second call stores the number of bytes written in size, so the string is cut to exactly
    // the PNG.
    out.resize(size);
    return out;
}

// `png` with its header claiming width x height (the header's CRC fixed, so
// only the size is a lie).
std::string WithHeaderSize(std::string png, std::uint32_t width, std::uint32_t height) {
    // PNG stores integers with the highest byte first, hence the shifts of 24, 16, 8 and 0.
    auto put = [&png](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    };
    // The 8-byte signature, 4-byte chunk length and 4-byte chunk type put the width at offset 16
    // and the height at 20.
    put(16, width);
    put(20, height);
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right after them at 29. It must be computed after both sizes are written, or a
    // decoder would reject the header for its checksum before the size mattered.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    put(29, static_cast<std::uint32_t>(crc));
    return png;
}

class NativeTextureTest : public UIUtilTest {
protected:
    NativeTextureTest() {
        citadel::java::NativeBridge::SetSide(citadel::java::NativeSide::Simulated);
        GameFramework::ReflechInvoke::Init();
        driver.RunFrame(0.02f);
        // The handler captures this and reads pictures on each call, so a test may add entries
        // after construction.
        citadel::java::NativeBridge::RegisterActivityMethod(
            "GetTextureByStr", [this](const std::vector<citadel::java::NativeValue>& args) {
                const auto it = pictures.find(std::get<std::string>(args.at(0)));
                // An unknown path answers with empty bytes instead of an error.
                const std::string bytes = it == pictures.end() ? std::string() : it->second;
                return citadel::java::NativeValue{citadel::java::NativeBytes(bytes.begin(), bytes.end())};
            });
        GameObject::Create("Photo")->AddComponent<citadel::uikit::UITexture>();
    }
    // Drops the handler while pictures is still alive, as members are destroyed only after this
    // body has run.
    ~NativeTextureTest() override { citadel::java::NativeBridge::Reset(); }

    // The path is pasted between single quotes in the Lua source, so it must not contain quotes,
    // backslashes or line breaks.
    bool Show(const std::string& path) {
        return Eval<bool>("Core.Utilities.UIUtil.SetNativeTexture(GameObject.Find('Photo'):GetComponent('UITexture'), '" +
                          path + "')");
    }

    std::map<std::string, std::string> pictures;
};

TEST_F(NativeTextureTest, APictureFromTheDeviceShowsAtItsOwnSize) {
    // Width and height differ so that swapping them would fail the checks.
    pictures["avatar"] = PngOf(3, 2);
    ASSERT_TRUE(Show("avatar"));
    const auto texture = GameObject::Find("Photo")->GetComponent<citadel::uikit::UITexture>()->mainTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->height(), 2);
    EXPECT_FALSE(Show("none")) << "no bytes";
}

TEST_F(NativeTextureTest, AHostilePictureIsRefusedWithAnError) {
    const std::string good = PngOf(4, 4);
    // At four bytes a pixel this claims 40,000,000,000 bytes, far more than the data behind it.
    pictures["huge"] = WithHeaderSize(good, 100000, 100000);
    // The largest width PNG allows. Four bytes a pixel makes a row of 8,589,934,588 bytes, which
    // overflows 32-bit arithmetic although the height is only 1.
    pictures["wide"] = WithHeaderSize(good, 0x7fffffff, 1);
    // The closing chunk takes 12 bytes, so cutting 20 also removes the end of the image data; the
    // header stays intact and the failure comes later, in decoding.
    pictures["truncated"] = good.substr(0, good.size() - 20);
    // The signature is correct but no valid chunk follows, so a check of the first 8 bytes alone
    // would let it through.
    pictures["garbage"] = "\x89PNG\r\n\x1a\n garbage";
    for (const char* name : {"huge", "wide", "truncated", "garbage"}) {
        EXPECT_FALSE(Show(name)) << name;
        // The picture's name is part of the expected message, so an error logged for an earlier
        // picture cannot satisfy a later check.
        EXPECT_TRUE(log.Contains(std::string("[UIUtil - SetNativeTexture] ") + name + ": ")) << name;
    }
    // A refused picture must leave the widget as it was, here with no texture at all.
    EXPECT_EQ(GameObject::Find("Photo")->GetComponent<citadel::uikit::UITexture>()->mainTexture(), nullptr);
}

}  // namespace
