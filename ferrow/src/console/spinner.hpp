// The transient line shown while one file is processed: an animated spinner and a message on a
// terminal, erased when the work is done; nothing at all when the spinner sink is no terminal. The
// message may change while it spins (a long step showing its latest progress).
#pragma once

#include "console/console.hpp"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace ferrow::console
{

class Spinner
{
public:
    explicit Spinner(std::string message);
    ~Spinner();
    Spinner(const Spinner&) = delete;
    Spinner& operator=(const Spinner&) = delete;

    // Shown from the next frame on; may be called from any thread.
    void set_message(std::string message);

private:
    void animate();

    OutputSink& sink_;
    std::string message_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace ferrow::console
