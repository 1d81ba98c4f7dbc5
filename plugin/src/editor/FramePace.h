#pragma once

// When the editor's next frame is due, given the display's vertical blanks. The editor rides on
// the blanks the window system sends anyway instead of running a timer of its own, so an idle
// window wakes nobody extra; frames come on the first blank at or after each due time, `period`
// apart on average whatever the display's rate. After a stall (a hidden window, a busy message
// thread) it starts afresh instead of catching up with a burst of frames.
class FramePace
{
public:
    explicit FramePace(double periodMs) noexcept : period(periodMs) {}

    // True when a frame should be made at the blank at `nowMs` (any steadily rising clock).
    bool isDue(double nowMs) noexcept
    {
        if (nowMs < due)
            return false;
        due = nowMs - due > period ? nowMs + period : due + period;
        return true;
    }

private:
    double period;
    double due = 0.0;
};
