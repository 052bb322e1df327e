// The terminal's description, read once at start. Kept apart because
// term.h defines macros named like ordinary words (lines, columns, ...).
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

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
    {"kich1", keys::Ins},  {"kdch1", keys::Del},  {"kent", keys::Enter}, {"kcbt", {0, 15}},
    {"kbs", keys::Backspace},
    {"kf1", {0, 59}},  {"kf2", {0, 60}},  {"kf3", {0, 61}},  {"kf4", {0, 62}},
    {"kf5", {0, 63}},  {"kf6", {0, 64}},  {"kf7", {0, 65}},  {"kf8", {0, 66}},
    {"kf9", {0, 67}},  {"kf10", {0, 68}}, {"kf11", {0, 133}}, {"kf12", {0, 134}},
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
        info.bce = tigetflag(const_cast<char*>("bce")) > 0;
        info.scroll_region = !string_cap("csr").empty();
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
