#include "artview/artview.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "pc/backend.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "printable/printable.h"
#include "sauce/sauce.h"

namespace artview {
namespace {

// The status line and the notices: black on the PC's light grey, as a
// status bar of the time was.
constexpr pc::byte status_attr = 0x70;
// The SAUCE box: bright white on blue.
constexpr pc::byte box_attr = 0x1F;

// clang-format off
constexpr std::array<unsigned, 12> frame_steps = {5, 10, 15, 20, 25, 35, 50, 70, 100, 125, 150, 200};
// clang-format on

std::uint64_t now_ms()
{
    pc::Backend* b = pc::backend();
    return b != nullptr ? b->clock_ms() : 0;
}

int rows_seen()
{
    pc::Backend* b = pc::backend();
    const int rows = b != nullptr ? b->shown_rows() : pc::screen_rows;
    return std::clamp(rows, 1, pc::screen_rows);
}

// Everything is drawn from the display start 0, so a screen position is
// its cell of video memory.
std::uint16_t cell_of(int x, int y) { return static_cast<std::uint16_t>(y * pc::screen_cols + x); }

// A cell in the PC's colours alone: whatever own colours a picture left
// there must not show through text drawn over it.
void put(int x, int y, pc::byte ch, pc::byte attr)
{
    const std::uint16_t cell = cell_of(x, y);
    const auto ofs = static_cast<std::uint16_t>(cell * 2);
    pc::video(ofs) = ch;
    pc::video(static_cast<std::uint16_t>(ofs + 1)) = attr;
    pc::clear_cell_colours(cell);
}

// A picture's cell, with its own colours where the file named them (its
// attribute, the nearest of the sixteen, is for a backend without them).
void put(int x, int y, const art::Cell& c)
{
    put(x, y, c.ch, c.attr);
    if (c.rgb)
        pc::set_cell_colours(cell_of(x, y), c.fg, c.bg);
}

// What the viewer leaves behind it is the PC's screen alone: the menu a
// made list returns to is drawn over it in attributes only.
void clear_own_colours()
{
    for (int y = 0; y < pc::screen_rows; ++y)
        for (int x = 0; x < pc::screen_cols; ++x)
            pc::clear_cell_colours(cell_of(x, y));
}

// The window of the picture with (left, top) in the screen's top left;
// beyond the picture's edges the screen is blank.
void draw_picture(const art::Picture& picture, int top, int left)
{
    pc::set_display_start(0);
    for (int y = 0; y < pc::screen_rows; ++y)
        for (int x = 0; x < pc::screen_cols; ++x) {
            const int px = left + x;
            const int py = top + y;
            if (px < picture.width && py < picture.height) {
                put(x, y, picture.at(px, py));
            } else {
                put(x, y, ' ', 0x07);
            }
        }
}

// One row of text over the picture, cut to the screen and blank to its end.
void draw_line(int y, std::string_view text, pc::byte attr)
{
    for (int x = 0; x < pc::screen_cols; ++x) {
        const std::size_t i = static_cast<std::size_t>(x);
        const pc::byte ch = i < text.size() ? static_cast<pc::byte>(text[i]) : ' ';
        put(x, y, ch == 0 ? ' ' : ch, attr);
    }
}

void draw_box(const std::vector<std::string>& lines, int rows)
{
    // A blank row above and below the text, all within the rows seen.
    const int height = std::min(static_cast<int>(lines.size()) + 2, rows);
    for (int y = 0; y < height; ++y) {
        const int line = y - 1;
        const bool text = line >= 0 && line < static_cast<int>(lines.size()) && y < height - 1;
        draw_line(y, text ? " " + lines[static_cast<std::size_t>(line)] : std::string(), box_attr);
    }
}

std::string cut(std::string text, std::size_t width)
{
    if (text.size() > width)
        text.resize(width);
    return text;
}

std::string range(int first, int count, int total)
{
    const int last = std::min(first + count, total);
    return std::to_string(total == 0 ? 0 : first + 1) + "-" + std::to_string(last) + "/" +
           std::to_string(total);
}

// A field as stored (CP437, NUL-padded) for the screen.
std::string field(std::string_view stored) { return sauce::trimmed(stored); }

std::string labelled(const char* label, const std::string& value)
{
    std::string head = std::string(label) + ":";
    if (!value.empty())
        head.resize(16, ' ');
    return head + value;
}

// A name as the status line and the SAUCE box show it: its last part, the
// folders (or an archive's) before it are the person's to know.
std::string shown_name(std::string_view name)
{
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string_view::npos && slash + 1 < name.size())
        name.remove_prefix(slash + 1);
    return printable::outside(name, false);
}

bool is(pc::Keystroke k, pc::Keystroke want) { return k.ch == want.ch && k.scan == want.scan; }

}  // namespace

