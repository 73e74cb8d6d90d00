/*
 * Streams interleaved float samples through libsndfile into a WAV file. Create opens the handle
 * and passes it to the writer, Write appends through it and counts frames, and Close drops it, as
 * does the destructor. Holding the handle is what marks the writer as open.
 */
#include "platform/audio/WavWriter.h"

#include <sndfile.h>

namespace citadel::audio {

struct WavWriter::File {
    SNDFILE* handle = nullptr;
    ~File() {
        if (handle) sf_close(handle);
    }
};

std::unique_ptr<WavWriter> WavWriter::Create(const std::string& path, int channels, int sampleRate,
                                             std::string* error) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    auto file = std::make_unique<File>();
    file->handle = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file->handle) {
        if (error) *error = "\"" + path + "\" cannot be written: " + sf_strerror(nullptr);
        return nullptr;
    }
    // The peak chunk holds the time of writing: without it the same mix is
    // the same bytes whenever it is written.
    sf_command(file->handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return std::unique_ptr<WavWriter>(new WavWriter(path, std::move(file)));
}

WavWriter::WavWriter(std::string path, std::unique_ptr<File> file) : _path(std::move(path)), _file(std::move(file)) {}

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Write(const float* samples, std::size_t frames) {
    // Zero frames succeed on an open writer and fail on a closed one.
    if (!_file || frames == 0) return _file != nullptr;
    const auto want = static_cast<sf_count_t>(frames);
    const sf_count_t wrote = sf_writef_float(_file->handle, samples, want);
    // Counts what was accepted: 300 of 800 frames adds 300 and returns false.
    _frames += wrote;
    return wrote == want;
}

void WavWriter::Close() { _file.reset(); }

}  // namespace citadel::audio
