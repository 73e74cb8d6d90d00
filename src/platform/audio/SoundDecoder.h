// Decoding of sound files held in memory (bundle assets): Ogg Vorbis
// through libvorbisfile, WAV, FLAC and the other formats of libsndfile
// through libsndfile. The format is told by the bytes, not by a name.
//
// The bytes are outside input: a sound of more than two channels, an
// unusable rate or more than kMaxSamples decoded samples is refused before
// its samples are read, and a damaged stream is an error, never a partial
// clip.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/SoundClip.h"

namespace citadel::audio {

// 32 Mi samples: about six minutes of stereo at 48 kHz, 128 MiB decoded.
inline constexpr std::size_t kMaxSamples = std::size_t{32} << 20;

// The decoded clip named `name`; nullptr with the reason in `error` when the
// bytes are not a sound this decoder reads.
engine::SoundClipPtr DecodeSound(std::string_view bytes, std::string name, std::string* error = nullptr);

}  // namespace citadel::audio
