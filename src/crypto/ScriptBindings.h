// Registers the crypto folder's script bindings with every Lua state made
// from now on.
#pragma once

namespace citadel::crypto {

void RegisterCryptoBindings();

}  // namespace citadel::crypto
