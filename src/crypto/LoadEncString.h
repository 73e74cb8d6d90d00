// Reads the string-key resource: short texts (object names and the like)
// stored scrambled in the built-in text resource "StringKey" and addressed
// by number (format in crypto/StringKey.h). The resource is read once, on
// the first request; each number is decoded once and kept.
//
// Main thread only, like every script-called operation.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/engine/Component.h"

class LoadEncString : public citadel::engine::Component {
public:
    // The component made by Init; nullptr before it or after its object is
    // destroyed.
    static LoadEncString* Instance();

    // Once per process: a scene object kept across scene loads, named by
    // string 80 of the resource, carrying this component. When string 80
    // cannot be read, the error is logged and the object is named
    // "LoadEncString".
    static void Init();

    // The string stored under `idx`. Throws citadel::ScriptError when the
    // resource holds no value for `idx` (or no resource exists) or the
    // value is damaged.
    static std::string GetStringKeyByIndex(std::int32_t idx);

    static std::map<std::int32_t, std::string> StringKEY_dic;       // number -> stored value
    static std::map<std::int32_t, std::string> StringTransKEY_dic;  // number -> decoded string
    static bool StringKeyInit;

    // Forgets the read resource and every decoded string (tests).
    static void ResetForTests();

    void Awake() override;
    void OnDestroy() override;

private:
    static void _LoadResource();
};
