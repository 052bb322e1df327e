// The terminal backend's I/O side: modes, signals, waits, input and output.
//
// Everything the signal handlers need is prepared before they are
// installed and kept in plain static storage: a handler only writes bytes
// prepared in advance, sets the terminal's modes and sets a flag. Everything
// else (resize, repaint after a resume) happens in the program's own thread,
// as its wait ends.
#include "pc/terminal/backend.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/terminal/keys.h"
#include "pc/terminal/render.h"
#include "printable/printable.h"
#include "signals/ending.h"
#include "signals/held.h"

namespace pc::term {

namespace {

// Long enough to read a file name and a folder, short enough not to stand
// in the way; any key takes it away sooner.
constexpr std::uint64_t notice_ms = 3000;

constexpr const char* mouse_on_bytes = "\x1b[?1003h\x1b[?1006h";
constexpr const char* mouse_off_bytes = "\x1b[?1006l\x1b[?1003l";

// ---- what the signal handlers may touch ------------------------------------

struct Prepared {
    char bytes[512];
    std::size_t len;
};

// Given back: a CAN first, in case a signal cut a sequence short mid-write.
Prepared leave_bytes{};
// Taken again after a resume.
Prepared enter_bytes{};

struct termios saved_modes;
struct termios raw_modes;
volatile sig_atomic_t active = 0;   // started and not yet stopped
volatile sig_atomic_t entered = 0;  // the terminal is in our modes right now
volatile sig_atomic_t mouse_on = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
// Suspend, resume and resize are held from start to stop and let through
// only inside the backend's one wait (ppoll with the mask the process had),
// so their handlers' bytes never land inside a frame's and taking them costs
// no system call of its own; a signal that comes while the wait is on ends
// it. This is the mask that lets them through: the one the process had.
sigset_t wait_mask;

void prepare(Prepared& p, std::string_view s)
{
    p.len = std::min(s.size(), sizeof p.bytes);
    std::memcpy(p.bytes, s.data(), p.len);
}

enum class Written { all, dropped, gone };

// write(2) until all of it is out. Where the terminal has no room just now,
// room_wait() says how long to wait for it, in ms: nothing above 0, and the
// rest is dropped. Async-signal-safe where room_wait is.
template <class RoomWait>
Written write_out(int fd, const char* data, std::size_t len, const RoomWait& room_wait)
{
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n > 0) {
            data += n;
            len -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n >= 0 || errno != EAGAIN)
            return Written::gone;
        const int wait_ms = room_wait();
        if (wait_ms <= 0)
            return Written::dropped;
        struct pollfd p {
            fd, POLLOUT, 0
        };
        ::poll(&p, 1, wait_ms);
    }
    return Written::all;
}

// All of it, however long the terminal takes to read.
void write_all(int fd, const char* data, std::size_t len)
{
    write_out(fd, data, len, [] { return 100; });
}

// How long a dying process goes on offering the terminal its last bytes.
constexpr int leave_budget_ms = 100;

std::int64_t monotonic_ms()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The terminal opened a second time for the frames: the same device, with a
// description of our own that never blocks, so that a terminal that stops
// reading holds a frame no longer than a suspend may wait; the description
// standard output shares with the shell stays blocking. -1: the frames go to
// standard output itself.
int frame_fd = -1;

