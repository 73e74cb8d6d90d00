/*
 * Hands out assets from bundles and keeps asynchronous requests that wait on a load in one list
 * per lower-cased path. GetAssetAsync starts a load only for the first request on a path;
 * _OnBundleLoaded later takes the whole list, answers it and settles the bundle references.
 * CreateInstance must run first, as it chooses between this path and AssetManagerEditor, which
 * loads no bundle, records requested paths, answers from a frame hook and writes the record in
 * OnDestroy.
 */
#include "assets/AssetManager.h"

#include <filesystem>
#include <system_error>

#include "assets/BundleCatalogue.h"
#include "diagnostics/Logger.h"
#include "platform/engine/Application.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "util/file/FileTool.h"

namespace GameFramework {

namespace fs = std::filesystem;
using citadel::engine::Application;

namespace {

std::unique_ptr<AssetManager>& InstanceSlot() {
    static std::unique_ptr<AssetManager> instance;
    return instance;
}

// Gives "shader" for "shader/shader"; a path without a slash comes back whole.
std::string TopDirectory(std::string_view lowerPath) {
    const auto slash = lowerPath.find('/');
    return std::string(slash == std::string_view::npos ? lowerPath : lowerPath.substr(0, slash));
}

}  // namespace

bool AssetManager::useLocalAsset = false;

AssetManager* AssetManager::Instance() { return InstanceSlot().get(); }

// While an instance lives, a further call returns before useLocalAsset can change, whatever flag
// it passes.
void AssetManager::CreateInstance(bool useLocalAssets) {
    auto& slot = InstanceSlot();
    if (slot) return;
    useLocalAsset = useLocalAssets;
    if (useLocalAssets) {
        slot = std::make_unique<AssetManagerEditor>();
    } else {
        slot = std::make_unique<AssetManager>();
    }
    // _Init is virtual and runs after construction, because a call from the base constructor would
    // not reach the AssetManagerEditor override.
    slot->_Init();
}

void AssetManager::DestroyInstance() { InstanceSlot().reset(); }

AssetManager::AssetManager() : _onLoaded(BundleInfoCallback::Bind(this, &AssetManager::_OnBundleLoaded)) {}

AssetManager::~AssetManager() = default;

void AssetManager::_Init() {
    BundleManager::Init();
    _asyncCallbackDic.clear();
    _unloadBundleCfg = {{"animations", false}, {"terrains", false}, {"shader", false}};
}

void AssetManager::GetAssetAsync(std::string_view path, AssetCallback onDone) {
    const auto key = ToLowerPath(path);
    // A load for this path is already under way, so the request joins its list: three requests for
    // one path make one load and three retains.
    if (auto it = _asyncCallbackDic.find(key); it != _asyncCallbackDic.end()) {
        it->second.Add(std::move(onDone));
    } else {
        _asyncCallbackDic[key].Add(std::move(onDone));
        BundleManager::LoadBundleAsync(key, _onLoaded);
    }
    BundleManager::RetainBundle(key, 1);
}

// On success the waiters' references stay with them and one further reference is given back. With
// three waiters, a failed load releases 3 and then 1, a good one just 1.
void AssetManager::_OnBundleLoaded(BundleInfoPtr bundleInfo) {
    const std::string path = bundleInfo->path;
    const auto it = _asyncCallbackDic.find(path);
    if (it == _asyncCallbackDic.end()) {
        // The waiting list can be gone by now, for instance after Clear; nobody is answered, but
        // one reference is still given back.
        Logger::Log(path + "  bundleInfo : " + (bundleInfo->IsLoaded() ? "True" : "False") +
                    "   not find callback??  reference:" + std::to_string(bundleInfo->reference));
        BundleManager::ReleaseBundle(path, 1);
        return;
    }
    // The list leaves the map before any callback runs, so a callback that asks for the same path
    // starts a fresh entry instead of growing the list being called.
    FunctionList<AssetPtr> waiting = std::move(it->second);
    _asyncCallbackDic.erase(it);
    AssetPtr asset;
    if (bundleInfo->IsLoaded()) {
        const bool closeFile = _ShouldBundleUnload(path);
        asset = bundleInfo->GetAsset();
        if (closeFile) bundleInfo->UnLoadBundleData();
    } else {
        BundleManager::ReleaseBundle(path, static_cast<std::int32_t>(waiting.GetCount()));
    }
    waiting.CallAndClear(asset);
    // Released after the callbacks, so this reference is still held while they run.
    BundleManager::ReleaseBundle(path, 1);
}

// Only the first path segment is looked up, so "animations/hero/run" follows the "animations"
// entry.
bool AssetManager::_ShouldBundleUnload(std::string_view path) { return IsUnloadBundle(TopDirectory(ToLowerPath(path))); }

// The callback matters only while its path has a waiting list; the load itself is withdrawn when
// the last waiter leaves. Once the list has been answered, the call falls through to the plain
// release of one reference.
void AssetManager::ReleaseAsset(std::string_view path, const AssetCallback& onDone) {
    const auto key = ToLowerPath(path);
    if (onDone) {
        if (auto it = _asyncCallbackDic.find(key); it != _asyncCallbackDic.end()) {
            it->second.Remove(onDone);
            if (it->second.IsEmpty()) {
                _asyncCallbackDic.erase(it);
                BundleManager::UnloadBundle(key, _onLoaded, false);
            }
            return;
        }
    }
    BundleManager::ReleaseBundle(key, 1, false);
}

void AssetManager::RetainAsset(std::string_view path, std::int32_t num) { BundleManager::RetainBundle(path, num); }

AssetPtr AssetManager::GetAsset(std::string_view path, std::string_view assetName) {
    const auto key = ToLowerPath(path);
    const auto record = BundleManager::LoadBundle(key);
    if (!record->IsLoaded()) return nullptr;
    auto asset = record->GetAssetByName(assetName);
    if (_ShouldBundleUnload(key)) record->UnLoadBundleData();
    return asset;
}

bool AssetManager::IsAssetLoaded(std::string_view path) {
    const auto record = BundleManager::GetBundleInfo(path, false);
    return record && record->IsLoaded();
}

std::shared_ptr<citadel::engine::TextAsset> AssetManager::GetAssetInResources(std::string_view path) {
    return citadel::engine::Resources::Load(ToLowerPath(path));
}

// _ShouldBundleUnload asks by top-level directory, so an entry for "terrains/forest" does not
// affect whether a bundle file is closed after loading.
void AssetManager::SetUnloadBundleCfg(std::string_view path, bool isUnloadBundle) {
    _unloadBundleCfg[ToLowerPath(path)] = isUnloadBundle;
}

bool AssetManager::IsUnloadBundle(std::string_view path) {
    const auto it = _unloadBundleCfg.find(ToLowerPath(path));
    return it == _unloadBundleCfg.end() ? DefaultUnloadBundle : it->second;
}

void AssetManager::AddLoadProgressEvent(std::string_view path, ProgressCallback onProgress) {
    BundleManager::AddLoadProgressEvent(path, std::move(onProgress));
}

void AssetManager::RemoveLoadProgressEvent(std::string_view path, const ProgressCallback& onProgress) {
    BundleManager::RemoveLoadProgressEvent(path, onProgress);
}

void AssetManager::Clear(const std::vector<std::string>& withOut) {
    _asyncCallbackDic.clear();
    BundleManager::Clear(withOut);
}

// With bundles in use, each call goes through GetAsset and so takes another bundle reference.
AssetPtr AssetManager::GetShader(std::string_view shaderName) {
    auto* instance = Instance();
    auto asset = instance ? instance->GetAsset("Shader/Shader", shaderName) : nullptr;
    return asset && asset->type() == "shader" ? asset : nullptr;
}

bool AssetManager::IsGetReady(std::string_view path) { return BundleManager::IsGetReady(path); }

namespace {
std::function<void()>& AvatarClear() {
    static std::function<void()> clear;
    return clear;
}
}  // namespace

void AssetManager::SetAvatarClear(std::function<void()> clear) { AvatarClear() = std::move(clear); }

void AssetManager::OnDestroy() {
    // An unset std::function tests false, so this step is skipped until SetAvatarClear has been
    // called.
    if (const auto& clear = AvatarClear()) clear();
    Clear({});
    Logger::Log("---------AssetManager OnDestroy---------");
}

bool AssetManager::LoadScene(std::string_view name) { return citadel::engine::SceneManager::LoadScene(name); }

citadel::engine::OperationPtr AssetManager::LoadSceneAsync(std::string_view name) {
    return citadel::engine::SceneManager::LoadSceneAsync(name);
}

std::size_t AssetManager::WaitingCount(std::string_view path) const {
    const auto it = _asyncCallbackDic.find(ToLowerPath(path));
    return it == _asyncCallbackDic.end() ? 0 : it->second.GetCount();
}

// ---- AssetManagerEditor ------------------------------------------------------------

std::vector<std::string> AssetManagerEditor::UseAssetPath_dic;

std::string AssetManagerEditor::_ResPath() { return Application::dataFolder() + "/Res/{0}"; }

void AssetManagerEditor::_Init() {
    _asyncCallbackDic.clear();
    _unloadBundleCfg = {{"animations", false}, {"terrains", false}, {"shader", false}};
}

// The linear search over a vector keeps request order, which OnDestroy writes out. Separators are
// unified before comparing, but letter case is not, so "ui/A" and "ui/a" are two entries.
void AssetManagerEditor::Record(std::string path) {
    for (auto& c : path)
        if (c == '\\') c = '/';
    for (const auto& known : UseAssetPath_dic)
        if (known == path) return;
    UseAssetPath_dic.push_back(std::move(path));
}

void AssetManagerEditor::GetAssetAsync(std::string_view path, AssetCallback onDone) {
    Record(std::string(path));
    // Zero means no hook yet. The first request installs it and it stays until the destructor,
    // which must remove it because the lambda holds this.
    if (_stepHook == 0)
        _stepHook = citadel::engine::FrameDriver::AddFrameHook([this] { _StepPending(citadel::engine::Time::deltaTime()); });
    _pending.push_back(Pending{std::string(path), std::move(onDone), 0.1f});
}

void AssetManagerEditor::_StepPending(float dt) {
    // Answers run over a taken list: a callback may ask again or clear.
    auto due = std::move(_pending);
    _pending.clear();
    std::vector<Pending> waiting;
    for (auto& request : due) {
        // With steps of 0.04 s a request goes from 0.1 to 0.06 to 0.02 and is answered on the
        // third step.
        request.secondsLeft -= dt;
        if (request.secondsLeft > 0) {
            waiting.push_back(std::move(request));
            continue;
        }
        Record(request.path);
        try {
            request.onDone(nullptr);
        } catch (const std::exception& e) {
            Logger::LogError(e.what());
        }
    }
    for (auto& request : _pending) waiting.push_back(std::move(request));
    _pending = std::move(waiting);
}

AssetManagerEditor::~AssetManagerEditor() {
    if (_stepHook != 0) citadel::engine::FrameDriver::RemoveFrameHook(_stepHook);
}

void AssetManagerEditor::ReleaseAsset(std::string_view, const AssetCallback&) {}

void AssetManagerEditor::RetainAsset(std::string_view, std::int32_t) {}

AssetPtr AssetManagerEditor::GetAsset(std::string_view path, std::string_view assetName) {
    Record(std::string(path));
    const auto slash = path.rfind('/');
    if (!assetName.empty() && slash != std::string_view::npos)
        Record(std::string(path.substr(0, slash)) + "/" + std::string(assetName));
    return nullptr;
}

// Searches the directory under _ResPath for the same stem with an extension other than .meta:
// "ui/login/panel.x" looks in "ui/login" for "panel.*". The first hit wins and directory order is
// unspecified, so two files sharing a stem give either one.
std::string AssetManagerEditor::SourceFile(std::string_view path) {
    // Returned as given without looking at the disk, so IsAssetLoaded and IsGetReady answer true
    // for such paths.
    if (path.substr(0, 9) == "Packages/") return std::string(path);
    const auto slash = path.rfind('/');
    const std::string directory(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
    std::string stem(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (const auto dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
    auto folder = _ResPath();
    folder.replace(folder.find("{0}"), 3, directory);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        // The dot is part of the compared prefix, so the stem "panel" matches "panel.png" but not
        // "panel2.png", and at least one character must follow the dot.
        if (name.size() <= stem.size() + 1 || name.compare(0, stem.size() + 1, stem + ".") != 0) continue;
        if (it->path().extension() == ".meta") continue;
        return it->path().string();
    }
    return {};
}

std::string AssetManagerEditor::GetEditorResPath(std::string_view path) {
    auto source = SourceFile(path);
    const auto& data = Application::dataFolder();
    if (!source.empty() && !data.empty() && source.compare(0, data.size(), data) == 0)
        source.replace(0, data.size(), "Assets");
    return source;
}

bool AssetManagerEditor::IsAssetLoaded(std::string_view path) { return !SourceFile(path).empty(); }

bool AssetManagerEditor::IsGetReady(std::string_view path) { return !SourceFile(path).empty(); }

void AssetManagerEditor::SetUnloadBundleCfg(std::string_view, bool) {}

void AssetManagerEditor::Clear(const std::vector<std::string>&) {
    _pending.clear();
    citadel::engine::Resources::UnloadUnused();
}

// Merges the list stored as a resource into this run's record before writing, so that paths listed
// there but not requested this time are written too. The base OnDestroy is not called.
void AssetManagerEditor::OnDestroy() {
    Logger::Log("OnDestroy");
    if (const auto listed = citadel::engine::Resources::Load("UseAssetPath")) {
        std::string_view text = listed->text();
        std::size_t start = 0;
        while (start <= text.size()) {
            const auto end = text.find('\n', start);
            const auto line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            if (!line.empty()) Record(std::string(line));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
    std::string out = "\xEF\xBB\xBF";
    for (const auto& path : UseAssetPath_dic) out += path + "\n";
    Core::FileTool::WriteAllText(Application::dataFolder() + "/UseAssetPath.txt", out, false);
}

}  // namespace GameFramework
