/*
 * Writes a changed MIDI file under a name built from the input's, or touches nothing and returns
 * no path when not applying or in a dry run.
 */
#include "midi_features/midi_feature_run.hpp"

#include "files/output_folder.hpp"
#include "midi/midi_writer.hpp"

namespace ferrow::features
{

std::optional<std::filesystem::path> write_applied_midi(const midi::MidiFile& file,
                                                        const std::filesystem::path& input_path,
                                                        const std::filesystem::path& output_folder,
                                                        const std::string& suffix, bool apply,
                                                        const config::TavrinPrepConfig& config)
{
    if (!apply || config.dry_run)
        return std::nullopt;
    files::create_output_folder(output_folder);
    // Only the last extension is dropped: "song.v2.mid" with suffix "repaired" becomes
    // "song.v2.repaired.mid".
    const std::filesystem::path path = output_folder / (input_path.stem().string() + "." + suffix + ".mid");
    midi::write_midi_file(path, file);
    return path;
}

} // namespace ferrow::features