int open_frame_fd()
{
    const char* name = ::ttyname(STDOUT_FILENO);
    if (name == nullptr)
        return -1;
    const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat ours {
    }, theirs{};
    if (fd >= 0 && (::fstat(fd, &ours) != 0 || ::fstat(STDOUT_FILENO, &theirs) != 0 ||
                    ours.st_rdev != theirs.st_rdev)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool suspend_waiting()
{
    sigset_t pending;
    sigemptyset(&pending);
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGTSTP);
}

// A frame's bytes, one write while the terminal reads. While it does not,
// the frame waits for it as long as it takes, unless Ctrl-Z is waiting (it
// is held while frames are written): then no longer than the restore waits,
// and the rest of the frame is dropped. The resume draws the whole screen
// again, and the leave bytes' CAN ends a sequence cut short.
Written write_frame(const char* data, std::size_t len)
{
    std::int64_t deadline = -1;
    return write_out(frame_fd >= 0 ? frame_fd : STDOUT_FILENO, data, len, [&deadline] {
        if (!suspend_waiting())
            return 100;
        const std::int64_t now = monotonic_ms();
        if (deadline < 0)
            deadline = now + leave_budget_ms;
        return static_cast<int>(std::max<std::int64_t>(deadline - now, 0));
    });
}

// Async-signal-safe: as much as the terminal takes before the deadline. A
// terminal that does not read (a stopped ssh, a hung emulator, a full pty)
// must never keep a process that is on its way out alive, so the write
// cannot block; the descriptor's O_NONBLOCK is put back as it was, since
// the shell shares it and would meet it on its next read.
void write_within(int fd, const char* data, std::size_t len, std::int64_t deadline_ms)
{
    const int flags = ::fcntl(fd, F_GETFL);
    const bool set_here = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (set_here)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    write_out(fd, data, len, [deadline_ms] {
        return static_cast<int>(std::max<std::int64_t>(deadline_ms - monotonic_ms(), 0));
    });
    if (set_here)
        ::fcntl(fd, F_SETFL, flags);
}

// Async-signal-safe: the terminal back as it was found, within a bounded
// time whether or not the terminal reads.
void leave_terminal()
{
    if (!entered)
        return;
    const int saved_errno = errno;
    const std::int64_t deadline = monotonic_ms() + leave_budget_ms;
    // Ctrl-Z stops every process of the job at once, and the shell may take
    // the terminal back before this runs (when we are not the job's first
    // process). The bytes must still go out, and without being stopped for
    // writing from the background.
    {
        const signals::Held held(signals::one_signal(SIGTTOU));
        // A terminal that does not read holds the last frames queued, and the
        // leave bytes would only queue behind them, or find no room at all: when
        // it reads again it would stay on our screen without a cursor. What it
        // has not read of a picture is worth nothing now, so it goes first. Not
        // when the shell has the terminal again: what is queued is the shell's.
        const bool ours = ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
        if (ours)
            ::tcflush(STDOUT_FILENO, TCOFLUSH);
        if (mouse_on)
            write_within(STDOUT_FILENO, mouse_off_bytes, std::strlen(mouse_off_bytes), deadline);
        write_within(STDOUT_FILENO, leave_bytes.bytes, leave_bytes.len, deadline);
        // A shell that has the terminal again has set its own modes: leave them.
        if (ours) {
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
            // Mouse reports still on their way must not end up at the shell.
            ::tcflush(STDIN_FILENO, TCIFLUSH);
        }
    }
    entered = 0;
    errno = saved_errno;
}

// Async-signal-safe: our modes again.
void enter_terminal()
{
    const int saved_errno = errno;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes);
    write_all(STDOUT_FILENO, enter_bytes.bytes, enter_bytes.len);
    if (mouse_on)
        write_all(STDOUT_FILENO, mouse_on_bytes, std::strlen(mouse_on_bytes));
    entered = 1;
    errno = saved_errno;
}

// ---- signal handlers -------------------------------------------------------

// Termination and crashes: give the terminal back, then die of the same
// signal (the handler was installed with SA_RESETHAND), so the exit status
// tells what happened.
void on_fatal(int sig)
{
    leave_terminal();
    ::raise(sig);
}

void on_continue(int)
{
    if (!active)
        return;
    // Continued in the background (bg): the terminal is the shell's now, and
    // drawing or reading there would only meet it. Stop again at once, as a
    // job that needs its terminal does; fg continues us in the foreground
    // and this handler takes the terminal then.
    if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) {
        ::raise(SIGTTIN);
        return;
    }
    enter_terminal();
    resumed = 1;
}

void on_stop(int)
{
    leave_terminal();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction ours {};
    ::sigaction(SIGTSTP, &dfl, &ours);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::raise(SIGTSTP);
    // Stops here, once the signal is let through; SIGCONT goes on.
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
    // A process group that no shell looks after (an orphaned one) is never
    // stopped: the stop is discarded and we simply go on, so the terminal
    // must be taken again here. After a real stop, the SIGCONT that ended it
    // waits, blocked, and its handler takes the terminal.
    sigset_t pending;
    sigemptyset(&pending);
    if (::sigpending(&pending) == 0 && !sigismember(&pending, SIGCONT))
        on_continue(SIGCONT);
}

