// The terminal's description, read once at start. Kept apart because
// term.h defines macros named like ordinary words (lines, columns, ...).
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "pc/keyboard.h"
#include "pc/terminal/backend.h"

#include <curses.h>
#include <term.h>

namespace pc::term {

namespace {

std::string string_cap(const char* name)
{
    const char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

// clang-format off
struct KeyCap { const char* name; Keystroke key; };
const KeyCap key_caps[] = {
    {"kcuu1", keys::Up},   {"kcud1", keys::Down}, {"kcub1", keys::Left}, {"kcuf1", keys::Right},
    {"khome", keys::Home}, {"kend", keys::End},   {"kpp", keys::PgUp},   {"knp", keys::PgDn},
    {"kich1", keys::Ins},  {"kdch1", keys::Del},  {"kent", keys::Enter}, {"kcbt", keys::BackTab},
    {"kbs", keys::Backspace},
    {"kf1", keys::f(1)},   {"kf2", keys::f(2)},   {"kf3", keys::f(3)},   {"kf4", keys::f(4)},
    {"kf5", keys::f(5)},   {"kf6", keys::f(6)},   {"kf7", keys::f(7)},   {"kf8", keys::f(8)},
    {"kf9", keys::f(9)},   {"kf10", keys::f(10)}, {"kf11", keys::f(11)}, {"kf12", keys::f(12)},
};
// clang-format on

}  // namespace

TermInfo read_terminfo(const char* term)
{
    TermInfo info;
    if (term == nullptr || *term == '\0') return info;
    // Read against the null device: setupterm asks its descriptor for the
    // window size and the modes, and the terminal must not be touched yet.
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return info;
    TERMINAL* callers = cur_term;
    int err = 0;
    if (setupterm(const_cast<char*>(term), fd, &err) == OK) {
        TERMINAL* ours = cur_term;
        info.known = true;
        info.can_position = !string_cap("cup").empty();
        info.has_mouse = !string_cap("kmous").empty();
        info.enter_ca = string_cap("smcup");
        info.exit_ca = string_cap("rmcup");
        info.hide_cursor = string_cap("civis");
        info.show_cursor = string_cap("cnorm");
        for (const KeyCap& k : key_caps) {
            std::string s = string_cap(k.name);
            if (!s.empty()) info.keys.emplace_back(std::move(s), k.key);
        }
        set_curterm(callers);
        del_curterm(ours);
    } else {
        set_curterm(callers);
    }
    ::close(fd);
    return info;
}

}  // namespace pc::term
