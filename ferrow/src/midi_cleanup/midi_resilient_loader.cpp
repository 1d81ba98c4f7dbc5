#include "midi_cleanup/midi_resilient_loader.hpp"

#include "midi/file_bytes.hpp"
#include "midi/key_signature_sanitizer.hpp"
#include "midi/midi_error.hpp"
#include "midi/midi_reader.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <string_view>
#include <unistd.h>

namespace ferrow::midi_cleanup
{
namespace
{

constexpr std::string_view key_decoding_error = "Could not decode key with";

// A ".mid" file in the system's temporary folder that is deleted when this object goes away.
class TemporaryMidiFile
{
public:
    explicit TemporaryMidiFile(midi::ByteView bytes)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ferrow-sanitized-XXXXXX.mid").string();
        const int descriptor = mkstemps(pattern.data(), 4);
        if (descriptor < 0)
            throw midi::MidiError(
                fmt::format("Could not create a temporary MIDI file: {}", std::strerror(errno)));
        close(descriptor);
        path_ = pattern;
        try
        {
            midi::write_file_bytes(path_, bytes);
        }
        catch (...)
        {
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
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    std::filesystem::path path_;
};

} // namespace

std::pair<midi::MidiFile, std::vector<std::string>> _load_midi_resilient(const std::filesystem::path& path)
{
    const midi::Bytes bytes = midi::read_file_bytes(path);
    try
    {
        return {midi::read_midi(bytes), {}};
    }
    catch (const midi::MidiError& error)
    {
        if (std::string_view(error.what()).find(key_decoding_error) == std::string_view::npos)
            throw;
        const midi::SanitizedFile sanitized = midi::sanitize_key_signatures(bytes);
        if (!sanitized.changed())
            throw;
        const TemporaryMidiFile copy(sanitized.bytes);
        return {midi::read_midi_file(copy.path()),
                {fmt::format("Sanitized malformed key-signature metadata in {}; note timing was preserved",
                             path.filename().string())}};
    }
}

} // namespace ferrow::midi_cleanup
