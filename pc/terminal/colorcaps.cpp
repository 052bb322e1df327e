// How many colours the terminal has, from the environment and terminfo.
// Kept apart because term.h defines macros named like ordinary words.
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "pc/terminal/render.h"

#include <curses.h>
#include <term.h>

namespace pc::term {

ColorMode detect_color_mode(const char* term, const char* colorterm) {
    if (colorterm != nullptr) {
        std::string_view v(colorterm);
        if (v == "truecolor" || v == "24bit") return ColorMode::truecolor;
    }
    if (term == nullptr || *term == '\0') return ColorMode::none;

    // The entry is read against the null device: setupterm asks its file
    // descriptor for the window size and the tty modes, and the terminal
    // itself must not be asked or changed from here.
    int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return ColorMode::none;
    TERMINAL* callers = cur_term;
    ColorMode mode = ColorMode::none;
    int err = 0;
    if (setupterm(const_cast<char*>(term), fd, &err) == OK) {
        TERMINAL* ours = cur_term;
        int colors = tigetnum(const_cast<char*>("colors"));
        if (tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0 ||
            colors >= 0x1000000)
            mode = ColorMode::truecolor;
        else if (colors >= 256)
            mode = ColorMode::c256;
        else if (colors >= 16)
            mode = ColorMode::c16;
        else if (colors >= 8)
            mode = ColorMode::c8;
        set_curterm(callers);
        del_curterm(ours);
    } else {
        set_curterm(callers);
    }
    ::close(fd);
    return mode;
}

}  // namespace pc::term