unsigned faster(unsigned frame_ms)
{
    unsigned out = frame_steps.front();
    for (unsigned step : frame_steps)
        if (step < frame_ms)
            out = step;
    return out;
}

unsigned slower(unsigned frame_ms)
{
    for (unsigned step : frame_steps)
        if (step > frame_ms)
            return step;
    return frame_steps.back();
}

std::string status_text(const art::Picture& picture, std::string_view name, int top, int left,
                        int rows)
{
    std::string where = "lines " + range(top, rows, picture.height);
    if (picture.width > pc::screen_cols)
        where += " cols " + range(left, pc::screen_cols, picture.width);
    const std::string title = picture.sauce.status == sauce::Status::none
                                  ? std::string()
                                  : field(picture.sauce.record.title);
    // The keys said in full where the name and title still fit whole.
    const std::string whole_name = shown_name(name);
    const std::size_t head = 1 + whole_name.size() + (title.empty() ? 0 : 3 + title.size());
    std::string tail = " | " + where + " | Spc:pause +-:speed i:info n/p:file q:quit";
    if (head + tail.size() > pc::screen_cols)
        tail = " | " + where + " | Spc +- i n p q ?";
    const std::size_t room =
        tail.size() + 1 < pc::screen_cols ? pc::screen_cols - 1 - tail.size() : 0;
    // The name and the title share what is left, the name first.
    std::string shown = whole_name;
    if (!title.empty() && shown.size() + 3 + title.size() > room)
        shown =
            cut(shown, std::max(room / 2, room > title.size() + 3 ? room - title.size() - 3 : 0));
    shown = cut(shown, room);
    std::string text = " " + shown;
    if (!title.empty() && room > shown.size() + 3)
        text += " | " + cut(title, room - shown.size() - 3);
    return cut(text + tail, pc::screen_cols);
}

std::vector<std::string> sauce_lines(const art::Picture& picture, std::string_view name)
{
    std::vector<std::string> lines;
    lines.push_back(shown_name(name) + ":");
    const sauce::Result& r = picture.sauce;
    if (r.status == sauce::Status::none) {
        lines.push_back("  no SAUCE record");
    } else {
        for (const std::string& p : r.problems)
            lines.push_back("  malformed SAUCE record: " + p);
        const sauce::Record& rec = r.record;
        const std::string date = sauce::iso_date(rec.date);
        const bool size = sauce::has_text_size(rec.data_type, rec.file_type);
        const bool flags = sauce::has_text_flags(rec.data_type, rec.file_type);
        const unsigned width = rec.data_type == 5 ? 2u * rec.file_type : rec.tinfo[0];
        lines.push_back("  " + labelled("title", field(rec.title)));
        lines.push_back("  " + labelled("author", field(rec.author)));
        lines.push_back("  " + labelled("group", field(rec.group)));
        lines.push_back("  " + labelled("date", date.empty() ? field(rec.date) : date));
        if (size || rec.data_type == 5)
            lines.push_back("  " + labelled("width", std::to_string(width)));
        if (flags) {
            // In the order pakcat --info lists them.
            lines.push_back("  " +
                            labelled("iCE colours", sauce::ice_colours(rec.flags) ? "yes" : "no"));
            lines.push_back("  " + labelled("letter spacing", sauce::letter_spacing(rec.flags)));
            lines.push_back("  " + labelled("aspect ratio", sauce::aspect_ratio(rec.flags)));
            lines.push_back("  " + labelled("font", field(rec.font)));
        }
        if (!rec.comments.empty()) {
            lines.push_back("  comments:");
            for (const std::string& c : rec.comments)
                lines.push_back("    " + field(c));
        }
    }
    lines.push_back("");
    lines.push_back("  any key goes back to the picture");
    for (std::string& line : lines)
        line = cut(line, pc::screen_cols - 2);
    return lines;
}

bool parse_baud(std::string_view text, unsigned& baud)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != text.npos)
        return false;
    const unsigned n = static_cast<unsigned>(std::stoul(std::string(text)));
    if (n != 0 && (n < slowest_baud || n > fastest_baud))
        return false;
    baud = n;
    return true;
}

void arrive(std::string_view bytes, std::string_view name, Reader read, unsigned baud)
{
    if (baud == 0)
        return;
    // Frames as often as the display's, or as each byte comes on a slower
    // line.
    constexpr std::uint64_t frame_ms = 25;
    const std::uint64_t start = now_ms();
    std::uint64_t drawn = ~std::uint64_t{0};
    for (;;) {
        const std::uint64_t count =
            std::min<std::uint64_t>(arrived(now_ms() - start, baud), bytes.size());
        if (count >= bytes.size())
            return;
        if (count != drawn) {
            const art::Picture so_far = read(bytes.substr(0, count), name);
            pc::set_blink(!so_far.ice);
            pc::set_palette(so_far.palette);
            draw_picture(so_far, std::max(0, so_far.height - rows_seen()), 0);
            drawn = count;
        }
        const std::uint64_t next = start + arrival_ms(count + 1, baud);
        const std::uint64_t now = now_ms();
        pc::wait_ms(static_cast<unsigned>(
            std::clamp<std::uint64_t>(next > now ? next - now : 1, 1, frame_ms)));
        if (pc::key_waiting()) {
            pc::read_key();
            return;
        }
    }
}

