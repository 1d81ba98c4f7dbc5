// The terminal application: FINAL CUT's event loop, with the queue of calls handed over by worker
// threads run on every pass of it (also inside a modal screen's own loop).
#pragma once

#include "tui/ui_task_queue.hpp"

#include "tui/final_cut.hpp"

#include <functional>

namespace ferrow::tui
{

class TuiApplication final : public finalcut::FApplication
{
public:
    TuiApplication(int& argc, char** argv);

    UiTaskQueue& tasks() { return tasks_; }

    // Called on every pass of the loop, after the handed-over calls: the screens poll what the
    // toolkit has no event for (the focus moved by a mouse click). Returns whether it changed anything.
    void set_idle_handler(std::function<bool()> handler) { idle_ = std::move(handler); }

protected:
    void processExternalUserEvent() override;

private:
    UiTaskQueue tasks_;
    std::function<bool()> idle_;
};

} // namespace ferrow::tui
