// The services' offline speech and language tools, each a child program
// run from a fixed argument vector: PocketSphinx for speech to text (its
// Debian English model) and Apertium for translation.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace citadel::services {

struct SpeechToolOptions {
    std::string speechModelFolder = "/usr/share/pocketsphinx/model/en-us";
    std::chrono::milliseconds timeout{20000};
};

// The words heard in `pcm` (8 kHz mono); `scratchWav` is a file the
// recogniser may read from, removed afterwards. nullopt when it fails.
std::optional<std::string> Transcribe(const std::vector<std::int16_t>& pcm, const std::string& scratchWav,
                                      const SpeechToolOptions& options);

// The three-letter code of a language name ("en", "eng", "es", ...), or ""
// for a language the services do not know.
std::string LanguageCode(const std::string& name);

// The espeak-ng voice that speaks language `code` ("eng", "spa").
std::string SpeechVoice(const std::string& code);

// The Apertium language pair for two language names ("en", "es", ...), or
// "" when the pair is not offered.
std::string TranslationPair(const std::string& from, const std::string& to);

// `text` translated along `pair`; nullopt when the translator fails.
std::optional<std::string> Translate(const std::string& text, const std::string& pair,
                                     const SpeechToolOptions& options);

}  // namespace citadel::services