Next show(const art::Picture& picture, std::string_view name, Settings& settings)
{
    pc::set_blink(!picture.ice);
    pc::set_palette(picture.palette);
    struct Restore {
        ~Restore()
        {
            pc::set_blink(true);
            pc::set_palette(pc::pc_palette);
            clear_own_colours();
        }
    } restore;

    // A key typed while the file was read must not act on a picture not
    // yet seen, as in the program's display.
    while (pc::key_waiting())
        pc::read_key();

    // The scroll runs as the PC's display ran it: only a picture taller
    // than the PC's screen moves by itself. How far it can be moved is
    // what the terminal shows, so that 80x24 reaches the last row too.
    const bool scrolls = picture.height > pc::screen_rows;
    const int max_left = std::max(0, picture.width - pc::screen_cols);
    int top = 0;
    int left = 0;
    int step = 1;
    bool paused = false;

    enum class Line { none, status, speed };
    Line line = Line::status;
    std::uint64_t line_until = now_ms() + status_ms;

    // What a key does; a Next when it ends the picture.
    const auto act = [&](pc::Keystroke k, int rows, int max_top) -> std::optional<Next> {
        if (is(k, pc::keys::Esc) || k.ch == 'q' || k.ch == 'Q')
            return Next::end;
        if (is(k, pc::keys::Enter) || k.ch == 'n' || k.ch == 'N')
            return Next::next;
        if (is(k, pc::keys::Backspace) || k.ch == 'p' || k.ch == 'P')
            return Next::previous;
        if (is(k, pc::keys::Space)) {
            paused = !paused;
        } else if (is(k, pc::keys::Up)) {
            paused = true;
            top = std::max(0, top - 1);
        } else if (is(k, pc::keys::Down)) {
            paused = true;
            top = std::min(max_top, top + 1);
        } else if (is(k, pc::keys::PgUp)) {
            paused = true;
            top = std::max(0, top - rows);
        } else if (is(k, pc::keys::PgDn)) {
            paused = true;
            top = std::min(max_top, top + rows);
        } else if (is(k, pc::keys::Home)) {
            paused = true;
            top = 0;
        } else if (is(k, pc::keys::End)) {
            paused = true;
            top = max_top;
        } else if (is(k, pc::keys::Left)) {
            left = std::max(0, left - pan_columns);
        } else if (is(k, pc::keys::Right)) {
            if (left >= max_left)
                return Next::next;
            left = std::min(max_left, left + pan_columns);
        } else if (k.ch == '+' || k.ch == '-') {
            settings.frame_ms = k.ch == '+' ? faster(settings.frame_ms) : slower(settings.frame_ms);
            line = Line::speed;
            line_until = now_ms() + speed_notice_ms;
        } else if (k.ch == 'i' || k.ch == 'I') {
            // Over the picture, which holds still, until a key; that key
            // only takes the box away.
            draw_picture(picture, top, left);
            draw_box(sauce_lines(picture, name), rows);
            pc::read_key();
        } else {
            // '?', and any key it does not know: what the keys are.
            line = Line::status;
            line_until = now_ms() + status_ms;
        }
        // A move by hand turns the scroll the way it can go on.
        if (top >= max_top)
            step = -1;
        else if (top <= 0)
            step = 1;
        return std::nullopt;
    };

    bool idle = false;
    for (;;) {
        const int rows = rows_seen();
        const int max_top = std::max(0, picture.height - rows);
        top = std::clamp(top, 0, max_top);
        // Idle, nothing changes until a key: the screen is shown and the
        // wait for it costs nothing.
        if (idle)
            if (const auto next = act(pc::read_key(), rows, max_top))
                return *next;
        while (pc::key_waiting())
            if (const auto next = act(pc::read_key(), rows, max_top))
                return *next;

        draw_picture(picture, top, left);
        if (line != Line::none && now_ms() >= line_until)
            line = Line::none;
        if (line == Line::status)
            draw_line(rows - 1, status_text(picture, name, top, left, rows), status_attr);
        else if (line == Line::speed)
            draw_line(rows - 1, " frame " + std::to_string(settings.frame_ms) + " ms", status_attr);

        const bool moving = scrolls && !paused && max_top > 0;
        if (moving) {
            top += step;
            if (top >= max_top)
                step = -1;
            if (top <= 0)
                step = 1;
        }
        idle = !moving && line == Line::none;
        if (!idle)
            pc::wait_ms(settings.frame_ms);
    }
}

}  // namespace artview
