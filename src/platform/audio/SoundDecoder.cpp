// Both libraries read through callbacks over one memory view; each decoder
// checks the stream's shape (channels, rate, length) before it allocates.
#include "platform/audio/SoundDecoder.h"

#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace citadel::audio {
namespace {

// `at` stays between 0 and bytes.size(): Read advances by no more than is left and Seek refuses
// targets outside. The subtraction in Read relies on this, as it would wrap to a huge count
// otherwise.
struct MemoryView {
    std::string_view bytes;
    std::size_t at = 0;

    std::size_t Read(void* into, std::size_t count) {
        // A request past the end is cut short, not refused: with 10 bytes, `at` at 8 and 4 wanted,
        // it copies 2, and the next call returns 0, which the libraries take as the end of the
        // data.
        const std::size_t n = std::min(count, bytes.size() - at);
        std::memcpy(into, bytes.data() + at, n);
        at += n;
        return n;
    }
    // false when the target lies outside the bytes.
    bool Seek(std::int64_t offset, int whence) {
        // SEEK_SET leaves the base at 0. A target equal to the size is allowed, because libraries
        // seek to the end to learn the length; for 100 bytes, SEEK_END with offset -10 lands on
        // 90.
        std::int64_t base = 0;
        if (whence == SEEK_CUR) base = static_cast<std::int64_t>(at);
        if (whence == SEEK_END) base = static_cast<std::int64_t>(bytes.size());
        const std::int64_t target = base + offset;
        if (target < 0 || target > static_cast<std::int64_t>(bytes.size())) return false;
        at = static_cast<std::size_t>(target);
        return true;
    }
};

// Returning false lets a check report and leave in one statement. A null `error` drops the
// message.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// The shape every decoder checks before reading samples.
bool CheckShape(int channels, long rate, std::uint64_t frames, std::string* error) {
    if (channels != 1 && channels != 2) return Fail(error, "sounds of " + std::to_string(channels) + " channels are not played");
    if (rate < 1 || rate > 384000) return Fail(error, "sample rate " + std::to_string(rate) + " is out of range");
    // The limit counts samples over all channels, so stereo may have 16777216 frames and mono
    // twice that; exactly kMaxSamples still passes.
    if (frames * static_cast<std::uint64_t>(channels) > kMaxSamples) return Fail(error, "sound is too long");
    return true;
}

// ---- Ogg Vorbis ----

std::size_t VorbisRead(void* into, std::size_t size, std::size_t count, void* source) {
    // Guards the division below.
    if (size == 0) return 0;
    return static_cast<MemoryView*>(source)->Read(into, size * count) / size;
}
// Follows fseek, 0 or -1, while the libsndfile callback further down has to return the new
// position.
int VorbisSeek(void* source, ogg_int64_t offset, int whence) {
    return static_cast<MemoryView*>(source)->Seek(offset, whence) ? 0 : -1;
}
long VorbisTell(void* source) { return static_cast<long>(static_cast<MemoryView*>(source)->at); }

// Clears the decoder on every return path, but only once ov_open_callbacks has succeeded and
// `open` was set.
struct VorbisFile {
    OggVorbis_File file{};
    bool open = false;
    ~VorbisFile() {
        if (open) ov_clear(&file);
    }
};

engine::SoundClipPtr DecodeVorbis(std::string_view bytes, std::string name, std::string* error) {
    MemoryView view{bytes};
    VorbisFile vf;
    // There is no close callback since the view owns nothing. The view is declared before `vf`, so
    // it still exists when ov_clear runs.
    const ov_callbacks callbacks{&VorbisRead, &VorbisSeek, nullptr, &VorbisTell};
    if (ov_open_callbacks(&view, &vf.file, nullptr, 0, callbacks) != 0) {
        Fail(error, "not a readable Ogg Vorbis stream");
        return nullptr;
    }
    vf.open = true;
    const vorbis_info* info = ov_info(&vf.file, -1);
    // Link -1 asks for the whole stream, chained links included, so this can exceed what is
    // played; below it serves for the shape check and as the size to reserve.
    const ogg_int64_t total = ov_pcm_total(&vf.file, -1);
    if (!info || total < 0) {
        Fail(error, "Ogg Vorbis stream without a length");
        return nullptr;
    }
    if (!CheckShape(info->channels, info->rate, static_cast<std::uint64_t>(total), error)) return nullptr;
    const int channels = info->channels;
    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>(total) * static_cast<std::size_t>(channels));
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        // Returns frames per channel, not samples, and may give fewer than 4096. `pcm` points to
        // one array per channel that belongs to the library, so it is copied out before the next
        // call.
        const long got = ov_read_float(&vf.file, &pcm, 4096, &section);
        if (got == 0) break;
        // A gap in the data also arrives as a negative value, so one fails the whole decode and
        // the samples gathered so far are dropped.
        if (got < 0) {
            Fail(error, "damaged Ogg Vorbis stream");
            return nullptr;
        }
        // A chained stream may change its shape; only the first one is played.
        if (ov_info(&vf.file, section)->channels != channels) break;
        // Counts what was really decoded, so the limit does not depend on the length the stream
        // announced.
        if (samples.size() + static_cast<std::size_t>(got) * static_cast<std::size_t>(channels) > kMaxSamples) {
            Fail(error, "sound is too long");
            return nullptr;
        }
        // Turns the separate channel arrays into interleaved samples: left 0, right 0, left 1,
        // right 1.
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < channels; ++c) samples.push_back(pcm[c][i]);
    }
    return std::make_shared<engine::SoundClip>(std::move(name), channels, static_cast<int>(info->rate),
                                               std::move(samples));
}