void on_resize(int) { resized = 1; }

// Every signal whose default ends the process (signals::ending) gives the
// terminal back first.
struct sigaction old_actions[NSIG];
bool installed[NSIG];

void install(int sig, void (*handler)(int), int extra_flags, bool even_if_ignored = false)
{
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0)
        return;
    // What the parent set to be ignored (nohup, a background job, a
    // supervisor) stays ignored.
    if (old.sa_handler == SIG_IGN && !even_if_ignored && !signals::is_fault(sig))
        return;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | extra_flags;
    sa.sa_handler = handler;
    // A suspend or resume never runs in the middle of another handler.
    sigaddset(&sa.sa_mask, SIGTSTP);
    sigaddset(&sa.sa_mask, SIGCONT);
    sigaddset(&sa.sa_mask, SIGWINCH);
    if (::sigaction(sig, &sa, &old_actions[sig]) == 0)
        installed[sig] = true;
}

void install_handlers()
{
    signals::for_each_ending([](int sig) { install(sig, on_fatal, SA_RESETHAND); });
    install(SIGTSTP, on_stop, 0);
    // Ignoring these only ever meant "do not end or stop me": they are ours.
    install(SIGCONT, on_continue, 0, true);
    install(SIGWINCH, on_resize, 0, true);
}

void remove_handlers()
{
    for (int sig = 1; sig < NSIG; ++sig)
        if (installed[sig]) {
            ::sigaction(sig, &old_actions[sig], nullptr);
            installed[sig] = false;
        }
}

// The terminal went away (hang-up, or its device fails): nothing can be
// shown or read any more, so end as a hang-up would.
[[noreturn]] void hang_up()
{
    leave_terminal();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGHUP, &dfl, nullptr);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGHUP);
    ::sigprocmask(SIG_UNBLOCK, &s, nullptr);
    ::raise(SIGHUP);
    std::_Exit(129);
}

// ---- text on the terminal's own rows ----------------------------------------

// A UTF-8 locale's character tables, whatever the process's locale is (the
// programs never set one): text for the terminal is UTF-8 or ASCII.
locale_t utf8_locale()
{
    static const locale_t loc = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (const locale_t l = ::newlocale(LC_CTYPE_MASK, name, nullptr))
                return l;
        return locale_t{};
    }();
    return loc;
}

// The columns one UTF-8 character takes, as wcwidth has it: CJK characters
// two, combining marks none. What it cannot tell takes one.
int columns_of(std::string_view ch)
{
    const auto lead = static_cast<unsigned char>(ch[0]);
    if (lead < 0x80)
        return 1;
    const locale_t loc = utf8_locale();
    if (loc == locale_t{})
        return 1;
    const locale_t was = ::uselocale(loc);
    wchar_t wc = 0;
    std::mbstate_t state{};
    const std::size_t n = std::mbrtowc(&wc, ch.data(), ch.size(), &state);
    const int w = n == ch.size() ? ::wcwidth(wc) : -1;
    ::uselocale(was);
    return w < 0 ? 1 : w;
}

// ---- the backend -----------------------------------------------------------

