// How utilities fail: log the reason through Logger and return the safe
// value (false, nullptr, 0, empty). Operations called by scripts throw
// citadel::ScriptError instead; there is no third channel.
#pragma once

#include "diagnostics/Logger.h"

#define CITADEL_FAIL(safeValue, ...)      \
    do {                                  \
        Logger::LogError(__VA_ARGS__);    \
        return safeValue;                 \
    } while (0)

#define CITADEL_WARN_FAIL(safeValue, ...) \
    do {                                  \
        Logger::LogWarning(__VA_ARGS__);  \
        return safeValue;                 \
    } while (0)
