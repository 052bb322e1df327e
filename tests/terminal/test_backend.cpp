// The terminal backend in a real pseudo-terminal: a child process takes the
// pty as its terminal, the test types into it and reads what it draws
// through libvterm, the way a person would see it.
#include "pc/terminal/backend.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/keyboard.h"
#include "pc/terminal/keys.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t now_us()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

// A terminal as a person sees it, fed with everything the program wrote.
class Screen {
public:
    Screen(int cols, int rows) : vt_(vterm_new(rows, cols)), cols_(cols), rows_(rows)
    {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Screen() { vterm_free(vt_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    void resize(int cols, int rows)
    {
        cols_ = cols;
        rows_ = rows;
        vterm_set_size(vt_, rows, cols);
    }
    // Row y as text (ASCII only; anything else shows as '?').
    std::string row(int y) const
    {
        std::string s;
        for (int x = 0; x < cols_; ++x) {
            VTermScreenCell c;
            vterm_screen_get_cell(screen_, VTermPos{y, x}, &c);
            const std::uint32_t ch = c.chars[0];
            s += ch == 0 ? ' ' : ch < 0x80 ? static_cast<char>(ch) : '?';
        }
        return s;
    }
    VTermScreenCell cell(int x, int y) const
    {
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{y, x}, &c);
        return c;
    }
    std::string all() const
    {
        std::string s;
        for (int y = 0; y < rows_; ++y)
            s += row(y) + "\n";
        return s;
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
    int cols_, rows_;
};

// A child process with a new pseudo-terminal as its controlling terminal,
// standard input and output. It runs body and sends back what body returns;
// the test drives the terminal's other end meanwhile.
class PtyChild {
public:
    PtyChild(int cols, int rows, std::function<std::string()> body,
             const char* term = "xterm-256color")
        : screen(cols, rows)
    {
        int report[2];
        if (::pipe(report) != 0)
            std::abort();
        struct winsize ws {};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            ::close(report[0]);
            ::setenv("TERM", term, 1);
            ::unsetenv("COLORTERM");
            ::setenv("LANG", "C.UTF-8", 1);
            ::unsetenv("LC_ALL");
            ::unsetenv("LC_CTYPE");
            std::string result = body();
            pc::term::stop();
            [[maybe_unused]] ssize_t n = ::write(report[1], result.data(), result.size());
            ::_exit(0);
        }
        ::close(report[1]);
        report_ = report[0];
    }
    ~PtyChild()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
        ::close(report_);
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    // Everything the program wrote so far, after reading for up to ms.
    void pump(int ms)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())
                    .count());
            struct pollfd p {
                master_, POLLIN, 0
            };
            if (::poll(&p, 1, std::max(left, 0)) <= 0)
                return;
            char buf[8192];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                return;
            output.append(buf, static_cast<std::size_t>(n));
            screen.feed(std::string_view(buf, static_cast<std::size_t>(n)));
        }
    }
    // Read until pred holds or timeout_ms passes; whether it held.
    bool pump_until(const std::function<bool()>& pred, int timeout_ms = 3000)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!pred()) {
            if (Clock::now() >= until)
                return false;
            pump(10);
        }
        return true;
    }
    void type(std::string_view bytes)
    {
        [[maybe_unused]] ssize_t n = ::write(master_, bytes.data(), bytes.size());
    }
    void resize(int cols, int rows)
    {
        struct winsize ws {};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(master_, TIOCSWINSZ, &ws);
        screen.resize(cols, rows);
    }
    // Waits for the child's end, reading its terminal meanwhile; what body returned.
    std::string finish()
    {
        int status = 0;
        const auto until = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < until) {
            pump(10);
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            // Once the child has closed the terminal, pump returns at once.
            ::usleep(1000);
        }
        pump(20);
        EXPECT_EQ(pid_, -1) << "the child did not end";
        if (pid_ > 0) {
            // Its report is cut short, not waited for.
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        std::string result;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(report_, buf, sizeof buf)) > 0)
            result.append(buf, static_cast<std::size_t>(n));
        return result;
    }

    std::string output;
    Screen screen;

private:
    pid_t pid_ = -1;
    int master_ = -1;
    int report_ = -1;
};

