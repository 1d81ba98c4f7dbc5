/*
 * Runs a program with both output streams captured through pipes and reports how it ended.
 * run_captured and run_streaming differ only in their sinks: one appends chunks to strings, the
 * other splits them into lines for a handler. Both go through run_draining, which spawns the
 * child, closes the parent's write ends, drains the pipes and then waits, and that order prevents
 * hangs. Exit statuses are zero or positive for a normal exit and negative for a signal.
 */
#include "audio/child_process.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string_view>

extern char** environ;

namespace ferrow::child_process
{
namespace
{

// Owns both descriptors of a pipe. A closed end is set to -1, so closing early and again in the
// destructor is harmless; copying is deleted because two owners would close the same descriptor
// twice.
class Pipe
{
public:
    Pipe()
    {
        // O_CLOEXEC keeps the original descriptors from surviving into started programs; a stray
        // copy of a write end would delay the end of file that drain waits for.
        if (pipe2(ends_.data(), O_CLOEXEC) != 0)
        {
            throw ProgramStartError(std::string("Cannot create a pipe: ") + std::strerror(errno));
        }
    }
    ~Pipe()
    {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int read_end() const { return ends_[0]; }
    int write_end() const { return ends_[1]; }
    void close_read() { close_end(ends_[0]); }
    void close_write() { close_end(ends_[1]); }

private:
    static void close_end(int& fd)
    {
        if (fd >= 0)
        {
            ::close(fd);
            fd = -1;
        }
    }
    std::array<int, 2> ends_{-1, -1};
};

// Redirections carried out in the child before the program starts. Standard input is /dev/null, so
// a program that reads it gets end of file instead of waiting. The duplicates made by dup2 stay
// open across exec, unlike the pipe ends themselves.
class SpawnActions
{
public:
    SpawnActions(const Pipe& output, const Pipe& error)
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, output.write_end(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions_, error.write_end(), STDERR_FILENO);
    }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

using ChunkSink = std::function<void(std::string_view chunk)>;

// Reads both pipes until the child closes them, handing each chunk to the sink of its stream; reading
// them together keeps a child that fills one pipe from blocking while we wait on the other.
void drain(Pipe& output, Pipe& error, const std::array<ChunkSink, 2>& sinks)
{
    std::array<pollfd, 2> fds{{{output.read_end(), POLLIN, 0}, {error.read_end(), POLLIN, 0}}};
    std::array<char, 65536> buffer{};
    int open_count = 2;
    while (open_count > 0)
    {
        if (poll(fds.data(), fds.size(), -1) < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i)
        {
            // A hang-up also sets revents, so the test is for any event and read() then reports
            // the end as 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
            {
                continue;
            }
            const ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (count > 0)
            {
                sinks[i](std::string_view(buffer.data(), static_cast<std::size_t>(count)));
            }
            else if (count == 0 || errno != EINTR)
            {
                // poll() ignores negative descriptors, so this retires the stream while the other
                // goes on. Only the local copy changes; the Pipe still closes the descriptor.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

// Cuts one stream into lines at line feeds and carriage returns; empty lines are dropped.
class LineSplitter
{
public:
    // Keeps a reference, so the handler must outlive the splitter.
    explicit LineSplitter(const LineHandler& on_line) : on_line_(on_line) {}

    void feed(std::string_view chunk)
    {
        for (const char c : chunk)
        {
            if (c == '\n' || c == '\r')
            {
                finish_line();
            }
            else
            {
                pending_ += c;
            }
        }
    }

    void finish_line()
    {
        if (!pending_.empty())
        {
            // Decoding waits for the whole line, so a character split between two chunks is joined
            // in `pending_` first. With "a\r\nb\n" the line feed after "\r" finds nothing pending,
            // and the handler gets "a" and "b".
            on_line_(utf8_with_replacements(pending_));
            pending_.clear();
        }
    }

private:
    const LineHandler& on_line_;
    std::string pending_;
};

int wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // Exit code 3 gives 3, and death by signal 9 gives -9.
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

// Length of the valid UTF-8 sequence at `at`, or of its longest valid start when it is invalid
// (negated), following the usual "maximal subpart" replacement practice.
int utf8_sequence(const std::string& bytes, std::size_t at)
{
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
    {
        return 1;
    }
    int length = 0;
    // `low` and `high` bound the second byte only. The narrower ranges rule out overlong forms
    // (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
    {
        return -1;
    }
    for (int i = 1; i < length; ++i)
    {
        const std::size_t index = at + static_cast<std::size_t>(i);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        // The size test comes first so that a sequence cut off by the end of the text is not read
        // past it. For E2 82 41 the third byte fails at i = 2, and -2 marks the first two bytes as
        // one invalid piece.
        if (index >= bytes.size() || byte(index) < min || byte(index) > max)
        {
            return -i;
        }
    }
    return length;
}

// Starts the program with both output streams piped to `sinks`, drains them and waits for its end.
int run_draining(const std::vector<std::string>& arguments, const std::array<ChunkSink, 2>& sinks)
{
    if (arguments.empty())
    {
        throw ProgramStartError("Cannot start a program without a name");
    }
    // The pointers refer to the strings in `arguments`, which must stay unchanged until the spawn;
    // the list has to end with a null pointer.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    Pipe output;
    Pipe error;
    pid_t pid = 0;
    {
        const SpawnActions actions(output, error);
        // Looks the name up on PATH and returns the error number directly, so strerror takes
        // `failure` and not errno.
        const int failure = posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ);
        if (failure != 0)
        {
            throw ProgramStartError("Cannot start " + arguments[0] + ": " + std::strerror(failure));
        }
    }
    // While the parent holds a write end, the pipe never reports end of file and drain would not
    // return.
    output.close_write();
    error.close_write();
    drain(output, error, sinks);
    // Waiting before draining could deadlock, with the child blocked on a full pipe.
    return wait_for(pid);
}

} // namespace

CapturedRun run_captured(const std::vector<std::string>& arguments)
{
    CapturedRun run;
    run.exit_status =
        run_draining(arguments, {[&run](std::string_view chunk) { run.standard_output.append(chunk); },
                                 [&run](std::string_view chunk) { run.standard_error.append(chunk); }});
    return run;
}

std::string describe_end(const std::string& program, int exit_status)
{
    if (exit_status < 0)
    {
        return program + " was killed by signal " + std::to_string(-exit_status) + " (" +
               ::strsignal(-exit_status) + ")";
    }
    return program + " exited with status " + std::to_string(exit_status);
}

int run_streaming(const std::vector<std::string>& arguments, const LineHandler& on_line)
{
    // One splitter per stream keeps half-finished lines of the two from mixing.
    LineSplitter output(on_line);
    LineSplitter error(on_line);
    const int exit_status =
        run_draining(arguments, {[&output](std::string_view chunk) { output.feed(chunk); },
                                 [&error](std::string_view chunk) { error.feed(chunk); }});
    // Delivers a last line that had no line break.
    output.finish_line();
    error.finish_line();
    return exit_status;
}

std::string utf8_with_replacements(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size())
    {
        const int length = utf8_sequence(bytes, at);
        if (length > 0)
        {
            text.append(bytes, at, static_cast<std::size_t>(length));
        }
        else
        {
            text.append("\xEF\xBF\xBD");
        }
        // Moves on by at least one byte, so the loop ends. An invalid piece of two bytes yields
        // one replacement, and decoding resumes right behind it.
        at += static_cast<std::size_t>(length > 0 ? length : -length);
    }
    return text;
}

} // namespace ferrow::child_process
