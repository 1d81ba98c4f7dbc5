// Reads the sampler package ferrow wrote for a generated song and measures it against the song.
#pragma once

#include "fixtures/song_spec.hpp"
#include "package_measures.hpp"

#include <filesystem>

namespace ferrow::fixtures
{

// `folder` holds the song and, in processed/, ferrow's processing manifest and sampler package. Throws
// std::runtime_error when a manifest cannot be read and the decoder's errors for unreadable audio.
PackageMeasures measure_song_package(const std::filesystem::path& folder, const SongSpec& spec,
                                     const SongTruth& truth);

} // namespace ferrow::fixtures
