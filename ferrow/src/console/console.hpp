// Console output for people: one process-wide sink for everything ferrow prints and one for the
// transient spinner line. The terminal interface swaps both for capture buffers while it runs the
// pipeline, so nothing here may assume it writes to a terminal.
#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::console
{

class OutputSink
{
public:
    virtual ~OutputSink() = default;
    virtual void write(std::string_view text) = 0;
    // Terminals get colours and animation; files, pipes and buffers get plain text.
    virtual bool is_terminal() const = 0;
};

// A standard stream such as stdout; every write is flushed so lines appear as they happen.
class StreamSink final : public OutputSink
{
public:
    explicit StreamSink(std::FILE* stream) : stream_(stream) {}
    void write(std::string_view text) override;
    bool is_terminal() const override;

private:
    std::FILE* stream_;
    std::mutex mutex_;
};

// Collects the text; safe to read from another thread while the pipeline writes.
class CaptureSink final : public OutputSink
{
public:
    void write(std::string_view text) override;
    bool is_terminal() const override { return false; }
    std::string text() const;

private:
    mutable std::mutex mutex_;
    std::string text_;
};

// Standard output unless swapped.
OutputSink& output();
OutputSink& spinner_output();

// Replaces both sinks until destroyed, then restores the previous ones. The sinks are shared by the
// whole process: swap them only while no other pipeline runs.
class ScopedSinks
{
public:
    ScopedSinks(OutputSink& output, OutputSink& spinner);
    ~ScopedSinks();
    ScopedSinks(const ScopedSinks&) = delete;
    ScopedSinks& operator=(const ScopedSinks&) = delete;

private:
    OutputSink* previous_output_;
    OutputSink* previous_spinner_;
};

enum class Style : unsigned
{
    plain = 0,
    bold = 1U << 0U,
    dim = 1U << 1U,
    italic = 1U << 2U,
    red = 1U << 3U,
    yellow = 1U << 4U,
    green = 1U << 5U,
    blue = 1U << 6U,
    cyan = 1U << 7U,
    magenta = 1U << 8U,
};

constexpr Style operator|(Style a, Style b)
{
    return static_cast<Style>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// A piece of a line and how it looks.
struct Span
{
    std::string text;
    Style style = Style::plain;
};

// Colours go to terminals only, and never while the NO_COLOR variable holds a value.
bool uses_colour(const OutputSink& sink);

// The spans as one text, with terminal escape sequences when `colour` is on.
std::string render(const std::vector<Span>& spans, bool colour);

// Writes one line (a newline is added) to the output sink.
void print_line(const std::vector<Span>& spans);
void print_line(std::string_view text, Style style = Style::plain);
void print_blank_line();

// "{label} {text}", the label in `label_style`: "Output: /song/processed".
void print_labelled(std::string_view label, std::string_view text, Style label_style = Style::bold);

// A labelled line after a blank line: "Step 1: Discovering files...".
void print_heading(std::string_view label, std::string_view text);

// "Warning: {text}" in yellow, indented by `spaces`.
void print_warning(std::string_view text, int spaces = 0);

// "Waiting for another ferrow run to finish writing {folder}..." in yellow: this run waits for the
// output folder's lock (files/output_lock.hpp).
void print_waiting_for_folder(const std::filesystem::path& folder);

// Python-style shortest text of a double that reads back unchanged: "128.0", "1e-06".
std::string shortest_decimal(double value);

} // namespace ferrow::console
