// pakshow --baud for the pack's own program: each file the program loads
// is paced as its bytes would arrive over a serial line, and the virtual
// screen is shown as it fills. The program itself is not changed: it reads
// its file as ever, and its display takes over once the load is done.
#pragma once

namespace arrival {

// From now on (0: never), for every file the program reads.
void pace_loads(unsigned baud);

}  // namespace arrival
