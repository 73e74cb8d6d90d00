// Arbitrary bytes as a PNG file: decoding must refuse damaged or oversized
// pictures without crashing, and what decodes must hold every pixel.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/engine/PixelTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto texture = citadel::engine::PixelTexture::FromPng(bytes);
    if (texture && texture->Pixels().size() !=
                       static_cast<std::size_t>(texture->width()) * static_cast<std::size_t>(texture->height()))
        __builtin_trap();
    return 0;
}