std::string two_digits(int n)
{
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// In the child: take the terminal as the program does.
void take_terminal()
{
    pc::Backend* b = pc::term::start("test");
    if (b == nullptr)
        ::_exit(3);
    pc::install(b);
}

TEST(TerminalBackend, WaitsKeepTime)
{
    PtyChild child(80, 25, [] {
        take_terminal();
        std::vector<std::int64_t> took;
        for (int i = 0; i < 40; ++i) {
            pc::video(static_cast<std::uint16_t>(2 * i)) = static_cast<pc::byte>('A' + i % 26);
            const std::int64_t t = now_us();
            pc::wait_ms(25);
            took.push_back(now_us() - t);
        }
        std::ostringstream out;
        for (std::int64_t us : took)
            out << us << ' ';
        return out.str();
    });
    std::istringstream in(child.finish());
    std::vector<std::int64_t> took;
    for (std::int64_t us; in >> us;)
        took.push_back(us);
    ASSERT_EQ(took.size(), 40u);
    std::sort(took.begin(), took.end());
    EXPECT_GE(took.front(), 25000) << "a wait ended early";
    EXPECT_LT(took[took.size() / 2], 26500) << "the median wait is late";
}

// A sleep that a key and a resize break into still lasts its length, and
// the key check right after it answers from what its wait saw; a key typed
// while the program works after taking one is seen by the next check.
TEST(TerminalBackend, SleepsLastThroughKeysAndResizes)
{
    PtyChild child(80, 25, [] {
        take_terminal();
        pc::show();
        std::ostringstream out;
        pc::read_key();  // the go
        for (int i = 0; i < 4; ++i) {
            const std::int64_t t = now_us();
            pc::wait_ms(200);
            const std::int64_t took = now_us() - t;
            out << took << ' ' << pc::key_waiting() << '\n';
            while (pc::key_waiting())
                pc::read_key();
        }
        pc::read_key();  // the start of the work
        const std::int64_t t = now_us();
        while (now_us() - t < 150000) {
        }
        out << "after work " << pc::key_waiting() << '\n';
        return out.str();
    });
    child.pump(300);
    child.type("g");
    child.pump(100);
    child.type("x");  // halfway through the first sleep
    child.pump(200);
    child.resize(100, 30);  // halfway through the second
    child.pump(600);
    child.type("w");
    child.pump(50);
    child.type("y");  // while the program works
    std::istringstream in(child.finish());
    std::vector<std::int64_t> took;
    std::vector<int> keyed;
    std::string line;
    for (int i = 0; i < 4 && std::getline(in, line); ++i) {
        std::int64_t us = 0;
        int key = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%ld %d", &us, &key), 2) << line;
        took.push_back(us);
        keyed.push_back(key);
    }
    ASSERT_EQ(took.size(), 4u);
    for (std::int64_t us : took)
        EXPECT_GE(us, 200000) << "a sleep ended early";
    // Started again, either would take half as long once more.
    EXPECT_LT(took[0], 270000) << "a key made the sleep start again";
    EXPECT_LT(took[1], 270000) << "a resize made the sleep start again";
    EXPECT_EQ(keyed, (std::vector<int>{1, 0, 0, 0}));
    std::getline(in, line);
    EXPECT_EQ(line, "after work 1");
}

TEST(TerminalBackend, KeysAndMouseThroughTheTerminal)
{
    // A 100x31 terminal: the screen stands centred at column 10, row 3.
    PtyChild child(100, 31, [] {
        take_terminal();
        std::ostringstream out;
        out << std::hex << pc::mouse_reset() << std::dec << '\n';
        pc::show();
        for (;;) {
            const pc::Keystroke k = pc::read_key();
            out << int{k.ch} << ',' << int{k.scan} << ' ' << now_us() << '\n';
            if (k == pc::keys::Enter)
                break;
        }
        const pc::MouseState m = pc::mouse_state();
        out << m.x << ' ' << m.y << ' ' << m.buttons << '\n';
        return out.str();
    });
    ASSERT_TRUE(child.pump_until([&] {
        return child.output.find("\x1b[?1006h") != std::string::npos;
    })) << "mouse reporting never turned on";
    // Pressed at the screen's top left corner, dragged to its bottom right
    // with a key typed in between, then a wheel turn: none of it is a key.
    child.type(
        "\x1b[<0;11;4M"
        "\x1b[A"
        "\x1b[<32;50;20M"
        "a"
        "\x1b[<32;90;28M\x1b[<65;90;28M");
    child.pump(100);
    // A cursor key split as a slow link splits it is still one key.
    child.type("\x1b");
    child.pump(35);
    child.type("[B");
    child.pump(150);
    const std::int64_t esc_at = now_us();
    child.type("\x1b");
    child.pump(300);
    child.type("\r");
    std::istringstream in(child.finish());

    std::string reset;
    std::getline(in, reset);
    EXPECT_EQ(reset, "ffff");
    struct Key {
        int ch, scan;
        std::int64_t at;
    };
    std::vector<Key> got;
    std::string line;
    while (std::getline(in, line)) {
        Key k{};
        if (std::sscanf(line.c_str(), "%d,%d %ld", &k.ch, &k.scan, &k.at) != 3)
            break;
        got.push_back(k);
    }
    ASSERT_EQ(got.size(), 5u) << "keys: up, a, down, Esc, Enter; no mouse report among them";
    EXPECT_EQ((std::pair{got[0].ch, got[0].scan}), (std::pair{0, 72}));
    EXPECT_EQ((std::pair{got[1].ch, got[1].scan}), (std::pair{int{'a'}, 30}));
    EXPECT_EQ((std::pair{got[2].ch, got[2].scan}), (std::pair{0, 80}));
    EXPECT_EQ((std::pair{got[3].ch, got[3].scan}), (std::pair{27, 1}));
    const std::int64_t esc_took = got[3].at - esc_at;
    EXPECT_GE(esc_took, 1000 * std::int64_t{pc::term::KeyDecoder::default_esc_timeout_ms} - 5000)
        << "a lone Esc did not wait for the rest of a sequence";
    EXPECT_LT(esc_took, 1000 * std::int64_t{pc::term::KeyDecoder::default_esc_timeout_ms} + 50000)
        << "a lone Esc took too long";
    EXPECT_EQ((std::pair{got[4].ch, got[4].scan}), (std::pair{13, 28}));
    // The last position: the screen's bottom right corner, left still held.
    EXPECT_EQ(line, "632 192 1");

    // Given back: reporting off, the cursor shown, the main screen.
    const std::size_t off = child.output.rfind("\x1b[?1003l");
    ASSERT_NE(off, std::string::npos);
    EXPECT_NE(child.output.find("\x1b[?25h", off), std::string::npos);
    EXPECT_NE(child.output.find("\x1b[?1049l", off), std::string::npos);
}

TEST(TerminalBackend, NoMouseWhereTheTerminalHasNone)
{
    PtyChild child(
        80, 25,
        [] {
            take_terminal();
            const std::uint16_t reset = pc::mouse_reset();
            pc::show();
            pc::read_key();
            const pc::MouseState m = pc::mouse_state();
            return std::to_string(reset) + " " + std::to_string(m.x + m.y + m.buttons);
        },
        "vt100");
    ASSERT_TRUE(child.pump_until([&] { return !child.output.empty(); }));
    // A report typed anyway is no key, and moves no mouse.
    child.type(
        "\x1b[<0;20;10M"
        "x");
    EXPECT_EQ(child.finish(), "0 0");
    EXPECT_EQ(child.output.find("\x1b[?1003h"), std::string::npos) << "mouse reporting turned on";
}

// Every size a person's terminal has, one after another in one run: what of
// the screen shows where, the notice, and which keys reach the program.
TEST(TerminalBackend, EverySizeShowsWhatFitsAndPassesKeys)
{
    PtyChild child(80, 25, [] {
        take_terminal();
        // Each row says which it is at its start and, from column 76, at its end.
        for (int y = 0; y < pc::screen_rows; ++y) {
            const std::string n = two_digits(y);
            for (int i = 0; i < 3; ++i) {
                pc::video(static_cast<std::uint16_t>(2 * (y * 80 + i))) =
                    static_cast<pc::byte>(("R" + n)[i]);
                pc::video(static_cast<std::uint16_t>(2 * (y * 80 + 76 + i))) =
                    static_cast<pc::byte>(("E" + n)[i]);
            }
        }
        std::string keys;
        for (;;) {
            const pc::Keystroke k = pc::read_key();
            if (k == pc::keys::Esc)
                return keys;
            keys += static_cast<char>(k.ch);
        }
    });
    struct Step {
        int cols, rows;
        int origin_col, origin_row, shown_cols, shown_rows;
        bool notice_line;
        char key;
    };
    // clang-format off
    const Step steps[] = {
        {80, 25,   0, 0, 80, 25, false, 'a'},
        {80, 24,   0, 0, 80, 24, false, 'b'},
        {79, 25,   0, 0, 79, 24, true,  'c'},
        {60, 20,   0, 0, 60, 19, true,  'd'},
        {132, 43, 26, 9, 80, 25, false, 'e'},
        {10, 4,    0, 0,  0,  0, false, 'z'},  // the notice alone: the key is not passed on
        {100, 31, 10, 3, 80, 25, false, 'f'},
    };
    // clang-format on
    for (const Step& st : steps) {
        const std::string size = std::to_string(st.cols) + "x" + std::to_string(st.rows);
        if (st.cols != 80 || st.rows != 25)
            child.resize(st.cols, st.rows);
        auto shown_right = [&] {
            for (int row = 0; row < st.rows; ++row) {
                const std::string r = child.screen.row(row);
                const int y = row - st.origin_row;
                std::string want(static_cast<std::size_t>(st.cols), ' ');
                if (st.shown_rows == 0)
                    continue;  // the notice alone, wrapped: checked below
                if (y >= 0 && y < st.shown_rows) {
                    const std::string n = two_digits(y);
                    want.replace(static_cast<std::size_t>(st.origin_col), 3, "R" + n);
                    const int end_cols = std::min(3, st.shown_cols - 76);
                    if (end_cols > 0)
                        want.replace(static_cast<std::size_t>(st.origin_col + 76),
                                     static_cast<std::size_t>(end_cols),
                                     ("E" + n).substr(0, static_cast<std::size_t>(end_cols)));
                } else if (st.notice_line && row == st.rows - 1) {
                    want = pc::term::size_notice_line(st.cols, st.rows)
                               .substr(0, static_cast<std::size_t>(st.cols));
                    want.resize(static_cast<std::size_t>(st.cols), ' ');
                }
                if (r != want)
                    return false;
            }
            return st.shown_rows != 0 || child.screen.all().find("Esc") != std::string::npos;
        };
        ASSERT_TRUE(child.pump_until(shown_right)) << size << "\n" << child.screen.all();
        if (st.shown_rows == 0) {
            EXPECT_EQ(child.screen.all().find("R0"), std::string::npos) << size;
        }
        child.type(std::string(1, st.key));
        child.pump(30);
    }
    child.type("\x1b");
    EXPECT_EQ(child.finish(), "abcdef");
}

// The PC's blink bit and palette as the program sets them: with blink off a
// cell of attribute F0h is black on bright white and stays lit; a colour of
// the palette shows as the terminal's nearest.
TEST(TerminalBackend, BlinkBitAndPaletteOfThePc)
{
    PtyChild child(80, 25, [] {
        take_terminal();
        pc::video(0) = 'A';
        pc::video(1) = 0xF0;
        pc::video(2) = 'B';
        pc::video(3) = 0x1F;
        pc::set_blink(false);
        std::array<pc::Rgb, 16> colours = pc::pc_palette;
        colours[1] = {0xFF, 0x00, 0x00};
        pc::set_palette(colours);
        while (pc::read_key() != pc::keys::Esc) {}
        return std::string();
    });
    auto bg_index = [&](int x) {
        const VTermScreenCell c = child.screen.cell(x, 0);
        return VTERM_COLOR_IS_INDEXED(&c.bg) ? c.bg.indexed.idx : -1;
    };
    ASSERT_TRUE(child.pump_until([&] { return child.screen.row(0).substr(0, 2) == "AB"; }));
    // xterm-256color: white is the cube's 231, red its 196.
    EXPECT_EQ(bg_index(0), 231);
    EXPECT_EQ(bg_index(1), 196);
    // Past a blink phase the glyph is still there.
    child.pump(2 * pc::blink_phase_ms);
    EXPECT_EQ(child.screen.row(0).substr(0, 2), "AB");
    child.type("\x1b");
    child.finish();
}

// A blinking cell blinks wherever it stands, the only one on the screen:
// hidden to its background in one phase and lit in the other.
TEST(TerminalBackend, ABlinkingCellAnywhereBlinks)
{
    for (const int cell : {0, 1, 1000, 1999}) {
        SCOPED_TRACE(cell);
        PtyChild child(80, 25, [cell] {
            take_terminal();
            pc::video(static_cast<std::uint16_t>(cell * 2)) = 'Z';
            pc::video(static_cast<std::uint16_t>(cell * 2 + 1)) = 0x8F;
            while (pc::read_key() != pc::keys::Esc) {}
            return std::string();
        });
        const int x = cell % 80, y = cell / 80;
        const auto shows = [&](char ch) {
            return [&child, x, y, ch] {
                return child.screen.row(y).substr(x, 1) == std::string(1, ch);
            };
        };
        EXPECT_TRUE(child.pump_until(shows('Z'), 4 * pc::blink_phase_ms));
        EXPECT_TRUE(child.pump_until(shows(' '), 4 * pc::blink_phase_ms));
        EXPECT_TRUE(child.pump_until(shows('Z'), 4 * pc::blink_phase_ms));
        child.type("\x1b");
        child.finish();
    }
}

// A missing file's notice stands on the terminal's last row, leaves video
// memory as it was, and the key that takes it away reaches the program.
TEST(TerminalBackend, NoticeOverTheLastRowUntilAKey)
{
    for (const auto& size_of :
         {std::pair{80, 25}, std::pair{80, 24}, std::pair{60, 20}, std::pair{100, 30}}) {
        // Plain names, not a structured binding: clang before 16 lets no
        // lambda capture one.
        const int cols = size_of.first, rows = size_of.second;
        PtyChild child(cols, rows, [] {
            take_terminal();
            for (std::uint16_t i = 0; i < 2 * pc::screen_cells; i += 2)
                pc::video(i) = '#';
            const std::vector<pc::byte> before(pc::video_memory.begin(), pc::video_memory.end());
            pc::term::show_notice("Cannot open 'GONE.ANS' in '/some/folder'");
            const pc::Keystroke k = pc::read_key();
            const std::vector<pc::byte> after(pc::video_memory.begin(), pc::video_memory.end());
            std::string result(1, static_cast<char>(k.ch));
            result += before == after ? " same" : " changed";
            // The screen is whole again for the next key.
            pc::read_key();
            return result;
        });
        const std::string size = std::to_string(cols) + "x" + std::to_string(rows);
        const std::string notice = "Cannot open 'GONE.ANS' in '/some/folder'";
        ASSERT_TRUE(child.pump_until([&] {
            return child.screen.row(rows - 1).starts_with(notice);
        })) << size
            << "\n"
            << child.screen.all();
        // Whatever of the screen shows above it is intact.
        const int shown = std::min(cols, 80);
        const int top = rows > 25 ? (rows - 25) / 2 : 0;
        const int left = (cols - shown) / 2;
        for (int row = top; row < rows - 1 && row < top + 25; ++row)
            EXPECT_EQ(child.screen.row(row).substr(static_cast<std::size_t>(left),
                                                   static_cast<std::size_t>(shown)),
                      std::string(static_cast<std::size_t>(shown), '#'))
                << size << " row " << row;
        child.type("k");
        const bool full = rows >= 24 && cols >= 80;
        ASSERT_TRUE(child.pump_until([&] {
            return child.screen.all().find("Cannot") == std::string::npos;
        })) << size
            << "\n"
            << child.screen.all();
        if (full && rows <= 25) {
            EXPECT_EQ(child.screen.row(rows - 1), std::string(80, '#'))
                << size << ": the last row not repainted";
        }
        child.type("x");
        EXPECT_EQ(child.finish(), "k same") << size;
    }
}

// ---- the parts that need no terminal ----------------------------------------

TEST(Layout, CentredWhereLargerCutWhereSmaller)
{
    using pc::term::SizeNotice;
    struct Case {
        int cols, rows;
        pc::term::Layout want;
    };
    // clang-format off
    const Case cases[] = {
        {80, 25,  {0, 0, 80, 25, SizeNotice::none}},  {81, 26,  {0, 0, 80, 25, SizeNotice::none}},
        {100, 31, {10, 3, 80, 25, SizeNotice::none}}, {132, 43, {26, 9, 80, 25, SizeNotice::none}},
        {80, 24,  {0, 0, 80, 24, SizeNotice::none}},  {132, 24, {26, 0, 80, 24, SizeNotice::none}},
        {79, 25,  {0, 0, 79, 24, SizeNotice::line}},  {60, 20,  {0, 0, 60, 19, SizeNotice::line}},
        {80, 23,  {0, 0, 80, 22, SizeNotice::line}},  {132, 20, {26, 0, 80, 19, SizeNotice::line}},
        {79, 40,  {0, 7, 79, 25, SizeNotice::line}},  {20, 5,   {0, 0, 20, 4, SizeNotice::line}},
        {19, 30,  {0, 0, 0, 0, SizeNotice::alone}},   {100, 4,  {0, 0, 0, 0, SizeNotice::alone}},
        {10, 4,   {0, 0, 0, 0, SizeNotice::alone}},   {0, 0,    {0, 0, 0, 0, SizeNotice::alone}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const pc::term::Layout g = pc::term::layout_for(c.cols, c.rows);
        const pc::term::Layout& w = c.want;
        EXPECT_EQ((std::tuple{g.origin_col, g.origin_row, g.shown_cols, g.shown_rows, g.notice}),
                  (std::tuple{w.origin_col, w.origin_row, w.shown_cols, w.shown_rows, w.notice}))
            << c.cols << "x" << c.rows;
    }
}

TEST(SizeNotice, OneLineCutToTheWidthWithoutScrolling)
{
    for (int cols : {132, 79, 60, 20}) {
        Screen s(cols, 6);
        s.feed("top row\x1b[5;1Hrow five\x1b[6;1H" +
               std::string(static_cast<std::size_t>(cols - 1), 'g'));
        std::string out;
        const std::string text = pc::term::size_notice_line(cols, 6);
        pc::term::append_notice_line(text, cols, 5, out);
        s.feed(out);
        std::string want = text.substr(0, static_cast<std::size_t>(cols));
        want.resize(static_cast<std::size_t>(cols), ' ');
        EXPECT_EQ(s.row(5), want) << cols;
        EXPECT_TRUE(s.row(0).starts_with("top row")) << "scrolled at " << cols;
        EXPECT_TRUE(s.row(4).starts_with("row five")) << cols;
    }
    EXPECT_TRUE(
        pc::term::size_notice_line(60, 20).starts_with("Needs an 80x25 terminal (now 60x20)"));
}

// Row y as UTF-8, each character once however many columns it takes, and
// the columns it fills up to its last character.
std::pair<std::string, int> wide_row(const Screen& screen, int cols, int y)
{
    std::string s;
    int used = 0;
    for (int x = 0; x < cols; ++x) {
        const VTermScreenCell c = screen.cell(x, y);
        const std::uint32_t ch = c.chars[0];
        if (ch == 0xFFFFFFFFu)
            continue;  // the second column of a wide character
        if (ch == 0) {
            s += ' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
            const std::uint32_t cp = c.chars[i];
            if (cp < 0x80) {
                s += static_cast<char>(cp);
            } else if (cp < 0x800) {
                s += static_cast<char>(0xC0 | (cp >> 6));
                s += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                s += static_cast<char>(0xE0 | (cp >> 12));
                s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                s += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        used = x + c.width;
    }
    return {s.substr(0, s.find_last_not_of(' ') + 1), used};
}

// A folder's path in CJK characters takes two columns a character: the
// notice is measured so, and cut before a character that would not fit,
// so that nothing wraps and the screen above never scrolls.
TEST(Notice, WideCharactersMeasuredAndCutAtTheWidth)
{
    struct Case {
        const char* text;
        int cols;
        const char* shown;
        int used;
    };
    // clang-format off
    const Case cases[] = {
        {"Cannot open 'A.ANS' in '/\u827a\u672f/\u56fe'", 30, "Cannot open 'A.ANS' in '/\u827a\u672f/", 30},
        {"Cannot open 'A.ANS' in '/\u827a\u672f/\u56fe'", 29, "Cannot open 'A.ANS' in '/\u827a\u672f", 29},
        {"Cannot open 'A.ANS' in '/\u827a\u672f/\u56fe'", 28, "Cannot open 'A.ANS' in '/\u827a", 27},
        {"\u56fe\u56fe\u56fe\u56fe\u56fe\u56fe\u56fe\u56fe\u56fe\u56fe\u56fe", 21, "\u56fe\u56fe\u56fe\u56fe\u56fe\u56fe\u56fe\u56fe\u56fe\u56fe", 20},
        {"'/caf\u0065\u0301/\u00fcber'", 12, "'/caf\u0065\u0301/\u00fcber'", 12},
        {"'/caf\u0065\u0301/\u00fcber'", 10, "'/caf\u0065\u0301/\u00fcbe", 10},
        {"Cannot open 'A.ANS' in '/plain'", 20, "Cannot open 'A.ANS' ", 20},
    };
    // clang-format on
    for (const Case& c : cases) {
        Screen s(c.cols, 6);
        s.feed("top row\x1b[5;1Hrow five\x1b[6;1H" +
               std::string(static_cast<std::size_t>(c.cols - 1), 'g'));
        std::string out;
        pc::term::append_notice_line(c.text, c.cols, 5, out);
        s.feed(out);
        const auto [shown, used] = wide_row(s, c.cols, 5);
        EXPECT_EQ(shown,
                  std::string(c.shown).substr(0, std::string(c.shown).find_last_not_of(' ') + 1))
            << c.text << " at " << c.cols;
        EXPECT_EQ(used, c.used) << c.text << " at " << c.cols;
        EXPECT_TRUE(s.row(0).starts_with("top row")) << "scrolled: " << c.text << " at " << c.cols;
        EXPECT_TRUE(s.row(4).starts_with("row five")) << c.text << " at " << c.cols;
    }
}

TEST(SizeNotice, AloneWrappedAndCentredAtEverySize)
{
    const std::string whole = "Needs 80x25; Esc leaves";
    struct Case {
        int cols, rows;
    };
    for (const Case c :
         {Case{19, 25}, Case{100, 4}, Case{10, 4}, Case{12, 9}, Case{40, 1}, Case{5, 3}}) {
        Screen s(c.cols, c.rows);
        s.feed("garbage everywhere, garbage everywhere, garbage");
        std::string out;
        pc::term::append_size_notice(c.cols, c.rows, out);
        s.feed(out);
        std::string joined;
        int first = -1, last = -1;
        for (int y = 0; y < c.rows; ++y) {
            std::string r = s.row(y);
            const auto b = r.find_first_not_of(' ');
            if (b == std::string::npos)
                continue;
            const auto e = r.find_last_not_of(' ');
            if (first < 0)
                first = y;
            last = y;
            // Centred: the blanks either side differ by one at most.
            EXPECT_LE(std::abs(static_cast<int>(b) - (c.cols - 1 - static_cast<int>(e))), 1)
                << c.cols << "x" << c.rows << " row " << y << ": '" << r << "'";
            if (!joined.empty())
                joined += ' ';
            joined += r.substr(b, e - b + 1);
        }
        EXPECT_EQ(joined.find("garbage"), std::string::npos) << "not cleared";
        if (c.rows >= 4 && c.cols >= 7) {
            // Word-wrapped, so no word is cut and the message reads whole.
            EXPECT_EQ(joined, whole) << c.cols << "x" << c.rows;
            EXPECT_LE(std::abs(first - (c.rows - 1 - last)), 1) << "not centred vertically";
        } else {
            EXPECT_TRUE(joined.starts_with("Needs")) << joined;
        }
    }
}

TEST(Terminfo, KeysAndCapabilitiesOfKnownTerminals)
{
    const pc::term::TermInfo xterm = pc::term::read_terminfo("xterm-256color");
    ASSERT_TRUE(xterm.known);
    EXPECT_TRUE(xterm.can_position);
    EXPECT_TRUE(xterm.enter_ca.starts_with("\x1b[?1049h")) << xterm.enter_ca;
    EXPECT_FALSE(xterm.hide_cursor.empty());

    // The decoder fed with a terminal's own keys knows its odd ones.
    const pc::term::TermInfo linux_console = pc::term::read_terminfo("linux");
    ASSERT_TRUE(linux_console.known);
    pc::term::KeyDecoder d;
    for (const auto& [seq, key] : linux_console.keys)
        d.add_sequence(seq, key);
    std::vector<pc::term::Input> out;
    d.feed("\x1b[[A\x1b[[E\x1b[1~\x1b[4~", 0, out);
    d.expire(1000, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].key, (pc::Keystroke{0, 59}));
    EXPECT_EQ(out[1].key, (pc::Keystroke{0, 63}));
    EXPECT_EQ(out[2].key, pc::keys::Home);
    EXPECT_EQ(out[3].key, pc::keys::End);

    EXPECT_FALSE(pc::term::read_terminfo("no-such-terminal-anywhere").known);
    EXPECT_FALSE(pc::term::read_terminfo("").known);
    EXPECT_FALSE(pc::term::read_terminfo("dumb").can_position);
}

}  // namespace
