// Whether a folder can be worked on as a song export, checked before a command creates anything, so
// that a mistyped path or the wrong folder leaves nothing behind and ends with a sentence that names
// the folder and what was looked for.
#pragma once

#include "models/models.hpp"

#include <filesystem>
#include <stdexcept>

namespace ferrow::discovery
{

class SongFolderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws SongFolderError when `folder` does not exist or is not a folder (a file, say).
void require_folder(const std::filesystem::path& folder);

// Throws SongFolderError when the inventory holds neither a full mix nor stems; the sentence lists
// the audio extensions looked for and the MIDI files that were found instead, if any.
void require_audio(const models::ProjectInventory& inventory);

// Throws SongFolderError when the inventory holds no MIDI file.
void require_midi(const models::ProjectInventory& inventory);

// require_folder, then the folder discovered and require_audio; returns the inventory.
models::ProjectInventory require_song_audio(const std::filesystem::path& folder);

} // namespace ferrow::discovery
