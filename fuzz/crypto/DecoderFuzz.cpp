// The decoders that read stored or downloaded bytes: the framed XXTEA
// decryption, the string-key list and its values, and Base64. Any input must
// give a result or a ScriptError, never a crash or an out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/Base64.h"
#include "crypto/StringKey.h"
#include "crypto/XXTea.h"
#include "platform/engine/ScriptError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const XXTea::Bytes key(16, 0x5a);
        const auto plain = XXTea::Decrypt(XXTea::Bytes(data, data + size), key);
        if (plain && plain->size() > size) __builtin_trap();
    } catch (const citadel::ScriptError&) {
    }
    try {
        for (const auto& [number, value] : citadel::crypto::ParseStringKeyList(text)) {
            (void)number;
            try {
                citadel::crypto::DecodeStringKeyValue(value, "Kq7tWz3pN");
            } catch (const citadel::ScriptError&) {
            }
        }
    } catch (const citadel::ScriptError&) {
    }
    if (const auto decoded = citadel::crypto::Base64Decode(text)) {
        if (citadel::crypto::Base64Decode(citadel::crypto::Base64Encode(*decoded)) != decoded) __builtin_trap();
    }
    return 0;
}
