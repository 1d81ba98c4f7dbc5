// Feeds thousands of damaged copies of valid files to the reader and the key-signature
// sanitiser: each must either decode or fail with a MidiError, quickly and without allocating
// more than a small multiple of the file's size.

#include "midi/key_signature_sanitizer.hpp"
#include "midi/midi_error.hpp"
#include "midi/midi_reader.hpp"
#include "midi/midi_writer.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <malloc.h>
#include <new>
#include <random>

namespace
{

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

} // namespace

void* operator new(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    const std::size_t live = live_bytes += malloc_usable_size(block);
    std::size_t peak = peak_bytes.load();
    while (live > peak && !peak_bytes.compare_exchange_weak(peak, live))
    {
    }
    return block;
}

void operator delete(void* block) noexcept
{
    if (block == nullptr)
        return;
    live_bytes -= malloc_usable_size(block);
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

// The standard library also allocates through the non-throwing form (std::stable_sort's buffer).
// AddressSanitizer would serve that form itself, and the free above would then not match it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return operator new(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

namespace ferrow::midi
{
namespace
{

Bytes written_song()
{
    MidiFile file;
    file.resolution = 96;
    file.tempo_changes = {{0, 500000}, {384, 400000}, {800, 600000}};
    file.time_signatures = {{4, 4, 0.0}, {3, 4, 2.0}};
    file.key_signatures = {{2, false, 0.0}};
    file.text_events = {{TextKind::track_name, "Song", 0.0}, {TextKind::marker, "Verse", 1.0}};
    for (int i = 0; i < 3; ++i)
    {
        Instrument instrument;
        instrument.is_drum = i == 2;
        instrument.program = i * 10;
        instrument.name = "part";
        for (int n = 0; n < 12; ++n)
            instrument.notes.push_back({40 + n * 3 + i, 64 + n, n * 0.25, n * 0.25 + 0.4});
        instrument.control_changes = {{7, 100, 0.0}, {64, 127, 1.0}};
        instrument.pitch_bends = {{-200, 0.5}, {0, 1.5}};
        file.instruments.push_back(instrument);
    }
    return encode_midi(file);
}

Bytes byte_built_song()
{
    return {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    1,    0,    2,    0,    96,   'M',  'T',
            'r',  'k',  0,    0,    0,    25,   0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo
            0x00, 0xFF, 0x59, 0x02, 0x09, 0x00, // a key signature with 9 sharps
            0x10, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, // system exclusive
            0x00, 0xFF, 0x59, 0x02, 0x00, 0x03, // an impossible mode
            0x00, 0xFF, 0x2F, 0x00, 'M',  'T',  'r',  'k',  0,    0,    0,    24,   0x00, 0x90, 0x3C, 0x64,
            0x00, 0x40, 0x64, 0x00, 0x43, 0x64, // running status chord
            0x60, 0x3C, 0x00, 0x00, 0x40, 0x00, 0x00, 0x43, 0x00, 0x00, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00};
}

class Mutator
{
public:
    explicit Mutator(unsigned seed) : rng_(seed) {}

    Bytes flip_bytes(Bytes bytes)
    {
        const int flips = uniform(1, 4);
        for (int i = 0; i < flips; ++i)
            bytes[position(bytes)] = static_cast<std::uint8_t>(uniform(0, 255));
        return bytes;
    }

    // Writes a huge length (or variable-length quantity) somewhere, often over a chunk length.
    Bytes huge_length(Bytes bytes)
    {
        static const std::vector<Bytes> patterns{{0xFF, 0xFF, 0xFF, 0xFF},
                                                 {0x7F, 0xFF, 0xFF, 0xF0},
                                                 {0x8F, 0xFF, 0xFF, 0x7F},
                                                 {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}};
        const Bytes& pattern = patterns[static_cast<std::size_t>(uniform(0, 3))];
        const std::size_t at = uniform(0, 1) == 0 ? chunk_length_position(bytes) : position(bytes);
        for (std::size_t i = 0; i < pattern.size() && at + i < bytes.size(); ++i)
            bytes[at + i] = pattern[i];
        return bytes;
    }

private:
    std::size_t chunk_length_position(const Bytes& bytes)
    {
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i + 8 <= bytes.size(); ++i)
            if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                           bytes.begin() + static_cast<std::ptrdiff_t>(i + 4), "MTrk"))
                positions.push_back(i + 4);
        return positions.empty() ? 4
                                 : positions[static_cast<std::size_t>(uniform(0, int(positions.size()) - 1))];
    }

    std::size_t position(const Bytes& bytes)
    {
        return static_cast<std::size_t>(uniform(0, int(bytes.size()) - 1));
    }
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    std::mt19937 rng_;
};

struct Outcome
{
    int read = 0;
    int rejected = 0;
    int sanitised = 0;
    double worst_allocation_ratio = 0.0;
};

// Runs one step that may fail only with a clear MidiError; tells whether it succeeded.
template <typename Step>
bool succeeds(Step&& step)
{
    try
    {
        step();
        return true;
    }
    catch (const MidiError& error)
    {
        EXPECT_GT(std::string(error.what()).size(), 10u);
    }
    catch (const std::exception& error)
    {
        ADD_FAILURE() << "not a MidiError: " << error.what();
    }
    return false;
}

// Decodes one file every way the program would: read, write back and reread, sanitise and reread.
void exercise(const Bytes& bytes, Outcome& outcome)
{
    MidiFile file;
    if (succeeds([&] { file = read_midi(bytes); }))
    {
        ++outcome.read;
        Bytes again;
        if (succeeds([&] { again = encode_midi(file); }))
        {
            EXPECT_TRUE(succeeds([&] { read_midi(again); }))
                << "a file the writer wrote could not be read back";
        }
    }
    else
    {
        ++outcome.rejected;
    }
    SanitizedFile sanitized;
    if (succeeds([&] { sanitized = sanitize_key_signatures(bytes); }) && sanitized.changed())
    {
        ++outcome.sanitised;
        succeeds([&] { read_midi(sanitized.bytes); });
    }
}

void run(const Bytes& bytes, Outcome& outcome)
{
    const std::size_t baseline = live_bytes.load();
    peak_bytes = baseline;
    exercise(bytes, outcome);
    const std::size_t growth = peak_bytes.load() - baseline;
    outcome.worst_allocation_ratio = std::max(
        outcome.worst_allocation_ratio, static_cast<double>(growth) / static_cast<double>(bytes.size() + 1));
    // A small multiple of the input plus a fixed allowance; never driven by stated lengths.
    EXPECT_LE(growth, 64 * bytes.size() + 64 * 1024);
}

TEST(MidiRobustness, DamagedFilesDecodeOrFailWithAMidiError)
{
    Outcome outcome;
    unsigned seed = 1;
    for (const Bytes& original : {written_song(), byte_built_song()})
    {
        for (std::size_t length = 0; length <= original.size(); ++length)
            run(Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length)), outcome);
        Mutator mutator(seed++);
        for (int i = 0; i < 1500; ++i)
            run(mutator.flip_bytes(original), outcome);
        for (int i = 0; i < 500; ++i)
            run(mutator.huge_length(original), outcome);
    }
    std::printf("read %d, rejected %d, sanitised %d, worst allocation %.1f x file size\n", outcome.read,
                outcome.rejected, outcome.sanitised, outcome.worst_allocation_ratio);
    EXPECT_GT(outcome.read, 100);
    EXPECT_GT(outcome.rejected, 100);
    EXPECT_GT(outcome.sanitised, 100);
}

} // namespace
} // namespace ferrow::midi
