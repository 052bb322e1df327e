// termcheck: shows every character code and every colour the way the
// program's screen would, so a person (or a test) can see at a glance
// whether a terminal shows the PC's text screen faithfully.
//
// Layout of the 80x25 screen:
//   row 0        title, white on blue
//   rows 2-9     the 256 characters, 32 a row, every other column, in 07h
//   rows 11-18   one row per background 0-7: for each foreground 0-15 its
//                hex digit, a full block and a medium shade
//   row 20       sixteen blinking samples
//   rows 22, 24  what to do, and whether INITMOUSE found a mouse
#include <cstring>

#include "pc/backend.h"
#include "pc/terminal/backend.h"
#include "services/services.h"
#include "text/TEXT.h"

namespace {

constexpr char hex[] = "0123456789ABCDEF";

void text_at(byte x, byte y, byte attr, const char* s)
{
    SETCURSPOS(x, y);
    SETTXTCOLOR(attr);
    PUTSTR(s, static_cast<byte>(std::strlen(s)));
}

void draw(bool mouse)
{
    CLRTXTSCR(' ', 0x07);

    SETCURSPOS(0, 0);
    SETTXTCOLOR(0x1F);
    BLOCK(80, 1, ' ');
    text_at(1, 0, 0x1F, "Terminal check: 256 characters, 16 colours on 8 backgrounds; press a key");

    for (int row = 0; row < 8; ++row) {
        const char label[] = {hex[row * 2], hex[0], ':', 0};
        text_at(2, static_cast<byte>(2 + row), 0x07, label);
        SETTXTCOLOR(0x07);
        for (int i = 0; i < 32; ++i) {
            SETCURSPOS(static_cast<byte>(8 + 2 * i), static_cast<byte>(2 + row));
            PCHAR(static_cast<byte>(row * 32 + i));
        }
    }

    for (int bg = 0; bg < 8; ++bg) {
        const char label[] = {'b', 'g', ' ', hex[bg], 0};
        text_at(2, static_cast<byte>(11 + bg), 0x07, label);
        for (int fg = 0; fg < 16; ++fg) {
            SETCURSPOS(static_cast<byte>(8 + 4 * fg), static_cast<byte>(11 + bg));
            SETTXTCOLOR(static_cast<byte>(bg << 4 | fg));
            PCHAR(static_cast<byte>(hex[fg]));
            PCHAR(0xDB);
            PCHAR(0xB1);
        }
    }

    text_at(0, 20, 0x07, "blink:");
    for (int fg = 0; fg < 16; ++fg) {
        SETCURSPOS(static_cast<byte>(8 + 4 * fg), 20);
        SETTXTCOLOR(static_cast<byte>(0x80 | (7 - fg % 8) << 4 | fg));
        PCHAR(static_cast<byte>(hex[fg]));
        PCHAR(0x04);
        PCHAR(0xDB);
    }

    text_at(2, 22, 0x0E,
            "Blinking cells turn on and off about twice a second. Press any key to end.");
    text_at(2, 24, 0x07, mouse ? "mouse: reporting" : "mouse: none");
}

}  // namespace

int main()
{
    pc::Backend* backend = pc::term::start("termcheck");
    if (backend == nullptr)
        return 1;
    pc::install(backend);
    const bool mouse = INITMOUSE() == 0xFFFF;
    draw(mouse);
    services::getch();
    BIOSMODE(3);
    pc::show();
    pc::term::stop();
    return 0;
}