// Asked of every frame: the cells eight bytes at a time, all their bits
// together, and then only the attributes' blink bits looked at.
bool any_blink_bit(const Frame& frame)
{
    constexpr Cell blinking{0, 0x80};
    constexpr auto mask =
        std::bit_cast<std::uint64_t>(std::array<Cell, 4>{blinking, blinking, blinking, blinking});
    static_assert(sizeof frame % sizeof mask == 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(frame.data());
    std::uint64_t bits = 0;
    for (std::size_t at = 0; at < sizeof frame; at += sizeof bits) {
        std::uint64_t w;
        std::memcpy(&w, bytes + at, sizeof w);
        bits |= w;
    }
    return (bits & mask) != 0;
}

using Clock = std::chrono::steady_clock;

class TerminalBackend final : public Backend {
public:
    TerminalBackend(ColorMode mode, bool utf8, bool mouse, const TermInfo& info)
        : renderer_(mode, utf8, TermCaps{info.bce, info.scroll_region}),
          decoder_(utf8),
          mouse_(mouse),
          t0_(Clock::now())
    {
        for (const auto& [seq, key] : info.keys)
            decoder_.add_sequence(seq, key);
        update_geometry();
    }

    void present(const Frame& frame) override
    {
        frame_ = frame;
        // The cells' own colours are the machine's only during the call; a
        // redraw for a blink or a resize comes later.
        const pc::CellColourFrame* own = pc::visible_cell_colours();
        if (own != nullptr)
            own_ = *own;
        has_own_ = own != nullptr;
        have_frame_ = true;
        renderer_.set_display(pc::blink_enabled(), pc::palette());
        blinks_ = pc::blink_enabled() && any_blink_bit(frame);
        just_slept_ = false;
        take_signals();
        draw();
    }

    void poll() override
    {
        // Right after a sleep (the display's key check after each frame's),
        // what the sleep's wait saw is the answer: no second look.
        if (!just_slept_)
            wait_until(0);
        just_slept_ = false;
        take_signals();
        redraw_if_blink_turned();
    }

    void sleep(unsigned ms) override
    {
        std::uint64_t left = std::uint64_t{ms} * 1000000u;
        // While nothing is due to happen by itself, the sleep is waits told
        // the kernel as lengths: one that runs out has seen the time pass
        // without a look at the clock, which, the first after a sleep, costs
        // more than anything else a scrolled frame does.
        const bool looks = left > 0;
        while (left > 0 && !events_due()) {
            left = wait_for(left);
            take_signals();
            redraw_if_blink_turned();
        }
        if (left > 0)
            sleep_until(clock_ns() + left);
        just_slept_ = looks;
    }

    void wait_key() override
    {
        just_slept_ = false;
        pushed_ = false;
        while (!pushed_) {
            wait_until(next_event_ns());
            take_signals();
            redraw_if_blink_turned();
        }
    }

    std::uint64_t clock_ms() override { return clock_ns() / 1000000u; }

    bool mouse_supported() override { return mouse_; }

    int shown_rows() override
    {
        return layout_.notice == SizeNotice::alone ? screen_rows
                                                   : std::min(layout_.shown_rows, screen_rows);
    }

    void mouse_enable(bool on) override
    {
        if (!mouse_ || (mouse_on != 0) == on)
            return;
        mouse_on = on ? 1 : 0;
        if (entered)
            emit(on ? mouse_on_bytes : mouse_off_bytes);
    }

private:
    std::uint64_t clock_ns() const
    {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0_).count());
    }

    bool blink_on(std::uint64_t ns) const { return (ns / 1000000u / blink_phase_ms) % 2 == 0; }

    // Is anything to happen without input: a blink phase to turn, a notice
    // to expire, a pending Esc to be taken? Asked without the clock.
    bool events_due() const
    {
        return (have_frame_ && blinks_ && layout_.notice != SizeNotice::alone) ||
               !file_notice_.empty() || decoder_.deadline().has_value();
    }

    // The next moment something must happen without input: a blink phase
    // turns, or a pending Esc is due. ~0 when nothing is due.
    std::uint64_t next_event_ns() const
    {
        std::uint64_t next = ~std::uint64_t{0};
        if (have_frame_ && blinks_ && layout_.notice != SizeNotice::alone) {
            const std::uint64_t phase = clock_ns() / 1000000u / blink_phase_ms;
            next = (phase + 1) * blink_phase_ms * 1000000u;
        }
        if (!file_notice_.empty())
            next = std::min(next, file_notice_until_ns_);
        if (const auto due = decoder_.deadline())
            next = std::min(next, *due * 1000000u);
        return next;
    }

    void emit(std::string_view bytes)
    {
        const Written w = write_frame(bytes.data(), bytes.size());
        if (w == Written::gone)
            hang_up();
        // The terminal shows less than the renderer believes: the next frame
        // draws everything.
        if (w == Written::dropped)
            renderer_.invalidate();
    }

    void draw()
    {
        if (!have_frame_)
            return;
        if (!entered)
            return;  // suspended: the resume repaints
        out_.clear();
        if (layout_.notice == SizeNotice::alone) {
            if (notice_drawn_)
                return;
            renderer_.reset(out_);
            append_size_notice(cols_, rows_, out_);
            if (!file_notice_.empty())
                append_notice_line(file_notice_, cols_, rows_ - 1, out_);
            notice_drawn_ = true;
        } else {
            // Without a blinking cell the phase shows nowhere: the clock is
            // left alone.
            if (blinks_)
                shown_phase_ = blink_on(clock_ns());
            renderer_.render(frame_, has_own_ ? &own_ : nullptr, shown_phase_, out_);
            if (!notice_drawn_) {
                // Saved and restored around the notice, cursor and pen are
                // where the renderer believes them.
                const std::string& line = file_notice_.empty() ? size_line_ : file_notice_;
                if (!line.empty()) {
                    out_ +=
                        "\x1b"
                        "7";
                    append_notice_line(line, cols_, rows_ - 1, out_);
                    out_ +=
                        "\x1b"
                        "8";
                }
                notice_drawn_ = true;
            }
        }
        if (!out_.empty())
            emit(out_);
    }

    void expire_file_notice()
    {
        if (!file_notice_.empty() && clock_ns() >= file_notice_until_ns_)
            clear_file_notice();
    }

    void clear_file_notice()
    {
        if (file_notice_.empty())
            return;
        file_notice_.clear();
        apply_geometry();
        draw();
    }

    void redraw_if_blink_turned()
    {
        expire_file_notice();
        if (have_frame_ && blinks_ && layout_.notice != SizeNotice::alone &&
            blink_on(clock_ns()) != shown_phase_)
            draw();
    }

    void update_geometry()
    {
        struct winsize ws {};
        int cols = screen_cols;
        int rows = screen_rows;
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            cols = ws.ws_col;
            rows = ws.ws_row;
        }
        cols_ = cols;
        rows_ = rows;
        layout_ = layout_for(cols, rows);
        size_line_ =
            layout_.notice == SizeNotice::line ? size_notice_line(cols, rows) : std::string();
        apply_geometry();
    }

    // The renderer draws the part of the screen the layout shows, less the
    // terminal's last row while a notice of a missing file stands there.
    void apply_geometry()
    {
        int shown_rows = layout_.shown_rows;
        if (!file_notice_.empty())
            shown_rows = std::min(shown_rows, rows_ - 1 - layout_.origin_row);
        renderer_.set_geometry(cols_, rows_, layout_.origin_col, layout_.origin_row,
                               layout_.shown_cols, shown_rows);
        notice_drawn_ = false;
    }

    void take_signals()
    {
        bool repaint = false;
        if (resized) {
            resized = 0;
            repaint = true;
        }
        if (resumed) {
            resumed = 0;
            decoder_.reset();
            repaint = true;
        }
        if (!repaint)
            return;
        // The size may have changed while we were stopped; and either way
        // the terminal no longer shows what the renderer thinks it does.
        update_geometry();
        draw();
    }

    void sleep_until(std::uint64_t until)
    {
        for (;;) {
            const std::uint64_t now = clock_ns();
            if (now >= until)
                break;
            wait_until(std::min(until, next_event_ns()));
            take_signals();
            redraw_if_blink_turned();
        }
    }

    // Wait until the deadline (0: just look) for input or a signal, and
    // take what came. The held signals get through in the waits, and only
    // there.
    void wait_until(std::uint64_t deadline_ns)
    {
        struct pollfd fds[1] = {{STDIN_FILENO, POLLIN, 0}};
        struct timespec ts {};
        struct timespec* timeout = nullptr;
        if (deadline_ns != ~std::uint64_t{0}) {
            const std::uint64_t now = clock_ns();
            const std::uint64_t left = deadline_ns > now ? deadline_ns - now : 0;
            ts.tv_sec = static_cast<time_t>(left / 1000000000u);
            ts.tv_nsec = static_cast<long>(left % 1000000000u);
            timeout = &ts;
        }
        const int n = ::ppoll(fds, 1, timeout, &wait_mask);
        take_wait(n, fds[0].revents);
    }

    // Wait up to ns for input or a signal, as wait_until does; what is left
    // of it.
    std::uint64_t wait_for(std::uint64_t ns)
    {
        struct pollfd fds[1] = {{STDIN_FILENO, POLLIN, 0}};
        struct timespec ts {};
        ts.tv_sec = static_cast<time_t>(ns / 1000000000u);
        ts.tv_nsec = static_cast<long>(ns % 1000000000u);
#ifdef __linux__
        // The system call itself leaves in ts what is left of the wait (the
        // C library's ppoll hides that); its mask is the kernel's size.
        const int n = static_cast<int>(::syscall(SYS_ppoll, fds, 1, &ts, &wait_mask, _NSIG / 8));
        // A wait that failed for anything but a signal ends the sleep
        // rather than go round again.
        const std::uint64_t left =
            n == 0 || (n < 0 && errno != EINTR)
                ? 0
                : static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
                      static_cast<std::uint64_t>(ts.tv_nsec);
#else
        const std::uint64_t start = clock_ns();
        const int n = ::ppoll(fds, 1, &ts, &wait_mask);
        const std::uint64_t spent = clock_ns() - start;
        const std::uint64_t left =
            n == 0 || (n < 0 && errno != EINTR) || spent >= ns ? 0 : ns - spent;
#endif
        take_wait(n, fds[0].revents);
        return std::min(left, ns);
    }

    void take_wait(int n, short revents)
    {
        if (n > 0 && (revents & (POLLIN | POLLHUP | POLLERR)))
            read_input((revents & (POLLHUP | POLLERR)) != 0);
        // Only a decoder waiting on a timeout needs the time.
        if (decoder_.deadline()) {
            std::vector<Input>& events = events_;
            events.clear();
            decoder_.expire(clock_ms(), events);
            deliver(events);
        }
    }

    void read_input(bool hung_up)
    {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        // Nothing there after all: the bytes went to someone else. Only a
        // terminal that is gone reads as empty and reports the hang-up too.
        if (n == 0 && !hung_up)
            return;
        if (n <= 0)
            hang_up();
        events_.clear();
        decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), clock_ms(), events_);
        deliver(events_);
    }

    void deliver(const std::vector<Input>& events)
    {
        for (const Input& in : events) {
            if (in.kind == Input::Kind::key) {
                // With nothing of the screen to be seen, only a way out is
                // passed on: nothing else may happen unseen.
                if (layout_.notice == SizeNotice::alone && in.key != keys::Esc)
                    continue;
                clear_file_notice();
                push_key(in.key);
                pushed_ = true;
            } else if (mouse_on && layout_.notice != SizeNotice::alone) {
                const MouseState m = mouse_units(in.mouse, layout_.origin_col, layout_.origin_row);
                mouse_report(m.x, m.y, m.buttons);
            }
        }
    }

    Renderer renderer_;
    KeyDecoder decoder_;
    bool mouse_;
    Clock::time_point t0_;
    Frame frame_{};
    pc::CellColourFrame own_{};
    bool has_own_ = false;
    bool have_frame_ = false;
    bool blinks_ = false;
    bool shown_phase_ = true;
    bool pushed_ = false;
    int cols_ = screen_cols, rows_ = screen_rows;
    Layout layout_{};
    std::string size_line_;
    // Drawn since the last geometry change: the size notice (or the one
    // line on the last row).
    bool notice_drawn_ = false;
    std::string file_notice_;
    std::uint64_t file_notice_until_ns_ = 0;

