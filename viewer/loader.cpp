// The file loader: an art file, byte by byte, into the virtual screen.
#include "viewer/PAKSHOW.h"

services::FILE* ANSI = nullptr;

namespace {

// A read error on the very first byte is retried this often in all before
// the file is taken as empty: a stream that keeps failing must not hang us.
constexpr int first_read_tries = 3;

}  // namespace

void viewer::reset_fields()
{
    PAGE = 0;
    MAXY = 10;
    Y = 0;
    X = 0;
    FORE = 7;
    BACK = 0;
    BOLD = 0;
    BLINK = 0;
    ATTRIB = 7;
}

namespace {

// A character at the cursor. Outside the picture nothing is written, but X
// still counts on, so that the rest of an over-wide line falls outside too
// instead of wrapping into the picture.
void store(byte b)
{
    viewer::write_at_cursor(b, 1);
    X = viewer::clamp_coord(X + 1);
}

void line_end()
{
    viewer::set_line(Y + 1);
    X = 0;
}

bool data_ended(services::FILE* stream)
{
    return services::feof(stream) != 0 || services::ferror(stream) != 0;
}

}  // namespace

void viewer::reset_state()
{
    viewer::reset_fields();
    CLEARSCR();
}

bool viewer::load_new(services::FILE* stream)
{
    reset_state();
    if (stream == nullptr)
        return false;
    load(stream);
    services::fclose(stream);
    ANSI = nullptr;
    return true;
}

void viewer::load(services::FILE* stream)
{
    ANSI = stream;
    if (ANSI == nullptr)
        return;
    services::end_data_after(ANSI, max_load_bytes);
    begin_load();

    byte current = static_cast<byte>(services::fgetc(ANSI));
    for (int tries = 1; services::ferror(ANSI) != 0; ++tries) {
        if (tries == first_read_tries)
            return;
        services::clearerr(ANSI);
        current = static_cast<byte>(services::fgetc(ANSI));
    }

    // The loop ends on the indicators alone, never on the value -1, so a data
    // byte FFh is an ordinary character. A read error ends the data as the
    // end of the file does: after one, fgetc never again sets end-of-file.
    while (!data_ended(ANSI)) {
        if (current == 13)
            line_end();
        if (current == 10)
            line_end();
        // The wrap is deferred to the pass after column 79 was filled, so a
        // line of exactly 80 characters and its line feed take one line.
        if (X == 80) {
            X = 0;
            set_line(Y + 1);
        }

        bool read_next = true;
        if (current == 27) {
            const byte next = static_cast<byte>(services::fgetc(ANSI));
            if (next == '[') {
                DOCODE();
            } else {
                // A lone ESC is a glyph; the byte after it is handled in the
                // next pass as it stands, so it may start a sequence itself.
                store(27);
                current = next;
                read_next = false;
            }
        }
        if (read_next) {
            if (current != 0 && current != 10 && current != 13 && current != 27)
                store(current);
            current = static_cast<byte>(services::fgetc(ANSI));
        }

        // The display reads lines up to MAXY, so it never passes the last one.
        if (Y > MAXY)
            MAXY = static_cast<byte>(Y < lines ? Y : lines - 1);
    }
}
