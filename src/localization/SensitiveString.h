// The sensitive-word list, fetched from the content server (or given
// directly) and used to mask player text with asterisks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/runtime/Tick.h"
#include "localization/SensitiveMasker.h"
#include "localization/WordListFetch.h"

namespace GameFramework {

class SensitiveString : public Common::Utils::Tick {
public:
    void ReqSensitiveConfig(const std::string& url);
    // Parses `text` as the word list; always true.
    bool InitSensitiveString(const std::string& text);
    bool IsSensitiveConfigInit() const { return strArray != nullptr; }
    // `str` with every listed word masked, word by word in list order.
    std::string Replace(const std::string& str);

    void Update(float delay) override;

    std::shared_ptr<const std::vector<std::string>> strArray;
    // The mask table's size: it grows to 2n + 1 while a word is at least as
    // long as it (in UTF-16 units). Masks themselves are made on demand.
    int starArrayCount = 32;

private:
    std::shared_ptr<const SensitiveMasker> _masker;
    std::size_t _longestWord = 0;
    WordListFetch _www;
};

}  // namespace GameFramework
