// The transient line shown while one file is processed: an animated spinner and a message on a
// terminal, erased when the work is done; nothing at all when the spinner sink is no terminal.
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