public:
    void show_notice(std::string_view text)
    {
        if (text.empty()) {
            clear_file_notice();
            return;
        }
        const bool was_shown = !file_notice_.empty();
        file_notice_ = text;
        file_notice_until_ns_ = clock_ns() + notice_ms * 1000000u;
        if (was_shown)
            notice_drawn_ = false;
        else
            apply_geometry();
    }

private:
    std::string out_;
    std::vector<Input> events_;
    // The last call was a sleep whose wait looked at the terminal.
    bool just_slept_ = false;
};

TerminalBackend* instance = nullptr;
bool atexit_done = false;

// What enter_bytes and leave_bytes are made of, for a title to be added.
std::string enter_base, leave_base;
bool takes_titles = false;
bool title_set = false;

Backend* fail(const char* program_name, const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", program_name, why.c_str());
    return nullptr;
}

}  // namespace

Layout layout_for(int term_cols, int term_rows)
{
    Layout l{};
    if (term_cols < notice_alone_cols || term_rows < notice_alone_rows) {
        l.notice = SizeNotice::alone;
        return l;
    }
    // One row short is the commonest terminal of all: it loses the last row
    // and says nothing. Anything less keeps its last row for the notice.
    const bool short_of_room = term_cols < screen_cols || term_rows < screen_rows - 1;
    l.notice = short_of_room ? SizeNotice::line : SizeNotice::none;
    const int rows = short_of_room ? term_rows - 1 : term_rows;
    l.shown_cols = std::min(term_cols, screen_cols);
    l.shown_rows = std::min(rows, screen_rows);
    l.origin_col = (term_cols - l.shown_cols) / 2;
    l.origin_row = (rows - l.shown_rows) / 2;
    return l;
}

