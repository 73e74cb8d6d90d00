#include "assets/AssetManager.h"
#include "assets/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::assets {

void Bind_AssetManager(lua::LuaState& state) {
    using GameFramework::AssetCallback;
    using GameFramework::AssetManager;
    using GameFramework::AssetManagerEditor;
    auto ns = lua::Namespace(state, "GameFramework");
    ns.Class<AssetManager>("AssetManager")
        .StaticField("useLocalAsset", &AssetManager::useLocalAsset)
        .StaticProperty("Instance", [] { return AssetManager::Instance(); })
        .Field("DefaultUnloadBundle", &AssetManager::DefaultUnloadBundle)
        .Function("CreateInstance", &AssetManager::CreateInstance)
        .Method("GetAssetAsync", &AssetManager::GetAssetAsync)
        .Method("ReleaseAsset", &AssetManager::ReleaseAsset)
        .Method("ReleaseAsset", [](AssetManager& self, std::string_view path) { self.ReleaseAsset(path, nullptr); })
        .Method("RetainAsset", &AssetManager::RetainAsset)
        .Method("GetAsset", &AssetManager::GetAsset)
        .Method("GetAsset", [](AssetManager& self, std::string_view path) { return self.GetAsset(path, {}); })
        .Method("IsAssetLoaded", &AssetManager::IsAssetLoaded)
        .Method("GetAssetInResources",
                [](AssetManager& self, std::string_view path) -> std::optional<std::string> {
                    const auto resource = self.GetAssetInResources(path);
                    if (!resource) return std::nullopt;
                    return resource->text();
                })
        .Method("SetUnloadBundleCfg", &AssetManager::SetUnloadBundleCfg)
        .Method("IsUnloadBundle", &AssetManager::IsUnloadBundle)
        .Method("AddLoadProgressEvent", &AssetManager::AddLoadProgressEvent)
        .Method("RemoveLoadProgressEvent", &AssetManager::RemoveLoadProgressEvent)
        .Method("Clear", &AssetManager::Clear)
        .Method("Clear", [](AssetManager& self) { self.Clear({}); })
        .Function("LoadScene", &AssetManager::LoadScene)
        .Function("LoadSceneAsync", &AssetManager::LoadSceneAsync)
        .Method("GetShader", &AssetManager::GetShader)
        .Method("IsGetReady", &AssetManager::IsGetReady)
        .Method("OnDestroy", &AssetManager::OnDestroy);
    ns.Class<AssetManagerEditor, AssetManager>("AssetManagerEditor")
        .Function("GetEditorResPath", &AssetManagerEditor::GetEditorResPath);
}

}  // namespace citadel::assets
