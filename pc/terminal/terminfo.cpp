// The terminal's description, read once at start: the only place that asks
// terminfo anything. Kept apart because term.h defines macros named like
// ordinary words (lines, columns, ...).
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
    if (s == nullptr || s == reinterpret_cast<const char*>(-1))
        return {};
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

// What xterm-256color's entry says, for the emulators that ssh brings to
// machines whose terminfo has never heard of them: they all speak xterm's
// language, and all of them take 24-bit colour.
// clang-format off
const std::pair<const char*, Keystroke> builtin_keys[] = {
    {"\x1bOA", keys::Up},   {"\x1bOB", keys::Down}, {"\x1bOD", keys::Left}, {"\x1bOC", keys::Right},
    {"\x1bOH", keys::Home}, {"\x1bOF", keys::End},  {"\x1b[5~", keys::PgUp}, {"\x1b[6~", keys::PgDn},
    {"\x1b[2~", keys::Ins}, {"\x1b[3~", keys::Del}, {"\x1bOM", keys::Enter}, {"\x1b[Z", {0, 15}},
    {"\x7f", keys::Backspace},
    {"\x1bOP", {0, 59}},   {"\x1bOQ", {0, 60}},   {"\x1bOR", {0, 61}},   {"\x1bOS", {0, 62}},
    {"\x1b[15~", {0, 63}}, {"\x1b[17~", {0, 64}}, {"\x1b[18~", {0, 65}}, {"\x1b[19~", {0, 66}},
    {"\x1b[20~", {0, 67}}, {"\x1b[21~", {0, 68}}, {"\x1b[23~", {0, 133}}, {"\x1b[24~", {0, 134}},
};
// clang-format on

TermInfo builtin_xterm()
{
    TermInfo info;
    info.known = true;
    info.builtin = true;
    info.can_position = true;
    info.has_mouse = true;
    info.bce = true;
    info.scroll_region = true;
    info.colors = 256;
    info.rgb = true;
    info.enter_ca = "\x1b[?1049h\x1b[22;0;0t";
    info.exit_ca = "\x1b[?1049l\x1b[23;0;0t";
    info.hide_cursor = "\x1b[?25l";
    info.show_cursor = "\x1b[?12l\x1b[?25h";
    for (const auto& [seq, key] : builtin_keys)
        info.keys.emplace_back(seq, key);
    return info;
}

}  // namespace

namespace {

// How a family's xterm keys are told from its name: by the bare name or the
// name and a dash-suffix (foot, foot-extra), or only suffixed (xterm-kitty,
// since a plain "xterm" is in every terminfo and may be a real old xterm).
enum class Keys { no, named_or_dashed, dashed_only };

struct Family {
    std::string_view name;  // a TERM that starts with it is of the family
    bool bright_codes;
    bool mouse;
    Keys keys;
};

// clang-format off
constexpr Family families[] = {
    {"xterm",     true,  true, Keys::dashed_only},
    {"screen",    true,  true, Keys::no},
    {"tmux",      true,  true, Keys::no},
    {"rxvt",      true,  true, Keys::no},
    {"putty",     true,  true, Keys::no},
    {"konsole",   true,  true, Keys::no},
    {"gnome",     true,  true, Keys::no},
    {"vte",       true,  true, Keys::no},
    {"mintty",    true,  true, Keys::no},
    {"alacritty", false, true, Keys::named_or_dashed},
    {"kitty",     false, true, Keys::named_or_dashed},
    {"foot",      false, true, Keys::named_or_dashed},
    {"wezterm",   false, true, Keys::named_or_dashed},
    {"contour",   false, true, Keys::named_or_dashed},
    {"ghostty",   false, true, Keys::named_or_dashed},
    {"iterm",     false, true, Keys::no},
    {"st-",       false, true, Keys::no},
};
// clang-format on

bool dashed(std::string_view term, std::string_view name)
{
    return term.starts_with(name) && term.size() > name.size() && term[name.size()] == '-';
}

}  // namespace

bool xterm_like(std::string_view term)
{
    for (const Family& f : families)
        if ((f.keys == Keys::named_or_dashed && (term == f.name || dashed(term, f.name))) ||
            (f.keys == Keys::dashed_only && dashed(term, f.name)))
            return true;
    return false;
}

bool takes_bright_codes(std::string_view term)
{
    for (const Family& f : families)
        if (f.bright_codes && term.starts_with(f.name))
            return true;
    return false;
}

bool looks_mouse_capable(std::string_view term)
{
    for (const Family& f : families)
        if (f.mouse && term.starts_with(f.name))
            return true;
    return term == "st";
}

TermInfo terminal_info(const char* term)
{
    TermInfo info = read_terminfo(term);
    if (!info.known && term != nullptr && xterm_like(term))
        return builtin_xterm();
    return info;
}

TermInfo read_terminfo(const char* term)
{
    TermInfo info;
    if (term == nullptr || *term == '\0')
        return info;
    // Read against the null device: setupterm asks its descriptor for the
    // window size and the modes, and the terminal must not be touched yet.
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return info;
    TERMINAL* callers = cur_term;
    int err = 0;
    if (setupterm(const_cast<char*>(term), fd, &err) == OK) {
        TERMINAL* ours = cur_term;
        info.known = true;
        info.can_position = !string_cap("cup").empty();
        info.has_mouse = !string_cap("kmous").empty();
        info.bce = tigetflag(const_cast<char*>("bce")) > 0;
        info.scroll_region = !string_cap("csr").empty();
        info.colors = tigetnum(const_cast<char*>("colors"));
        if (info.colors < 0)
            info.colors = -1;
        info.rgb =
            tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0;
        info.enter_ca = string_cap("smcup");
        info.exit_ca = string_cap("rmcup");
        info.hide_cursor = string_cap("civis");
        info.show_cursor = string_cap("cnorm");
        // xterm's title (and its stack) where the entry says so, or where
        // its status line is the title set by OSC (tmux).
        info.titles =
            tigetflag(const_cast<char*>("XT")) > 0 || string_cap("tsl").starts_with("\x1b]");
        for (const KeyCap& k : key_caps) {
            std::string s = string_cap(k.name);
            if (!s.empty())
                info.keys.emplace_back(std::move(s), k.key);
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
