// pakshow in a web page: the pack's files are in the program's current
// folder, as on the PC; the page starts the program and is told when it has
// ended, so it can offer to start it again.
#include "pc/pc.h"
#include "pc/web/backend.h"
#include "viewer/PAKSHOW.h"

int main()
{
    pc::install(pc::web::backend());
    PAKSHOW::main();
    pc::show();  // mode 3's blank screen, as the PC left it
    pc::web::ended();
    return 0;
}
