// Hostile art files: whatever stands where an art file should be, the viewer
// ends the load, shows what it could, and comes back to the menu. Each case
// runs the real program on the headless PC in a child process with an alarm
// set, so a case that blocks or loops fails with a message instead of hanging
// the test run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "pc/headless.h"
#include "pc/keyboard.h"
#include "services/services.h"
#include "viewer/PAKSHOW.h"

namespace {

namespace fs = std::filesystem;

// The fixture pack's entry the cases put their file under.
constexpr int entry = 5;
constexpr const char* art_name = "ART05.ANS";
constexpr unsigned child_seconds = 30;

// ---- a folder of its own, and the child that runs a case --------------------

class TempFolder {
public:
    TempFolder()
    {
        char name[] = "/tmp/pakshow-hostile-XXXXXX";
        if (::mkdtemp(name) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = name;
        // Open to everyone, so that a child without privileges may enter.
        fs::permissions(path_, fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Runs body in a forked child in `folder` and gives back what it found
// wrong: empty when all was well. A child that is still running after
// child_seconds is killed by its alarm and reported as hung.
std::string in_child(const fs::path& folder, const std::function<std::string()>& body)
{
    int out[2];
    if (::pipe(out) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        ::close(out[0]);
        ::alarm(child_seconds);
        std::string found;
        try {
            if (::chdir(folder.c_str()) != 0)
                found = "chdir failed";
            else
                found = body();
        } catch (const std::exception& e) {
            found = std::string("threw: ") + e.what();
        }
        std::size_t at = 0;
        while (at < found.size()) {
            const ssize_t n = ::write(out[1], found.data() + at, found.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(found.empty() ? 0 : 1);
    }
    ::close(out[1]);
    std::string found;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        found.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGALRM)
            return "still running after " + std::to_string(child_seconds) + " s: it hung";
        return "the child died of signal " + std::to_string(WTERMSIG(status)) + " " + found;
    }
    if (WEXITSTATUS(status) != 0 && found.empty())
        return "the child exited with status " + std::to_string(WEXITSTATUS(status));
    return found;
}

// ---- making the hostile files -----------------------------------------------

void write_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string repeat(const std::string& unit, std::size_t times)
{
    std::string s;
    s.reserve(unit.size() * times);
    for (std::size_t n = 0; n < times; ++n)
        s += unit;
    return s;
}

// Random bytes without Ctrl-Z: the first one would end the data, and the
// point is that the loader goes through all of them.
std::string random_bytes(std::size_t size)
{
    std::mt19937 random(8);
    std::uniform_int_distribution<int> any(0, 255);
    std::string s;
    s.reserve(size);
    while (s.size() < size) {
        const int b = any(random);
        if (b != 0x1A)
            s.push_back(static_cast<char>(b));
    }
    return s;
}

void make_socket(const fs::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (fd < 0 || name.size() >= sizeof address.sun_path)
        throw std::runtime_error("no socket");
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    // Left bound and listening for the rest of the child's life.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1) != 0)
        throw std::runtime_error("cannot bind a socket at " + name);
}

// Root reads any file, so the unreadable file is tried as nobody.
void drop_privileges()
{
    if (::geteuid() != 0)
        return;
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        throw std::runtime_error("cannot become nobody");
}

// ---- what the program showed --------------------------------------------------

const Word& cell(int line, int column)
{
    return SCREEN[line / viewer::page_rows][column][line % viewer::page_rows];
}

// The characters stored in the picture, line by line, each line up to its
// last stored cell, lines joined by "|" and trailing empty lines left off.
std::string stored_text()
{
    std::string all;
    std::size_t kept = 0;
    for (int line = 0; line < viewer::lines; ++line) {
        int end = viewer::columns;
        while (end > 0 && cell(line, end - 1).ch == 0)
            --end;
        for (int column = 0; column < end; ++column)
            all.push_back(cell(line, column).ch == 0 ? ' '
                                                     : static_cast<char>(cell(line, column).ch));
        if (end > 0)
            kept = all.size();
        all.push_back('|');
    }
    all.resize(kept);
    return all;
}

// Does the frame show lines 0 to 24 of the picture, as the display's first
// frame must?
bool shows_top_of_picture(const pc::Frame& frame)
{
    for (int y = 0; y < pc::screen_rows; ++y)
        for (int x = 0; x < pc::screen_cols; ++x) {
            const pc::Cell& shown = pc::cell_at(frame, x, y);
            if (shown.ch != cell(y, x).ch || shown.attr != cell(y, x).col)
                return false;
        }
    return true;
}

// What the load leaves; where a field is empty, any value will do.
struct Expected {
    bool opens;                       // false: the menu comes back without a display
    std::optional<std::string> text;  // stored_text() after the load
    std::optional<int> x, y, maxy, attrib;
};

// The whole program: select the entry, Enter, a key to end whatever shows,
// Esc. A file that cannot be opened leaves the menu on screen, where Space
// does nothing, so one script serves every case.
std::string run_program(const Expected& want)
{
    pc::Headless h;
    for (int n = 0; n < entry; ++n)
        h.press(pc::keys::Down);
    h.press({pc::keys::Enter, pc::keys::Space, pc::keys::Esc});
    std::size_t before_esc = 0;
    h.on_wait = [&](std::size_t frame, std::uint64_t) {
        if (h.pending() == 1)
            before_esc = frame;
    };
    PAKSHOW::main();

    std::string found;
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok)
            found += what + "; ";
    };
    // Frame `entry` is the menu waiting for the Enter, with our entry chosen.
    const std::size_t menu = entry;
    expect(h.frame_count() > before_esc && before_esc > menu + 1, "too few frames");
    if (!found.empty())
        return found;
    expect(h.frame(before_esc) == h.frame(menu), "the menu did not come back as it was");
    const bool displayed = h.frame(menu + 1) != h.frame(menu);
    expect(displayed == want.opens, displayed
                                        ? "something was shown for a file that cannot be opened"
                                        : "the picture was not shown");
    if (!displayed) {
        expect(before_esc == menu + 2, "the menu did not come back at once");
        return found;
    }
    expect(shows_top_of_picture(h.frame(menu + 1)),
           "the display did not show the top of the picture");
    const std::string text = stored_text();
    auto check = [&](const auto& wanted, const auto& got, const std::string& what) {
        if (wanted && *wanted != got) {
            std::ostringstream s;
            s << what << " " << got;
            expect(false, s.str());
        }
    };
    check(want.text, text.substr(0, 200), "stored text");
    check(want.x, int{X}, "X");
    check(want.y, int{Y}, "Y");
    check(want.maxy, int{MAXY}, "MAXY");
    check(want.attrib, int{ATTRIB}, "ATTRIB");
    return found;
}

// ---- the cases ------------------------------------------------------------------

struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // puts something at the path
    Expected want;
    bool unprivileged = false;
};

const Expected cannot_open{false, {}, {}, {}, {}, {}};
const Expected blank{true, "", 0, 0, 10, 7};

// The file's bytes are made in the child, only for the case that runs.
template <typename Make>
auto bytes(Make make)
{
    return [make](const fs::path& p) { write_file(p, make()); };
}

// clang-format off
const Case cases[] = {
    {"directory", [](const fs::path& p) { fs::create_directory(p); }, cannot_open},
    {"fifo", [](const fs::path& p) {
         if (::mkfifo(p.c_str(), 0644) != 0) throw std::runtime_error("mkfifo");
     }, cannot_open},
    {"socket", make_socket, cannot_open},
    {"device_zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, cannot_open},
    {"device_null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, cannot_open},
    {"dangling_symlink", [](const fs::path& p) { fs::create_symlink("no/such/FILE.ANS", p); },
     cannot_open},
    {"no_read_permission", [](const fs::path& p) {
         write_file(p, "secret");
         fs::permissions(p, fs::perms::none);
     }, cannot_open, true},
    // A regular file every read of which fails (nothing is mapped at address
    // 0): the loader gives up its first-read retries and shows it empty.
    {"reads_fail", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }, blank},
    {"empty", bytes([] { return std::string(); }), blank},
    // A few sequences hide in random bytes, so only MAXY is certain.
    {"random_10mb", bytes([] { return random_bytes(10'000'000); }),
     {true, {}, {}, {}, 249, {}}},
    // Each "[" is a final byte: a run of sequences that do nothing.
    {"escape_brackets_1mb", bytes([] { return repeat("\x1b[", 500'000); }), blank},
    {"unfinished_sequence_1mb", bytes([] { return "\x1b[" + repeat("1;", 500'000); }), blank},
    {"line_feeds_100000", bytes([] { return repeat("\n", 100'000); }),
     {true, "", 0, 255, 249, 7}},
    {"forward_255_times_10000", bytes([] { return repeat("\x1b[255C", 10'000) + "x\ny"; }),
     {true, "|y", 1, 1, 10, 7}},
    // Five parameters count; the 95 after them would turn the text green.
    {"parameters_100", bytes([] { return "\x1b[1;31;44;5;37" + repeat(";32", 95) + "mA"; }),
     {true, "A", 1, 0, 10, 0x9F}},
    {"lone_escape_at_end", bytes([] { return std::string("AB\x1b"); }),
     {true, "AB\x1b", 3, 0, 10, 7}},
    {"nul_everywhere", bytes([] {
         return std::string("\0H\0\0E", 5) + std::string(100'000, '\0') + std::string("L\0L\0O\0", 6);
     }), {true, "HELLO", 5, 0, 10, 7}},
};
// clang-format on

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class HostileFile : public testing::TestWithParam<Case> {};

TEST_P(HostileFile, EndsCleanlyAndTheMenuComesBack)
{
    const Case& c = GetParam();
    TempFolder folder;
    const std::string found = in_child(folder.path(), [&] {
        c.make(art_name);
        if (c.unprivileged)
            drop_privileges();
        return run_program(c.want);
    });
    EXPECT_EQ(found, "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFile, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// ---- a file cut short under the loader --------------------------------------------

// The loader on its own over a stream of a file that shrinks while it reads:
// it must end, and what it stored must be a beginning of the file's lines.
std::string load_while_truncating(bool from_thread)
{
    const std::string line = repeat("#", 79) + "\n";
    write_file(art_name, repeat(line, 400'000));  // 32 MB
    services::FILE* stream = services::fopen(art_name, "r");
    if (stream == nullptr)
        return "the file would not open";
    std::atomic<bool> loading{true};
    std::thread cutter;
    if (from_thread) {
        cutter = std::thread([&] {
            while (loading) {
                (void)::truncate(art_name, 0);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    } else {
        // Let the stream fill its buffer first, then take the rest away.
        for (int n = 0; n < 100; ++n)
            services::fgetc(stream);
        if (::truncate(art_name, 0) != 0)
            return "truncate failed";
    }
    viewer::reset_state();
    viewer::load(stream);
    loading = false;
    if (cutter.joinable())
        cutter.join();

    std::string found;
    if (services::feof(stream) == 0 && services::ferror(stream) == 0)
        found += "the loader returned before the stream ended; ";
    services::fclose(stream);
    if (MAXY < 10 || MAXY > 249)
        found += "MAXY " + std::to_string(MAXY) + "; ";
    for (int y = 0; y < viewer::lines; ++y)
        for (int x = 0; x < viewer::columns; ++x)
            if (cell(y, x).ch != 0 && cell(y, x).ch != '#')
                found += "a stray character; ";
    return found;
}

TEST(HostileFile, TruncatedBetweenReads)
{
    TempFolder folder;
    EXPECT_EQ(in_child(folder.path(), [] { return load_while_truncating(false); }), "");
}

TEST(HostileFile, TruncatedByAnotherThreadWhileLoading)
{
    TempFolder folder;
    EXPECT_EQ(in_child(folder.path(), [] { return load_while_truncating(true); }), "");
}

}  // namespace
