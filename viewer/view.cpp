// VIEW: one catalogue entry, opened, loaded and shown. Kept apart from the
// loader so that the companion tools take the loader without the catalogue.
#include "text/TEXT.h"
#include "viewer/PAKSHOW.h"

void VIEW(std::int16_t Num)
{
    if (Num < 0 || Num >= ENTRIES)
        return;

    viewer::reset_fields();
    CLRTXTSCR(0, 0);
    CLEARSCR();

    ANSI = services::fopen(OPENNAME[Num], OPENMODE[Num]);
    if (ANSI == nullptr)
        return;
    viewer::load(ANSI);
    services::fclose(ANSI);
    // Nothing reads the closed stream; no pointer to it is left lying about.
    ANSI = nullptr;

    MORE();
}
