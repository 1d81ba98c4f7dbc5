#include "console/console.hpp"

#include "models/model_json.hpp"

#include <fmt/color.h>
#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace ferrow::console
{
namespace
{

// Created on first use and shared by output and spinner when neither is swapped, so both then
// write under the same mutex.
StreamSink& standard_output()
{
    static StreamSink sink(stdout);
    return sink;
}

// Null stands for standard output. Atomic because worker threads may look up a sink while another
// thread swaps it; the pointers do not own their sinks.
std::atomic<OutputSink*> current_output{nullptr};
std::atomic<OutputSink*> current_spinner{nullptr};

OutputSink& current(const std::atomic<OutputSink*>& sink)
{
    OutputSink* chosen = sink.load();
    return chosen != nullptr ? *chosen : standard_output();
}

bool has(Style style, Style flag)
{
    return (static_cast<unsigned>(style) & static_cast<unsigned>(flag)) != 0;
}

// Turns the flags into one fmt style: `bold | green` gives bold emphasis with a green foreground.
// Emphases add up, but a foreground is a single colour, so a style should carry at most one colour
// flag.
fmt::text_style text_style(Style style)
{
    fmt::text_style result;
    const std::pair<Style, fmt::emphasis> emphases[] = {{Style::bold, fmt::emphasis::bold},
                                                        {Style::dim, fmt::emphasis::faint},
                                                        {Style::italic, fmt::emphasis::italic}};
    for (const auto& [flag, emphasis] : emphases)
    {
        if (has(style, flag))
        {
            result |= fmt::text_style(emphasis);
        }
    }
    const std::pair<Style, fmt::terminal_color> colours[] = {
        {Style::red, fmt::terminal_color::red},     {Style::yellow, fmt::terminal_color::yellow},
        {Style::green, fmt::terminal_color::green}, {Style::blue, fmt::terminal_color::blue},
        {Style::cyan, fmt::terminal_color::cyan},   {Style::magenta, fmt::terminal_color::magenta}};
    for (const auto& [flag, colour] : colours)
    {
        if (has(style, flag))
        {
            result |= fmt::fg(colour);
        }
    }
    return result;
}

void append(std::string& line, const Span& span, bool colour)
{
    // Plain or empty spans are added without escape sequences, so unstyled text stays byte for
    // byte the same even on a terminal.
    if (!colour || span.style == Style::plain || span.text.empty())
    {
        line += span.text;
        return;
    }
    line += fmt::format(text_style(span.style), "{}", span.text);
}

} // namespace

void StreamSink::write(std::string_view text)
{
    // Held over write and flush, so texts from different threads do not mix within this sink.
    const std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), stream_);
    std::fflush(stream_);
}

bool StreamSink::is_terminal() const
{
    return isatty(fileno(stream_)) == 1;
}

void CaptureSink::write(std::string_view text)
{
    const std::lock_guard lock(mutex_);
    text_ += text;
}

std::string CaptureSink::text() const
{
    // The copy is made under the lock; a reference would let the caller read while `write` changes
    // the text.
    const std::lock_guard lock(mutex_);
    return text_;
}

OutputSink& output()
{
    return current(current_output);
}

OutputSink& spinner_output()
{
    return current(current_spinner);
}

// Each exchange installs the new sink and returns the old one in a single step. Nested scopes must
// end in reverse order, and both sinks must outlive the scope.
ScopedSinks::ScopedSinks(OutputSink& output, OutputSink& spinner)
    : previous_output_(current_output.exchange(&output)),
      previous_spinner_(current_spinner.exchange(&spinner))
{
}

ScopedSinks::~ScopedSinks()
{
    current_output.store(previous_output_);
    current_spinner.store(previous_spinner_);
}

bool uses_colour(const OutputSink& sink)
{
    const char* no_colour = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as unset.
    return sink.is_terminal() && (no_colour == nullptr || *no_colour == '\0');
}

std::string render(const std::vector<Span>& spans, bool colour)
{
    std::string line;
    for (const Span& span : spans)
    {
        append(line, span, colour);
    }
    return line;
}

void print_line(const std::vector<Span>& spans)
{
    OutputSink& sink = output();
    // The newline goes out in the same write as the line, so no other thread's text can land
    // between them.
    sink.write(render(spans, uses_colour(sink)) + "\n");
}

void print_line(std::string_view text, Style style)
{
    print_line({Span{std::string(text), style}});
}

void print_blank_line()
{
    output().write("\n");
}

void print_labelled(std::string_view label, std::string_view text, Style label_style)
{
    print_line({{std::string(label), label_style}, {fmt::format(" {}", text)}});
}

void print_heading(std::string_view label, std::string_view text)
{
    print_blank_line();
    print_labelled(label, text);
}

void print_warning(std::string_view text, int spaces)
{
    // The empty string padded to `spaces` columns makes the indent: 2 gives "  Warning: ...". A
    // negative width makes fmt throw.
    print_line(fmt::format("{:{}}Warning: {}", "", spaces, text), Style::yellow);
}

void print_waiting_for_folder(const std::filesystem::path& folder)
{
    print_line(fmt::format("Waiting for another ferrow run to finish writing {}...", folder.string()),
               Style::yellow);
}

std::string shortest_decimal(double value)
{
    // The JSON writer would turn infinity and NaN into "null", so those go through fmt instead, as
    // "inf" or "nan".
    return std::isfinite(value) ? models::Json(value).dump() : fmt::format("{}", value);
}

} // namespace ferrow::console