std::string size_notice_line(int term_cols, int term_rows)
{
    return "Needs an " + std::to_string(screen_cols) + "x" + std::to_string(screen_rows) +
           " terminal (now " + std::to_string(term_cols) + "x" + std::to_string(term_rows) +
           "); Esc leaves";
}

void append_notice_line(std::string_view text, int term_cols, int row, std::string& out)
{
    if (term_cols <= 0 || row < 0)
        return;
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += "H\x1b[0;7m";
    // Cut at a character, never inside one, and before the first that would
    // not fit: a wide one in the last column would wrap, and on the last row
    // scroll the whole screen up.
    std::size_t end = 0;
    int width = 0;
    while (end < text.size()) {
        std::size_t next = end + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        const int w = columns_of(text.substr(end, next - end));
        if (width + w > term_cols)
            break;
        width += w;
        end = next;
    }
    out.append(text.substr(0, end));
    out += "\x1b[m";
    if (width < term_cols)
        out += "\x1b[K";
}

void append_size_notice(int term_cols, int term_rows, std::string& out)
{
    const int cols = std::max(term_cols, 1);
    const int rows = std::max(term_rows, 1);
    const std::string text =
        "Needs " + std::to_string(screen_cols) + "x" + std::to_string(screen_rows) + "; Esc leaves";
    // Word by word into lines no wider than the terminal; a word longer
    // than a line is cut.
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        while (!word.empty()) {
            const std::size_t room =
                line.empty() ? static_cast<std::size_t>(cols) : cols - line.size() - 1;
            if (line.size() + (line.empty() ? 0 : 1) + word.size() <=
                static_cast<std::size_t>(cols)) {
                if (!line.empty())
                    line += ' ';
                line += word;
                word.clear();
            } else if (line.empty()) {
                lines.push_back(word.substr(0, room));
                word.erase(0, room);
            } else {
                lines.push_back(line);
                line.clear();
            }
        }
    }
    if (!line.empty())
        lines.push_back(line);
    if (static_cast<int>(lines.size()) > rows)
        lines.resize(static_cast<std::size_t>(rows));

    out += "\x1b[m\x1b[H\x1b[2J";
    const int top = (rows - static_cast<int>(lines.size())) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int left = (cols - static_cast<int>(lines[i].size())) / 2;
        out += "\x1b[" + std::to_string(top + static_cast<int>(i) + 1) + ";" +
               std::to_string(left + 1) + "H";
        out += lines[i];
    }
}

