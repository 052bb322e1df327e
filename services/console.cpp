// Key input and the wait, over the stand-in PC's keyboard buffer and clock.
#include "pc/pc.h"
#include "services/services.h"

namespace services {

namespace {

// The scan code of an extended key whose 0 getch has returned; it belongs to
// the machine of the generation it was read from.
int pending = -1;
std::uint32_t pending_generation = 0;

bool have_pending()
{
    if (pending >= 0 && pending_generation != pc::generation())
        pending = -1;
    return pending >= 0;
}

}  // namespace

int getch()
{
    if (have_pending()) {
        const int scan = pending;
        pending = -1;
        return scan;
    }
    const pc::Keystroke k = pc::read_key();
    if (k.ch == 0) {
        pending = k.scan;
        pending_generation = pc::generation();
        return 0;
    }
    return k.ch;
}

int kbhit() { return (have_pending() || pc::key_waiting()) ? 1 : 0; }

void delay(unsigned ms) { pc::wait_ms(ms); }

}  // namespace services
