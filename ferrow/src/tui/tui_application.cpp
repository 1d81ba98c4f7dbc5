#include "tui/tui_application.hpp"

#include <cstdint>

namespace ferrow::tui
{

TuiApplication::TuiApplication(int& argc, char** argv) : finalcut::FApplication(argc, argv)
{
    // Waiting at most 10 ms for a key keeps hand-overs from the workers quick at next to no idle load.
    constexpr std::uint64_t key_wait_microseconds = 10000;
    finalcut::FKeyboard::setReadBlockingTime(key_wait_microseconds);
}

void TuiApplication::processExternalUserEvent()
{
    const bool ran = tasks_.run_pending() > 0;
    const bool changed = idle_ && idle_();
    if (ran || changed)
    {
        // The loop writes to the terminal only after input events; changes made here would otherwise
        // wait for the next key press.
        forceTerminalUpdate();
    }
}

} // namespace ferrow::tui
