// Turns for the conversions of a run's files: granted in file order, at most a few at once. A turn
// ends when its conversion has written the file, so a file that is still being synced to the disk
// holds none and the next conversion keeps the processor busy meanwhile.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace ferrow::pipeline
{

class ConversionTurns
{
public:
    // `limit` conversions at once, at least one.
    explicit ConversionTurns(std::size_t limit);

    class Turn
    {
    public:
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        // Ends the turn unless ended already.
        ~Turn();
        // Lets the next file start; later calls do nothing.
        void end();

    private:
        friend class ConversionTurns;
        explicit Turn(ConversionTurns& turns) : turns_(turns) {}
        ConversionTurns& turns_;
        bool ended_ = false;
    };

    // Waits until file `index` may start, counting every file before it as started: so files start
    // in order, at most `limit` at once. Every file from 0 on takes its turn once.
    Turn take(std::size_t index);

private:
    void end_one();

    std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable ended_turn_;
    std::size_t ended_ = 0; // under mutex_
};

} // namespace ferrow::pipeline
