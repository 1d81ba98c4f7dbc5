/*
 * Collects text written in arbitrary pieces and hands it back as lines; one mutex guards the
 * shared text in write and in both drains, so they can run on different threads.
 */
#include "tui/capture_buffer.hpp"

#include "tui/text_lines.hpp"

namespace ferrow::tui
{

void CaptureBuffer::write(std::string_view text)
{
    const std::lock_guard lock(mutex_);
    text_.append(text);
}

std::vector<std::string> CaptureBuffer::drain_lines()
{
    const std::lock_guard lock(mutex_);
    const std::size_t last_newline = text_.rfind('\n');
    if (last_newline == std::string::npos)
    {
        return {};
    }
    // With "a\nb\npar" buffered, this returns "a" and "b" and leaves "par". The erase must follow,
    // because the view points into the buffer.
    std::vector<std::string> lines = non_empty_lines(std::string_view(text_).substr(0, last_newline));
    text_.erase(0, last_newline + 1);
    return lines;
}

std::vector<std::string> CaptureBuffer::drain_all()
{
    const std::lock_guard lock(mutex_);
    std::vector<std::string> lines = non_empty_lines(text_);
    text_.clear();
    return lines;
}

} // namespace ferrow::tui
