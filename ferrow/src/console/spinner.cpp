/*
 * Redraws one terminal line from a background thread until the object is destroyed. The mutex
 * guards the message and the stop flag, and the condition variable lets the destructor cut a
 * frame's wait short. The sink is chosen at construction and must outlive the spinner.
 */
#include "console/spinner.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <string_view>

namespace ferrow::console
{
namespace
{

constexpr std::array<std::string_view, 10> frames = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};
constexpr auto frame_interval = std::chrono::milliseconds(80);
// Return to column one and clear the line, so a shorter message leaves no tail of a longer one.
constexpr std::string_view erase_line = "\r\x1b[2K";

} // namespace

Spinner::Spinner(std::string message) : sink_(spinner_output()), message_(std::move(message))
{
    if (sink_.is_terminal())
    {
        thread_ = std::thread([this] { animate(); });
    }
}

Spinner::~Spinner()
{
    // No thread means the sink is no terminal, so there is nothing to erase.
    if (!thread_.joinable())
    {
        return;
    }
    {
        // Setting the flag under the mutex keeps the wake-up from being missed between the
        // thread's check and its wait. The lock must be released before `join`, since the thread
        // needs it to finish.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Erased only after the join, so no later frame can reappear.
    sink_.write(erase_line);
}

void Spinner::set_message(std::string message)
{
    const std::lock_guard lock(mutex_);
    message_ = std::move(message);
}

void Spinner::animate()
{
    const bool colour = uses_colour(sink_);
    std::unique_lock lock(mutex_);
    for (std::size_t frame = 0; !stopping_; frame = (frame + 1) % frames.size())
    {
        sink_.write(
            std::string(erase_line) +
            render({{std::string(frames[frame]), Style::green}, {fmt::format(" {}", message_)}}, colour));
        // The wait releases the mutex, which is when `set_message` can get in.
        wake_.wait_for(lock, frame_interval, [this] { return stopping_; });
    }
}

} // namespace ferrow::console
