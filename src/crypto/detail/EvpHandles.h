// Owning handles of OpenSSL EVP objects, shared by the crypto folder's
// digest, signature and signing code.
#pragma once

#include <memory>

#include <openssl/evp.h>

namespace citadel::crypto::detail {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

}  // namespace citadel::crypto::detail
