// The text screen library over the stand-in PC. The cell routines the display
// loop calls 4000 times a frame are in the header, where they inline.
#include "text/TEXT.h"

#include "pc/pc.h"

std::uint16_t VidSeg = 0xB800;
byte TxtColor = 0x07;
std::uint16_t CursOfs = 0;

// ---- cell routines ----

void SETCURS(std::uint16_t offset) { CursOfs = offset; }

std::uint16_t GETCURSPOS() { return CursOfs; }

void CLRTXTSCR(byte ch, byte attr)
{
    for (std::uint16_t ofs = 0; ofs < pc::screen_cells * 2; ofs += 2) {
        pc::video(ofs) = ch;
        pc::video(static_cast<std::uint16_t>(ofs + 1)) = attr;
    }
}

void BLOCK(byte count, byte runs, byte ch)
{
    // A count or a number of runs of 0 writes nothing. 255 x 255 cells are
    // more than the buffer holds; the 16-bit offset wraps around it.
    std::uint16_t ofs = CursOfs;
    for (int n = count * runs; n > 0; --n) {
        pc::video(ofs) = ch;
        pc::video(static_cast<std::uint16_t>(ofs + 1)) = TxtColor;
        ofs = static_cast<std::uint16_t>(ofs + 2);
    }
}

// ---- byte routines ----

void PUT(byte value)
{
    pc::video(CursOfs) = value;
    CursOfs = static_cast<std::uint16_t>(CursOfs + 1);
}

void MOV2CHAR() { CursOfs = static_cast<std::uint16_t>(CursOfs & ~1u); }

void MOV2COL() { CursOfs = static_cast<std::uint16_t>((CursOfs & ~1u) + 1); }

// ---- hardware routines ----

void BIOSMODE(byte mode) { pc::set_video_mode(mode); }

void DEFCURS(byte start, byte end) { pc::set_cursor_shape(start & 0x1F, end); }

// The high byte of the start goes to the start-address-high register and the
// low byte to the low one, so start 0100h begins the display at cell 256.
void SETSTART(std::uint16_t start) { pc::set_display_start(start); }

// ---- mouse and keyboard ----

std::uint16_t INITMOUSE() { return pc::mouse_reset(); }

void DISPMOUSE() { pc::mouse_show(); }

void REMMOUSE() { pc::mouse_hide(); }

std::uint16_t MOUSEBUTTON() { return pc::mouse_state().buttons; }

void GETMOUSEREL(std::uint16_t* dx, std::uint16_t* dy)
{
    std::int16_t mx = 0;
    std::int16_t my = 0;
    pc::mouse_motion(mx, my);
    *dx = static_cast<std::uint16_t>(mx);
    *dy = static_cast<std::uint16_t>(my);
}

void GETMOUSEPOS(std::uint16_t* x, std::uint16_t* y)
{
    const pc::MouseState m = pc::mouse_state();
    *x = m.x;
    *y = m.y;
}

std::uint16_t GETMOUSEX() { return pc::mouse_state().x; }

std::uint16_t GETMOUSEY() { return pc::mouse_state().y; }

// Reads the keyboard buffer itself, as the BIOS call did. A key whose first
// byte getch has already returned (the 0 of an extended key) has left the
// buffer: SCANKEY gives the next keystroke's scan code, and that pending
// byte still comes from the next getch, in the order DOS gave them.
byte SCANKEY()
{
    if (!pc::key_waiting())
        return 0;
    return pc::read_key().scan;
}
