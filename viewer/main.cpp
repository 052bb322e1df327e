// pakshow: the pack's menu and its art in this terminal. Art is read from the
// current directory, as it always was; the command line is not read, apart
// from the two questions a Unix user may ask before starting it.
#include <cstdio>
#include <cstring>

#include "pc/backend.h"
#include "pc/terminal/backend.h"
#include "viewer/PAKSHOW.h"

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("usage: pakshow\n"
                  "Shows the art pack's menu; run it in the folder that holds the pack's art.\n"
                  "Up, Down, Page Up, Page Down, Home, End: choose; Enter: view (any key ends\n"
                  "the picture); Esc: quit.");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("pakshow " PAKSHOW_VERSION);
        return 0;
    }

    // The backend says itself why it cannot run (not a terminal, unknown
    // TERM) before it touches anything.
    pc::Backend* b = pc::term::start("pakshow");
    if (b == nullptr)
        return 1;
    pc::install(b);
    PAKSHOW::main();
    pc::show();  // the last state, mode 3's blank screen, is seen too
    pc::term::stop();
    return 0;
}
