/*
 * Runs the menu of a made list in groups of ENTRIES slots. Each group is copied by install into
 * the program's global tables, and the loop turns keys into moves, group changes or an opened
 * entry. The current group and slot are the state these steps share, and a group's tables must be
 * in place before its menu is drawn or a slot viewed. Apart from the menu, an entry's stored bytes
 * can be fetched from the services' members or, failing that, from disk.
 */
#include "packs/madelist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "catalog/artfolder.h"
#include "fdread/fdread.h"
#include "services/services.h"
#include "text/TEXT.h"
#include "viewer/PAKSHOW.h"

namespace packs {

namespace {

constexpr int tab = 9;
constexpr int shift_tab_scan = 15;

class Menu {
public:
    Menu(const catalog::Pack& pack, const Opener& open)
        : pack_(pack), open_(open), groups_(catalog::group_count(pack.made.size()))
    {}

    void run()
    {
        DEFCURS(0, 255);
        show_group(0);
        loop();
        BIOSMODE(3);
    }

private:
    void set_group(int group)
    {
        group_ = group;
        install(catalog::group_of(pack_.made, group),
                catalog::group_menu(pack_.menu, pack_.menu_drawn, group, groups_));
    }

    void show_group(int group)
    {
        set_group(group);
        MENUANSI();
        num_ = 0;
        REDRAW(0);
    }

    int listed() const { return static_cast<int>(pack_.made.size()); }

    // The program's keys within the group, as its own loop takes them: a
    // key's scan code after the 0 of an extended key acts as the character
    // with that code. Tab and Shift+Tab are new, and told apart exactly.
    void loop()
    {
        bool extended = false;
        for (;;) {
            const int got = services::getch();
            const bool after_zero = extended;
            // A 0 marks the next byte as a scan code, and holds for that one byte only: after_zero
            // tells Tab (9 alone) from scan code 9, and Shift+Tab (0, then 15) from a plain 15.
            extended = got == 0;
            const auto key = static_cast<signed char>(got);
            if (key == tab && !after_zero) {
                if (groups_ > 1)
                    show_group((group_ + 1) % groups_);
                continue;
            }
            if (key == shift_tab_scan && after_zero) {
                // Adding groups_ keeps the sum from going negative: with 3 groups, group 0 gives
                // (0 + 3 - 1) % 3 = 2, the last.
                if (groups_ > 1)
                    show_group((group_ + groups_ - 1) % groups_);
                continue;
            }
            switch (key) {
            case 27: return;
            case 13:
                // The index counts over the whole list: with 27 entries a group, slot 5 of group 2
                // is 2 * 27 + 5 = 59, which open splits back with / and %.
                if (!open(group_ * ENTRIES + num_))
                    return;
                break;
            case 72: move(num_ - 1); break;
            case 80: move(num_ + 1); break;
            case 73: move(num_ - 9); break;
            case 81: move(num_ + 9); break;
            case 71: move(0); break;
            case 79: move(26); break;
            default: break;
            }
        }
    }

    void move(int num)
    {
        // Clamped, not wrapped: 9 down from slot 20 asks for 29 and stops at 26.
        num_ = num < 0 ? 0 : num > 26 ? 26 : num;
        REDRAW(static_cast<signed char>(num_));
    }

    // Opens the entry and whatever the opener asks for after it; false
    // when the person asked to quit.
    bool open(int index)
    {
        for (;;) {
            const int slot = index % ENTRIES;
            // Stepping past the group's edge from a picture: the menu is
            // drawn for the new group only when it is seen again.
            if (index / ENTRIES != group_)
                set_group(index / ENTRIES);
            num_ = slot;
            Next next = Next::menu;
            // A short last group has slots past the list's end; they must not index made, and next
            // stays menu for them.
            if (index < listed())
                next = open_(Choice{index, slot, &pack_.made[static_cast<std::size_t>(index)]});
            else
                VIEW(static_cast<std::int16_t>(slot));  // a blank entry, as the program has it
            if (next == Next::quit)
                return false;
            // From index 26 this goes on to 27, slot 0 of the next group. At either end of the
            // list the request falls through to the menu instead.
            if (next == Next::next && index + 1 < listed()) {
                ++index;
                continue;
            }
            if (next == Next::previous && index > 0) {
                --index;
                continue;
            }
            MENUANSI();
            REDRAW(static_cast<signed char>(num_));
            return true;
        }
    }

    const catalog::Pack& pack_;
    const Opener& open_;
    const int groups_;
    int group_ = 0;
    int num_ = 0;
};

}  // namespace

Next program_view(const Choice& choice)
{
    VIEW(static_cast<std::int16_t>(choice.slot));
    return Next::menu;
}

std::optional<std::string> bytes_of(const Choice& choice, std::string& why)
{
    const std::string& name = choice.entry->file;
    if (const auto member = services::find_member(name.c_str()))
        return std::string(member->substr(0, viewer::max_load_bytes));
    // O_NONBLOCK keeps a FIFO without a writer from holding up the open; the check below, made on
    // the descriptor itself, then turns it away.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    auto data = fdread::read_up_to(fd, viewer::max_load_bytes, why);
    ::close(fd);
    return data;
}

void run_made_list(const catalog::Pack& pack, const Opener& open) { Menu(pack, open).run(); }

// Needs at least ENTRIES entries, blank ones included, and a menu of at least sizeof MENU bytes,
// as the copies take fixed lengths without looking.
void install(const std::vector<catalog::Entry>& entries, const std::string& menu)
{
    // OPENNAME keeps bare pointers into these strings, so they must outlive the call; they hold
    // until the next install assigns the slots anew.
    static std::array<std::string, ENTRIES> names;
    for (int i = 0; i < ENTRIES; ++i) {
        const catalog::Entry& e = entries[static_cast<std::size_t>(i)];
        std::memcpy(FLIST[i], e.display.data(), sizeof FLIST[i]);
        std::memcpy(ALIST[i], e.author.data(), sizeof ALIST[i]);
        std::memcpy(DLIST[i], e.description.data(), sizeof DLIST[i]);
        names[static_cast<std::size_t>(i)] = e.file;
        OPENNAME[i] = names[static_cast<std::size_t>(i)].c_str();
        OPENMODE[i] = "r";
    }
    std::memcpy(MENU, menu.data(), sizeof MENU);
}

}  // namespace packs
