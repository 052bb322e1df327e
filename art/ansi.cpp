// ANSI text as the scene's editors and viewers draw it: the sequences and
// cursor rules of the pack's loader, over a picture as wide as the art says
// and as tall as it is, a NUL drawn as a blank, PabloDraw's 24-bit colour
// sequences, and for PCBoard files their @X colour codes.
#include <algorithm>

#include "art/formats.h"
#include "pc/pc.h"

namespace art::detail {
namespace {

// ANSI colour order (red first) to PC colour numbers (blue first).
constexpr const auto& pc_colour = pc::ansi_pc_colour;

constexpr byte ctrl_z = 0x1A;
constexpr int max_params = 16;
// A parameter past this is as large as any picture can use.
constexpr int max_number = 99999;

struct Params {
    int value[max_params];
    int count = 0;  // parameters given: one more than the ";" read
    bool any = false;
};

class Interpreter {
public:
    Interpreter(const Input& in, Picture& p, bool pcboard)
        : in_(in), p_(p), pcboard_(pcboard), width_(p.width)
    {
        const std::uint64_t most = in.options->max_cells / static_cast<std::uint64_t>(width_);
        max_lines_ = static_cast<int>(std::min<std::uint64_t>(most, 1u << 30));
        update_pen();
    }

    void run()
    {
        const std::string_view d = in_.data;
        std::size_t i = 0;
        while (i < d.size()) {
            const byte c = static_cast<byte>(d[i]);
            if (c == ctrl_z)
                break;
            ++i;
            if (c == '\r') {
                x_ = 0;
                continue;
            }
            if (c == '\n') {
                x_ = 0;
                ++y_;
                continue;
            }
            // The wrap waits for the character after the last column, so a
            // line of exactly the width and its line end take one line.
            if (x_ >= width_) {
                x_ = 0;
                ++y_;
            }
            if (c == 27) {
                if (i < d.size() && d[i] == '[') {
                    i = sequence(i + 1);
                    continue;
                }
                // A lone ESC is a glyph; the byte after it stands as it is.
                store(27);
                continue;
            }
            if (pcboard_ && c == '@') {
                if (const std::size_t used = pcboard_code(d.substr(i - 1)); used != 0) {
                    i += used - 1;
                    continue;
                }
            }
            store(c);
        }
        if (cut_)
            p_.notes.push_back("the picture is cut at " + std::to_string(max_lines_) +
                               " lines, the most " + std::to_string(width_) +
                               "-column lines a picture holds");
    }

private:
    // ---- cells -------------------------------------------------------------

    // Line y there to be written, the lines before it blank; false past the
    // most lines a picture holds.
    bool reach(int y)
    {
        if (y < p_.height)
            return true;
        if (y >= max_lines_) {
            cut_ = true;
            return false;
        }
        p_.cells.resize(static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(width_), blank_);
        p_.height = y + 1;
        return true;
    }

    void store(byte ch)
    {
        if (reach(y_)) {
            Cell& cell = p_.at(x_, y_);
            cell = pen_;
            cell.ch = ch;
        }
        ++x_;
    }

    void erase_to_end_of_line()
    {
        if (!reach(y_))
            return;
        Cell blank = pen_;
        blank.ch = ' ';
        // A sequence is read with the cursor inside the line: a wrap past
        // the last column comes before it.
        std::fill_n(&p_.at(x_, y_), width_ - x_, blank);
    }

    void clear_picture()
    {
        blank_ = pen_;
        blank_.ch = ' ';
        std::fill(p_.cells.begin(), p_.cells.end(), blank_);
        x_ = 0;
        y_ = 0;
    }

    // ---- rendition ---------------------------------------------------------

    void update_pen()
    {
        attr_ = static_cast<byte>(blink_ * 128 + back_ * 16 + bold_ * 8 + fore_);
        pen_ = Cell{};
        pen_.attr = attr_;
        if (!fg_rgb_ && !bg_rgb_)
            return;
        const int bg_last = in_.ice ? 15 : 7;
        const int bg_index = (attr_ >> 4) & bg_last;
        pen_.rgb = true;
        pen_.fg = fg_rgb_ ? fg_ : p_.palette[attr_ & 15];
        pen_.bg = bg_rgb_ ? bg_ : p_.palette[static_cast<std::size_t>(bg_index)];
        // For whatever shows the sixteen colours only.
        const byte f = fg_rgb_ ? nearest(p_.palette, fg_) : attr_ & 15;
        const byte b = bg_rgb_ ? nearest(p_.palette, bg_, bg_last) : static_cast<byte>(bg_index);
        pen_.attr = static_cast<byte>((attr_ & (in_.ice ? 0 : 0x80)) | b << 4 | f);
    }

    void rendition(const Params& ps)
    {
        for (int k = 0; k < std::max(ps.count, 1); ++k) {
            const int n = ps.value[k];
            if (n == 0) {
                fore_ = 7;
                back_ = 0;
                bold_ = 0;
                blink_ = 0;
                fg_rgb_ = bg_rgb_ = false;
            } else if (n == 1) {
                bold_ = 1;
            } else if (n == 5) {
                blink_ = 1;
            } else if (n >= 30 && n <= 37) {
                fore_ = pc_colour[n - 30];
                fg_rgb_ = false;
            } else if (n >= 40 && n <= 47) {
                back_ = pc_colour[n - 40];
                bg_rgb_ = false;
            }
        }
        update_pen();
    }

