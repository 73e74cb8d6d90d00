/*
 * Publishes the static side of LocalizeMgr to Lua as a class in the GameFramework namespace.
 * Bind_LocalizeMgr makes one chained registration in which most entries point straight at the C++
 * member or function. The exceptions are small lambdas, used where a script call has to be adapted
 * first: the current language, the current label localization and the JSON file reader.
 */
#include "localization/LocalizeMgr.h"
#include "localization/ScriptBindings.h"
#include "platform/engine/ScriptFiles.h"
#include "platform/lua/LuaBind.h"

namespace citadel::localization {

void Bind_LocalizeMgr(lua::LuaState& state) {
    using GameFramework::LocalizeMgr;
    // Static fields are registered by address, while CN_Lang and CN_End are passed as std::string
    // copies. CurLocalize is a property, so assigning it from a script runs
    // LocalizeMgr::SetCurLocalize instead of writing a field; CurLabelLocalization is given a
    // getter alone.
    lua::Namespace(state, "GameFramework")
        .Class<LocalizeMgr>("LocalizeMgr")
        .StaticField("Localization_Bundle", &LocalizeMgr::Localization_Bundle)
        .Constant("CN_Lang", std::string(LocalizeMgr::CN_Lang))
        .Constant("CN_End", std::string(LocalizeMgr::CN_End))
        .StaticField("languageList", &LocalizeMgr::languageList)
        .StaticField("Label_FontSize_offset", &LocalizeMgr::Label_FontSize_offset)
        .StaticField("fontSizeOffset", &LocalizeMgr::fontSizeOffset)
        .StaticField("fontSpaceLineFeedDic", &LocalizeMgr::fontSpaceLineFeedDic)
        .StaticField("fontReduceLastWidthDic", &LocalizeMgr::fontReduceLastWidthDic)
        .StaticField("fontEastern", &LocalizeMgr::fontEastern)
        .StaticField("IsTranslation", &LocalizeMgr::IsTranslation)
        .StaticField("languageKey", &LocalizeMgr::languageKey)
        .StaticField("isInit", &LocalizeMgr::isInit)
        .Function("Init", &LocalizeMgr::Init)
        .Function("InitCurrLocalize", &LocalizeMgr::InitCurrLocalize)
        .Function("InitLabelLocalization", &LocalizeMgr::InitLabelLocalization)
        .StaticProperty(
            "CurLocalize", [] { return LocalizeMgr::CurLocalize(); },
            [](std::string value) { LocalizeMgr::SetCurLocalize(value); })
        .Function("SetChangeLanguageCallback", &LocalizeMgr::SetChangeLanguageCallback)
        .StaticProperty("CurLabelLocalization", [] { return LocalizeMgr::CurLabelLocalization(); })
        .Function("IsContainKey", &LocalizeMgr::IsContainKey)
        .Function("GetTranslation", &LocalizeMgr::GetTranslation)
        .Function("SetTranslation", &LocalizeMgr::SetTranslation)
        .Function("TransToCurLocalizePath", &LocalizeMgr::TransToCurLocalizePath)
        .Function("GetLocalizePath", &LocalizeMgr::GetLocalizePath)
        .Function("HasAsset", &LocalizeMgr::HasAsset)
        .Function("GetSpriteAtlasPath", &LocalizeMgr::GetSpriteAtlasPath)
        .Function("ReplaceLF", &LocalizeMgr::ReplaceLF)
        .Function("RestoreLF", &LocalizeMgr::RestoreLF)
        .Function("RestoreLF2", &LocalizeMgr::RestoreLF2)
        .Function("ReadJson", &LocalizeMgr::ReadJson)
        .Function("ReadJsonByFile",
                  [](std::string_view filePath) {
                      // A path from a script goes through ScriptPath with Read access before the
                      // file reader gets it. Binding ReadJsonByFile directly, like its neighbours,
                      // would skip that step.
                      return LocalizeMgr::ReadJsonByFile(engine::ScriptPath(filePath, engine::ScriptAccess::Read));
                  })
        .Function("ReadJsonByByte", &LocalizeMgr::ReadJsonByByte);
}

}  // namespace citadel::localization
