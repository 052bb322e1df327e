// The escape-sequence interpreter: one control sequence of an art file, read
// from ANSI right behind its ESC "[", carried out on the cursor, the
// rendition state and the virtual screen.
#include "pc/pc.h"
#include "viewer/PAKSHOW.h"

namespace {

// One parameter text: three places, filled with blanks, no terminator.
using Trans = char[3];
constexpr int max_params = 5;

// ANSI colour order (red first) to PC colour numbers (blue first): black,
// red, green, yellow (brown), blue, magenta, cyan, white (light grey).
constexpr const auto& pc_colour = pc::ansi_pc_colour;

// A sequence ends at any final byte, known or not: art files are full of
// sequences we do not carry out (modes, 24-bit colours), and they must not
// swallow the picture that follows them.
bool is_final(byte b) { return b >= 0x40 && b <= 0x7E; }

// The number of one parameter, read from its own three places only.
int number(const Trans& text)
{
    char z[4] = {text[0], text[1], text[2], '\0'};
    return services::atoi(z);
}

// A count for a cursor move or position: a negative one counts as 0.
int count(const Trans& text)
{
    const int n = number(text);
    return n < 0 ? 0 : n;
}

void erase_to_end_of_line()
{
    viewer::write_at_cursor(0, viewer::columns);
    // Whether or not anything was erased, as this viewer always did.
    X = 79;
}

void rendition(const Trans* Tmp, int last)
{
    for (int k = 0; k <= last; ++k) {
        const int n = number(Tmp[k]);
        if (n == 0) {
            FORE = 7;
            BACK = 0;
            BOLD = 0;
            BLINK = 0;
        } else if (n == 1) {
            BOLD = 1;
        } else if (n == 5) {
            BLINK = 1;
        } else if (n >= 30 && n <= 37) {
            FORE = pc_colour[n - 30];
        } else if (n >= 40 && n <= 47) {
            BACK = pc_colour[n - 40];
        }
    }
    // Once, after all of them: a sequence's parameters act as one change.
    ATTRIB = static_cast<byte>(BLINK * 128 + BACK * 16 + BOLD * 8 + FORE);
}

// A final byte with no parameter before it, where it is one of the short
// forms; a lone "A" to "D" moves by one, where a parameter 0 moves by 0.
bool short_form(byte end)
{
    switch (end) {
    case 'H':
    case 'f':
        X = 0;
        viewer::set_line(0);
        return true;
    case 'A': viewer::set_line(Y - 1); return true;
    case 'B': viewer::set_line(Y + 1); return true;
    case 'C': X = viewer::clamp_coord(X + 1); return true;
    case 'D': X = viewer::clamp_coord(X - 1); return true;
    case 's':
        SAVEX = X;
        SAVEY = Y;
        return true;
    case 'u':
        X = static_cast<byte>(SAVEX);
        viewer::set_line(static_cast<byte>(SAVEY));
        return true;
    case 'K': erase_to_end_of_line(); return true;
    default: return false;
    }
}

// Any other final byte; texts 0 to last hold the parameters, blank where
// there were none (so a lone "m" is the reset, the default parameter 0).
void with_parameters(byte end, const Trans* Tmp, int last)
{
    switch (end) {
    case 'H':
    case 'f': {
        // Line first, then column, both from 1; 0 or none is 1.
        const int line = count(Tmp[0]);
        const int column = count(Tmp[1]);
        X = viewer::clamp_coord(column == 0 ? 0 : column - 1);
        viewer::set_line(line == 0 ? 0 : line - 1);
        break;
    }
    case 'A': viewer::set_line(Y - count(Tmp[0])); break;
    case 'B': viewer::set_line(Y + count(Tmp[0])); break;
    case 'C': X = viewer::clamp_coord(X + count(Tmp[0])); break;
    case 'D': X = viewer::clamp_coord(X - count(Tmp[0])); break;
    case 'J':
        if (Tmp[0][0] == '2') {
            viewer::clear_picture();
            X = 0;
            viewer::set_line(0);
        }
        break;
    case 'm': rendition(Tmp, last); break;
    default: break;
    }
}

}  // namespace

void DOCODE()
{
    if (ANSI == nullptr)
        return;

    Trans Tmp[max_params];
    for (Trans& text : Tmp)
        for (char& c : text)
            c = ' ';
    int i = 0;         // the current parameter
    int j = 0;         // the next place in it
    bool any = false;  // a parameter character or ";" has been read

    for (;;) {
        const byte ch = static_cast<byte>(services::fgetc(ANSI));
        // Unfinished at the end of the data: it has no effect, and the loader
        // finds the end itself.
        if (services::feof(ANSI) != 0 || services::ferror(ANSI) != 0)
            return;

        if (is_final(ch)) {
            if (!any && short_form(ch))
                return;
            with_parameters(ch, Tmp, i < max_params ? i : max_params - 1);
            return;
        }
        any = true;
        if (ch == ';') {
            // From the sixth parameter on, everything is dropped.
            if (i < max_params)
                ++i;
            j = 0;
        } else {
            // Past a parameter's three places, characters are dropped.
            if (i < max_params && j < 3)
                Tmp[i][j] = static_cast<char>(ch);
            if (j < 3)
                ++j;
        }
    }
}
