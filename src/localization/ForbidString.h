// One forbidden-pattern list, fetched from the content server and polled
// from its tick. Until a list has been parsed no text is forbidden and
// Replace changes nothing; a failed fetch or a list with a pattern that does
// not compile leaves the previous list in force.
#pragma once

#include <memory>
#include <string>

#include "core/runtime/Tick.h"
#include "localization/ForbidPatterns.h"
#include "localization/WordListFetch.h"

namespace GameFramework {

class ForbidString : public Common::Utils::Tick {
public:
    // Starts fetching the list at `url` (ignored while a fetch is in
    // flight) and makes sure the tick polls it.
    void ReqForbidConfig(const std::string& url);
    bool IsForbidConfigInit() const { return forbidArray != nullptr; }
    bool IsForbid(const std::string& str) const;
    std::string Replace(const std::string& str) const;

    // Parses a list text; false (logged, old list kept) when a pattern does
    // not compile.
    bool ParseList(const std::string& text);

    void Update(float delay) override;

    std::shared_ptr<const ForbidPatterns> forbidArray;

private:
    WordListFetch _www;
};

}  // namespace GameFramework