Backend* start(const char* program_name, const Choices& choices)
{
    if (instance != nullptr)
        return instance;
    if (program_name == nullptr)
        program_name = "pakshow";
    if (!::isatty(STDIN_FILENO))
        return fail(program_name, "standard input is not a terminal");
    if (!::isatty(STDOUT_FILENO))
        return fail(program_name, "standard output is not a terminal");
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0')
        return fail(program_name, "TERM is not set");
    const TermInfo info = terminal_info(term);
    if (!info.known)
        return fail(program_name, "terminal type '" + printable::outside(term) +
                                      "' is not known here; try TERM=xterm-256color " +
                                      program_name + ", or install the package ncurses-term");
    if (!info.can_position)
        return fail(program_name,
                    "terminal type " + printable::quoted(term) + " cannot move the cursor");
    if (::tcgetattr(STDIN_FILENO, &saved_modes) != 0)
        return fail(program_name,
                    std::string("cannot read the terminal's modes: ") + std::strerror(errno));

    raw_modes = saved_modes;
    // Raw keys without echo; ISIG stays, so Ctrl-C, Ctrl-Z and Ctrl-\ keep
    // their meaning and go through the handlers. Output processing stays too.
    raw_modes.c_iflag &=
        ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    raw_modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw_modes.c_cflag |= CS8;
    // A read never waits: input is waited for in ppoll, where signals and
    // the blink timer get through. A read that blocked after the bytes
    // ppoll saw went elsewhere (to the shell, while we were stopped) would
    // hold the program until the next key, and then swallow that key.
    raw_modes.c_cc[VMIN] = 0;
    raw_modes.c_cc[VTIME] = 0;

    const Modes modes =
        decide(facts_from_environment(info.colors, info.rgb), choices, NoColor::ignored);
    if (!modes.warning.empty())
        std::fprintf(stderr, "%s: %s\n", program_name, modes.warning.c_str());
    const ColorMode mode = modes.color;
    const bool utf8 = modes.glyphs == GlyphMode::utf8;
    const bool mouse = info.has_mouse || looks_mouse_capable(term);

    enter_base = info.enter_ca + info.hide_cursor;
    prepare(enter_bytes, enter_base);
    takes_titles = info.titles;
    title_set = false;

    instance = new TerminalBackend(mode, utf8, mouse, info);
    // Default pen and scroll region (the renderer sets one to scroll), then
    // the cursor and the main screen.
    std::string leave = "\x18\x1b[m\x1b[r";
    leave += info.show_cursor.empty() ? "\x1b[?25h" : info.show_cursor;
    // Without a screen of our own to leave (the Linux console), at least
    // the picture does not stay behind.
    leave += info.exit_ca.empty() ? std::string("\x1b[H\x1b[2J") : info.exit_ca;
    leave_base = leave;
    prepare(leave_bytes, leave);

    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    sigaddset(&held, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &held, &wait_mask);
    frame_fd = open_frame_fd();
    active = 1;
    install_handlers();
    enter_terminal();
    if (!atexit_done) {
        std::atexit(stop);
        atexit_done = true;
    }
    return instance;
}

