// Scripts reach the asset manager both ways: through its instance
// (`AssetManager.Instance:GetAssetAsync(path, fn)`) and static-style
// (`AssetManager.GetAssetAsync(path, fn)`), which goes to the instance.
#include "assets/AssetManager.h"
#include "assets/detail/Bindings.h"
#include "platform/engine/ScriptError.h"
#include "platform/lua/LuaBind.h"

namespace citadel::assets {

namespace {

using GameFramework::AssetCallback;
using GameFramework::AssetManager;
using GameFramework::AssetManagerEditor;
using GameFramework::AssetPtr;
using GameFramework::ProgressCallback;

// Looks the instance up at each call instead of keeping it, so static-style calls follow whichever
// manager is current. A null instance becomes a ScriptError here, before the reference is formed;
// without the check the callers would dereference null.
AssetManager& Instance() {
    AssetManager* instance = AssetManager::Instance();
    if (!instance) throw citadel::ScriptError("AssetManager: no instance (CreateInstance has not run)");
    return *instance;
}

// Registers `call` under `name` twice: with the manager as first argument
// (method calls) and without it (static-style calls on the instance).
template <class... A, class Call>
void Both(lua::ClassBuilder<AssetManager>& cls, std::string_view name, Call call) {
    // `A...` is spelled out at each use because it cannot be deduced from a lambda; it fixes the
    // argument types of both overloads, which differ only in the leading manager. With A =
    // std::string, `manager:IsAssetLoaded("x")` fits this one and
    // `AssetManager.IsAssetLoaded("x")` the next. `call` is captured by copy, since the registered
    // functions outlive this one.
    cls.Function(name, [call](AssetManager& self, A... args) { return call(self, std::move(args)...); });
    // Instance() is evaluated inside the lambda, when the script calls, so registration works
    // before any manager exists.
    cls.Function(name, [call](A... args) { return call(Instance(), std::move(args)...); });
}

}  // namespace

void Bind_AssetManager(lua::LuaState& state) {
    auto ns = lua::Namespace(state, "GameFramework");
    auto cls = ns.Class<AssetManager>("AssetManager");
    // The Instance property goes past the helper above: read before a manager exists, it hands
    // over a null pointer instead of raising ScriptError.
    cls.StaticField("useLocalAsset", &AssetManager::useLocalAsset)
        .StaticProperty("Instance", [] { return AssetManager::Instance(); })
        .Field("DefaultUnloadBundle", &AssetManager::DefaultUnloadBundle)
        .Function("CreateInstance", &AssetManager::CreateInstance);
    // With an empty pack the static-style form takes no argument at all, so `AssetManager._Init()`
    // goes to the instance.
    Both<>(cls, "_Init", [](AssetManager& m) { m._Init(); });
    Both<std::string, AssetCallback>(cls, "GetAssetAsync", [](AssetManager& m, std::string path, AssetCallback onDone) {
        m.GetAssetAsync(path, std::move(onDone));
    });
    Both<std::string, AssetCallback>(cls, "ReleaseAsset", [](AssetManager& m, std::string path, AssetCallback onDone) {
        m.ReleaseAsset(path, onDone);
    });
    // Together with the form above, ReleaseAsset has four overloads: path with or without a
    // callback, each with or without the manager in front. The short form passes a null callback.
    Both<std::string>(cls, "ReleaseAsset", [](AssetManager& m, std::string path) { m.ReleaseAsset(path, nullptr); });
    Both<std::string, std::int32_t>(cls, "RetainAsset",
                                    [](AssetManager& m, std::string path, std::int32_t num) { m.RetainAsset(path, num); });
    Both<std::string, std::string>(cls, "GetAsset", [](AssetManager& m, std::string path, std::string assetName) {
        return m.GetAsset(path, assetName);
    });
    // The form without an asset name passes a default-constructed one, so the manager still gets
    // two arguments.
    Both<std::string>(cls, "GetAsset", [](AssetManager& m, std::string path) { return m.GetAsset(path, {}); });
    Both<std::string>(cls, "IsAssetLoaded", [](AssetManager& m, std::string path) { return m.IsAssetLoaded(path); });
    // Scripts get the resource's text, not the resource object. A missing resource gives an absent
    // value, while one with empty text gives an empty string, so the two can be told apart. The
    // return type is written out because the two return statements have different types and it
    // could not be deduced.
    Both<std::string>(cls, "GetAssetInResources", [](AssetManager& m, std::string path) -> std::optional<std::string> {
        const auto resource = m.GetAssetInResources(path);
        if (!resource) return std::nullopt;
        return resource->text();
    });
    Both<std::string, bool>(cls, "SetUnloadBundleCfg", [](AssetManager& m, std::string path, bool isUnloadBundle) {
        m.SetUnloadBundleCfg(path, isUnloadBundle);
    });
    Both<std::string>(cls, "IsUnloadBundle", [](AssetManager& m, std::string path) { return m.IsUnloadBundle(path); });
    Both<std::string, ProgressCallback>(cls, "AddLoadProgressEvent",
                                        [](AssetManager& m, std::string path, ProgressCallback onProgress) {
                                            m.AddLoadProgressEvent(path, std::move(onProgress));
                                        });
    Both<std::string, ProgressCallback>(cls, "RemoveLoadProgressEvent",
                                        [](AssetManager& m, std::string path, ProgressCallback onProgress) {
                                            m.RemoveLoadProgressEvent(path, onProgress);
                                        });
    Both<std::vector<std::string>>(cls, "Clear",
                                   [](AssetManager& m, std::vector<std::string> withOut) { m.Clear(withOut); });
    // Same as calling Clear with an empty list.
    Both<>(cls, "Clear", [](AssetManager& m) { m.Clear({}); });
    Both<std::string>(cls, "GetShader", [](AssetManager& m, std::string name) { return m.GetShader(name); });
    Both<std::string>(cls, "IsGetReady", [](AssetManager& m, std::string path) { return m.IsGetReady(path); });
    Both<>(cls, "OnDestroy", [](AssetManager& m) { m.OnDestroy(); });
    // Static operations: a method-style call's manager argument is ignored.
    cls.Function("LoadScene", [](AssetManager&, std::string name) { return AssetManager::LoadScene(name); })
        .Function("LoadScene", &AssetManager::LoadScene)
        .Function("LoadSceneAsync", [](AssetManager&, std::string name) { return AssetManager::LoadSceneAsync(name); })
        .Function("LoadSceneAsync", &AssetManager::LoadSceneAsync);
    // Names AssetManager as its base, which is registered above, before this class refers to it.
    ns.Class<AssetManagerEditor, AssetManager>("AssetManagerEditor")
        .Function("GetEditorResPath", &AssetManagerEditor::GetEditorResPath);
}

}  // namespace citadel::assets