// ---- libsndfile ----

sf_count_t SfLength(void* source) { return static_cast<sf_count_t>(static_cast<MemoryView*>(source)->bytes.size()); }
// libsndfile expects the resulting offset from the start, or -1 when the seek is refused.
sf_count_t SfSeek(sf_count_t offset, int whence, void* source) {
    auto* view = static_cast<MemoryView*>(source);
    if (!view->Seek(offset, whence)) return -1;
    return static_cast<sf_count_t>(view->at);
}
sf_count_t SfRead(void* into, sf_count_t count, void* source) {
    // The count is signed here; a negative one would turn into a huge size_t in the cast below.
    if (count <= 0) return 0;
    return static_cast<sf_count_t>(static_cast<MemoryView*>(source)->Read(into, static_cast<std::size_t>(count)));
}
// Fills the slot in the callback table; the file is opened with SFM_READ, so nothing is written
// through it.
sf_count_t SfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t SfTell(void* source) { return static_cast<sf_count_t>(static_cast<MemoryView*>(source)->at); }

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

engine::SoundClipPtr DecodeSndFile(std::string_view bytes, std::string name, std::string* error) {
    MemoryView view{bytes};
    SF_VIRTUAL_IO io{&SfLength, &SfSeek, &SfRead, &SfWrite, &SfTell};
    SF_INFO info{};
    // The handle reads through `view` until it is closed. Being declared later, it is destroyed
    // first.
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &view));
    if (!file) {
        // With no handle to ask, the null argument fetches the error of the failed open.
        Fail(error, std::string("not a readable sound file: ") + sf_strerror(nullptr));
        return nullptr;
    }
    if (info.frames < 0 || !CheckShape(info.channels, info.samplerate, static_cast<std::uint64_t>(info.frames), error))
        return nullptr;
    // Sized only after CheckShape has accepted the header, so an excessive frame count never
    // reaches the allocation.
    std::vector<float> samples(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file.get(), samples.data(), info.frames);
    // The vector already has its full length, so a short read would leave silence at the end; it
    // is treated as damage instead.
    if (got != info.frames) {
        Fail(error, "damaged sound file: " + std::to_string(got) + " of " + std::to_string(info.frames) + " frames read");
        return nullptr;
    }
    return std::make_shared<engine::SoundClip>(std::move(name), info.channels, info.samplerate, std::move(samples));
}

}  // namespace

// substr clamps, so empty input or input under four bytes simply fails the comparison and goes to
// libsndfile.
engine::SoundClipPtr DecodeSound(std::string_view bytes, std::string name, std::string* error) {
    if (bytes.substr(0, 4) == "OggS") {
        // Ogg holds Vorbis and other codecs; libsndfile reads the others.
        std::string vorbisError;
        // `name` is copied for both attempts, as a failed first one must leave it intact for the
        // second.
        if (auto clip = DecodeVorbis(bytes, name, &vorbisError)) return clip;
        if (auto clip = DecodeSndFile(bytes, name, nullptr)) return clip;
        // When both fail, the Vorbis reason is the one reported; the libsndfile attempt was given
        // no place for its own.
        Fail(error, vorbisError);
        return nullptr;
    }
    return DecodeSndFile(bytes, std::move(name), error);
}

}  // namespace citadel::audio
