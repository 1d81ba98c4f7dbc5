#pragma once

// Counts heap calls made by one thread while it is armed, for tests of the audio thread.
//
// Linking AudioThreadAllocations.cpp into a test program replaces the global operator new and
// operator delete in all their forms and, outside sanitizer builds, the C allocator functions as
// well, because JUCE's containers (MidiBuffer, Array, AudioBuffer) allocate with malloc directly.
// Calls on other threads, and on this thread while it is not armed, are never counted.
namespace AudioThreadAllocations
{
struct Counts
{
    long allocations = 0; // new, malloc, calloc, realloc and the aligned forms
    long releases = 0;    // delete and free of a pointer that is not null
};

// Arms the calling thread for its lifetime and adds what it counted to `total`. Scopes do not nest.
class ArmedScope
{
public:
    explicit ArmedScope(Counts& total) noexcept;
    ~ArmedScope();
    ArmedScope(const ArmedScope&) = delete;
    ArmedScope& operator=(const ArmedScope&) = delete;

private:
    Counts& total;
};

// False in sanitizer builds, whose runtime owns malloc; only operator new and delete count there.
bool countsCAllocator() noexcept;
} // namespace AudioThreadAllocations