    // PabloDraw's ESC[0;R;G;Bt (background) and ESC[1;R;G;Bt (foreground).
    void true_colour(const Params& ps)
    {
        if (ps.count != 4 || ps.value[0] > 1)
            return;
        const pc::Rgb c{static_cast<byte>(std::min(ps.value[1], 255)),
                        static_cast<byte>(std::min(ps.value[2], 255)),
                        static_cast<byte>(std::min(ps.value[3], 255))};
        if (ps.value[0] == 1) {
            fg_ = c;
            fg_rgb_ = true;
        } else {
            bg_ = c;
            bg_rgb_ = true;
        }
        update_pen();
    }

    // ---- sequences ---------------------------------------------------------

    int down(int from, int n) const { return std::min(from + n, max_lines_); }

    // A final byte with no parameter before it, where it is one of the short
    // forms; a lone "A" to "D" moves by one, where a parameter 0 moves by 0.
    bool short_form(byte end)
    {
        switch (end) {
        case 'H':
        case 'f': x_ = y_ = 0; return true;
        case 'A': y_ = std::max(y_ - 1, 0); return true;
        case 'B': y_ = down(y_, 1); return true;
        case 'C': x_ = std::min(x_ + 1, width_ - 1); return true;
        case 'D': x_ = std::max(x_ - 1, 0); return true;
        case 's':
            save_x_ = x_;
            save_y_ = y_;
            return true;
        case 'u':
            x_ = save_x_;
            y_ = save_y_;
            return true;
        case 'K': erase_to_end_of_line(); return true;
        default: return false;
        }
    }

    void with_parameters(byte end, const Params& ps)
    {
        const int n = ps.value[0];
        switch (end) {
        case 'H':
        case 'f': {
            // Line first, then column, both from 1; 0 or none is 1.
            const int column = ps.count > 1 ? ps.value[1] : 0;
            x_ = std::min(column == 0 ? 0 : column - 1, width_ - 1);
            y_ = down(0, n == 0 ? 0 : n - 1);
            break;
        }
        case 'A': y_ = std::max(y_ - n, 0); break;
        case 'B': y_ = down(y_, n); break;
        case 'C': x_ = std::min(x_ + n, width_ - 1); break;
        case 'D': x_ = std::max(x_ - n, 0); break;
        case 'J':
            if (n == 2)
                clear_picture();
            break;
        case 'm': rendition(ps); break;
        case 't': true_colour(ps); break;
        default: break;
        }
    }

    // The sequence after ESC "[" from i; gives where the data goes on. One
    // that is unfinished at the end of the data has no effect.
    std::size_t sequence(std::size_t i)
    {
        const std::string_view d = in_.data;
        Params ps{};
        int k = 0;  // the parameter being read
        // A parameter's number is its leading digits, as atoi reads them.
        bool digits_done = false;
        for (; i < d.size(); ++i) {
            const byte ch = static_cast<byte>(d[i]);
            if (ch == ctrl_z)
                return d.size();
            if (ch == '\r')
                continue;
            if (ch >= 0x40 && ch <= 0x7E) {
                ps.count = ps.any ? std::min(k + 1, max_params) : 0;
                if (!ps.any && short_form(ch))
                    return i + 1;
                with_parameters(ch, ps);
                return i + 1;
            }
            ps.any = true;
            if (ch == ';') {
                // Past the last one kept, parameters are dropped.
                k = std::min(k + 1, max_params);
                digits_done = false;
                continue;
            }
            if (k >= max_params)
                continue;
            if (ch >= '0' && ch <= '9' && !digits_done)
                ps.value[k] = std::min(ps.value[k] * 10 + (ch - '0'), max_number);
            else
                digits_done = true;
        }
        return i;
    }

    // @X followed by two hex digits (background, foreground), and @CLS@.
    // Gives the bytes used, 0 when this @ starts no code.
    std::size_t pcboard_code(std::string_view s)
    {
        auto hex = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                          : -1;
        };
        if (s.size() >= 4 && (s[1] == 'X' || s[1] == 'x') && hex(s[2]) >= 0 && hex(s[3]) >= 0) {
            const int bg = hex(s[2]), fg = hex(s[3]);
            fore_ = static_cast<byte>(fg & 7);
            bold_ = static_cast<byte>(fg >> 3);
            back_ = static_cast<byte>(bg & 7);
            blink_ = static_cast<byte>(bg >> 3);
            fg_rgb_ = bg_rgb_ = false;
            update_pen();
            return 4;
        }
        if (s.size() >= 5 && s.substr(0, 5) == "@CLS@") {
            clear_picture();
            return 5;
        }
        return 0;
    }

    const Input& in_;
    Picture& p_;
    bool pcboard_;
    int width_;
    int max_lines_ = 0;
    bool cut_ = false;

    int x_ = 0, y_ = 0;
    int save_x_ = 0, save_y_ = 0;
    byte fore_ = 7, back_ = 0, bold_ = 0, blink_ = 0, attr_ = 7;
    bool fg_rgb_ = false, bg_rgb_ = false;
    pc::Rgb fg_{}, bg_{};
    Cell pen_{};
    // What a line the picture grows by holds: a blank in the colours of the
    // last clear.
    Cell blank_{};
};

void run(const Input& in, Picture& p, bool pcboard)
{
    p.width = 80;
    if (in.sauce_width > 0)
        p.width = in.sauce_width;
    p.ice = in.ice;
    Interpreter(in, p, pcboard).run();
}

}  // namespace

void read_ansi(const Input& in, Picture& p) { run(in, p, false); }

void read_pcboard(const Input& in, Picture& p) { run(in, p, true); }

}  // namespace art::detail
