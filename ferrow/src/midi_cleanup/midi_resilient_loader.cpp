#include "midi_cleanup/midi_resilient_loader.hpp"

#include "files/output_error.hpp"
#include "midi/file_bytes.hpp"
#include "midi/key_signature_sanitizer.hpp"
#include "midi/malformed_repair.hpp"
#include "midi/midi_error.hpp"
#include "midi/midi_reader.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <string_view>
#include <unistd.h>

namespace ferrow::midi_cleanup
{
namespace
{

// Matched as a substring of the reader's message, so the two wordings must stay in step or key
// errors will take the general repair path.
constexpr std::string_view key_decoding_error = "Could not decode key with";

// A ".mid" file in the system's temporary folder that is deleted when this object goes away.
class TemporaryMidiFile
{
public:
    explicit TemporaryMidiFile(midi::ByteView bytes)
    {
        // mkstemps replaces the six X's in place, and its second argument is the length of the
        // ".mid" suffix, 4, that must stay untouched.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ferrow-sanitized-XXXXXX.mid").string();
        const int descriptor = mkstemps(pattern.data(), 4);
        if (descriptor < 0)
            throw midi::MidiError(
                fmt::format("Could not create a temporary MIDI file: {}", std::strerror(errno)));
        // Only the reserved name is needed, because the bytes are written through the path.
        close(descriptor);
        path_ = pattern;
        try
        {
            midi::write_file_bytes(path_, bytes);
        }
        catch (const files::OutputLocationError& error)
        {
            // The system's temporary folder is no output of the run: the file only fails to load.
            remove();
            throw midi::MidiError(fmt::format("Could not write a temporary MIDI file: {}", error.what()));
        }
        catch (...)
        {
            // A constructor that throws never gets its destructor run, so the file has to be
            // deleted here.
            remove();
            throw;
        }
    }
    ~TemporaryMidiFile() { remove(); }
    TemporaryMidiFile(const TemporaryMidiFile&) = delete;
    TemporaryMidiFile& operator=(const TemporaryMidiFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    void remove() const
    {
        // The error_code overload does not throw on a failed deletion, which matters because the
        // destructor calls this.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    std::filesystem::path path_;
};

bool is_key_decoding_error(const midi::MidiError& error)
{
    return std::string_view(error.what()).find(key_decoding_error) != std::string_view::npos;
}

std::string sanitized_warning(const std::string& name)
{
    return fmt::format("Sanitized malformed key-signature metadata in {}; note timing was preserved", name);
}

// Drops the impossible key signatures and reads the repaired copy; `error` stands when nothing
// could be dropped.
midi::MidiFile read_sanitized(const midi::Bytes& bytes, const midi::MidiError& error)
{
    const midi::SanitizedFile sanitized = midi::sanitize_key_signatures(bytes);
    if (!sanitized.changed())
        throw error;
    // The named object keeps the file on disk until the return expression has finished reading it.
    const TemporaryMidiFile copy(sanitized.bytes);
    return midi::read_midi_file(copy.path());
}

// Tracks whose stated length was wrong are read to their End of Track (smf_walk.hpp).
std::vector<std::string> length_warnings(const midi::Bytes& bytes, const std::string& name)
{
    const std::vector<std::size_t> tracks = midi::misstated_tracks(bytes);
    if (tracks.empty())
        return {};
    return {fmt::format("Recovered malformed MIDI data in {}: wrong length of track {} corrected; note "
                        "timing was preserved",
                        name, fmt::join(tracks, ", "))};
}

} // namespace

std::pair<midi::MidiFile, std::vector<std::string>> _load_midi_resilient(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    midi::Bytes bytes = midi::read_file_bytes(path);
    std::vector<std::string> warnings = length_warnings(bytes, name);
    try
    {
        return {midi::read_midi(bytes), warnings};
    }
    catch (const midi::MidiError& error)
    {
        if (is_key_decoding_error(error))
        {
            warnings.push_back(sanitized_warning(name));
            return {read_sanitized(bytes, error), warnings};
        }
        const midi::RepairedMidi repaired = midi::repair_malformed_midi(bytes);
        if (!repaired.changed())
            throw;
        warnings.push_back(fmt::format("Recovered malformed MIDI data in {}: {}; note timing was preserved",
                                       name, fmt::join(repaired.fixes, ", ")));
        try
        {
            return {midi::read_midi(repaired.bytes), warnings};
        }
        catch (const midi::MidiError& again)
        {
            // What the repair could not mend is the reader's to describe, in the file as it was.
            if (!is_key_decoding_error(again))
                throw error;
            bytes = repaired.bytes;
            warnings.push_back(sanitized_warning(name));
            return {read_sanitized(bytes, again), warnings};
        }
    }
}

} // namespace ferrow::midi_cleanup
