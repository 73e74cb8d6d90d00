/*
 * Turns speech into text and text into another language by running child programs, and maps
 * language names to the codes and voices those programs take. Transcribe writes the samples to a
 * scratch WAV at twice their rate, runs the recogniser on it and joins its output lines. Translate
 * feeds text to the translator along a pair that TranslationPair has built from two names. A
 * nonzero exit code becomes nullopt, whereas silence is simply an empty text.
 */
#include "SpeechTools.h"

#include <filesystem>
#include <fstream>

#include "platform/voice/ChildProgram.h"

namespace citadel::services {
namespace {

constexpr int kRecogniserRate = 16000;

// Appends the lowest bytes of the value, least significant first, as WAV requires: 16000 in 4
// bytes gives 80 3E 00 00.
void PutLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xffu);
}

// 16 kHz 16-bit mono WAV, the rate of the English acoustic model, from
// 8 kHz samples by linear interpolation.
std::string RecogniserWav(const std::vector<std::int16_t>& pcm) {
    std::string data;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        // Each sample is followed by its average with the next one; the last has no successor and
        // is repeated. Samples 100, 200 become 100, 150, 200, 200. The sum is taken in int, so it
        // can't overflow 16 bits.
        int next = i + 1 < pcm.size() ? pcm[i + 1] : pcm[i];
        PutLittle(data, static_cast<std::uint16_t>(pcm[i]), 2);
        PutLittle(data, static_cast<std::uint16_t>(static_cast<std::int16_t>((pcm[i] + next) / 2)), 2);
    }
    std::string wav = "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36. Two input samples give 8 data bytes and a size of 44.
    PutLittle(wav, static_cast<std::uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    // Format chunk: 16 bytes long, PCM, one channel, the sample rate, 32000 bytes a second, 2
    // bytes a frame, 16 bits a sample.
    PutLittle(wav, 16, 4);
    PutLittle(wav, 1, 2);
    PutLittle(wav, 1, 2);
    PutLittle(wav, kRecogniserRate, 4);
    PutLittle(wav, kRecogniserRate * 2, 4);
    PutLittle(wav, 2, 2);
    PutLittle(wav, 16, 2);
    wav += "data";
    PutLittle(wav, static_cast<std::uint32_t>(data.size()), 4);
    return wav + data;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

}  // namespace

// Matching is exact and case-sensitive, so "EN" is unknown.
std::string LanguageCode(const std::string& name) {
    if (name == "en" || name == "eng" || name == "en-US" || name == "english") return "eng";
    if (name == "es" || name == "spa" || name == "es-ES" || name == "spanish") return "spa";
    return "";
}

std::string SpeechVoice(const std::string& code) { return code == "spa" ? "es+klatt2" : "en-us+klatt2"; }

std::optional<std::string> Transcribe(const std::vector<std::int16_t>& pcm, const std::string& scratchWav,
                                      const SpeechToolOptions& options) {
    {
        // The inner scope closes the file before the recogniser opens it.
        std::ofstream out(scratchWav, std::ios::binary | std::ios::trunc);
        std::string wav = RecogniserWav(pcm);
        if (!out.write(wav.data(), static_cast<std::streamsize>(wav.size())) || !out.flush()) return std::nullopt;
    }
    const std::string& model = options.speechModelFolder;
    voice::ProgramRun run;
    run.argv = {"pocketsphinx_continuous", "-infile", scratchWav, "-hmm", model + "/en-us", "-lm",
                model + "/en-us.lm.bin", "-dict", model + "/cmudict-en-us.dict", "-logfn", "/dev/null"};
    run.timeout = options.timeout;
    voice::ProgramResult result = voice::RunProgram(run);
    std::error_code ec;
    // Removed before the exit code is looked at, so a failed run leaves no scratch file either.
    // The error_code form keeps a failed removal from throwing.
    std::filesystem::remove(scratchWav, ec);
    if (result.exitCode != 0) return std::nullopt;
    // One line per utterance the recogniser found.
    std::string text;
    for (char c : result.output) text += c == '\n' ? ' ' : c;
    return Trimmed(text);
}

// "en" and "es" give "eng-spa". Two spellings of one language, such as "en" and "english", give
// "".
std::string TranslationPair(const std::string& from, const std::string& to) {
    std::string a = LanguageCode(from);
    std::string b = LanguageCode(to);
    if (a.empty() || b.empty() || a == b) return "";
    return a + "-" + b;
}

std::optional<std::string> Translate(const std::string& text, const std::string& pair,
                                     const SpeechToolOptions& options) {
    // "-u": unknown words come back as written, without the marks Apertium
    // puts on them.
    voice::ProgramRun run;
    run.argv = {"apertium", "-u", pair};
    // Passed as input, not as an argument, so text starting with a dash can't be read as an
    // option.
    run.input = text;
    run.timeout = options.timeout;
    voice::ProgramResult result = voice::RunProgram(run);
    if (result.exitCode != 0) return std::nullopt;
    return Trimmed(result.output);
}

}  // namespace citadel::services
