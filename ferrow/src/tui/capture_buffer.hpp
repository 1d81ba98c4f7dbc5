// The console output of a pipeline running on another thread, collected so the screen can show it as
// log lines. The pipeline's thread writes, the UI thread drains; every access is serialised.
#pragma once

#include "console/console.hpp"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::tui
{

class CaptureBuffer final : public console::OutputSink
{
public:
    void write(std::string_view text) override;
    bool is_terminal() const override { return false; }

    // The complete lines written since the last drain, trimmed, empty ones left out. A line still being
    // written stays for the next drain, so a drain between two writes never splits it.
    std::vector<std::string> drain_lines();

    // Everything written since the last drain, the unfinished last line included.
    std::vector<std::string> drain_all();

private:
    std::mutex mutex_;
    std::string text_; // written and not yet drained
};

} // namespace ferrow::tui