void show_notice(std::string_view text)
{
    if (instance != nullptr)
        instance->show_notice(text);
}

void set_title(std::string_view text)
{
    if (instance == nullptr || !takes_titles)
        return;
    // Pushed once; popped first thing on the way out, after the CAN.
    const std::string push = title_set ? "" : "\x1b[22;0t";
    // Short enough that the bytes prepared for a resume hold it whole; cut
    // at a character.
    std::size_t len = std::min<std::size_t>(text.size(), 200);
    while (len > 0 && len < text.size() && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80)
        --len;
    const std::string set = "\x1b]2;" + std::string(text.substr(0, len)) + "\x07";
    const std::string enter = enter_base + "\x1b[22;0t" + set;
    const std::string leave = leave_base.substr(0, 1) + "\x1b[23;0t" + leave_base.substr(1);
    // A handler that gives the terminal back never meets them half made.
    {
        const signals::Held held(signals::all_signals());
        prepare(enter_bytes, enter);
        prepare(leave_bytes, leave);
    }
    title_set = true;
    if (entered)
        write_all(STDOUT_FILENO, (push + set).data(), push.size() + set.size());
}

void stop()
{
    if (instance == nullptr)
        return;
    if (entered) {
        if (mouse_on)
            write_all(STDOUT_FILENO, mouse_off_bytes, std::strlen(mouse_off_bytes));
        write_all(STDOUT_FILENO, leave_bytes.bytes, leave_bytes.len);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes);
        entered = 0;
    }
    mouse_on = 0;
    active = 0;
    remove_handlers();
    // What came meanwhile now meets the actions the process had before.
    ::sigprocmask(SIG_SETMASK, &wait_mask, nullptr);
    if (pc::backend() == instance)
        pc::install(nullptr);
    delete instance;
    instance = nullptr;
    if (frame_fd >= 0)
        ::close(frame_fd);
    frame_fd = -1;
    resized = 0;
    resumed = 0;
}

}  // namespace pc::term
