/*
 * Sorts command-line words into options and operands against a table the caller supplies, and
 * writes the help text from that same table. parse goes through the words once, left to right: a
 * lookup finds the table entry, then one shared set of checks settles its value for short and long
 * forms alike. The first error ends the reading, so the caller has to look at error before using
 * the rest. Results point into the table, which therefore has to outlive them. bad_usage and
 * answer end the process and do not return.
 */
#include "cmdline/cmdline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "printable/printable.h"

namespace cmdline {
namespace {

// The least column, not a fixed one: a head of 17 characters or more pushes the help text further
// right.
constexpr std::size_t help_column = 18;

bool takes_value(const Option& option) { return option.value_name != nullptr; }

// A value that may be left out is written "[FORMAT]"; it is then only ever
// given after '=', so the next word stays an operand.
bool needs_value(const Option& option)
{
    return takes_value(option) && option.value_name[0] != '[';
}

struct Found {
    const Option* option = nullptr;
    std::string error;
};

// A whole name first (so --color is never ambiguous beside a --colors),
// then the options whose name or alias begins with what was typed. The
// messages quote the word as given, value and all.
Found find_long(std::span<const Option> table, std::string_view typed, std::string_view arg)
{
    // typed still carries its leading dashes, as the table's names do, so a bare "--" from "--=x"
    // is a prefix of every long name.
    Found found;
    for (const Option& option : table)
        if (option.name == typed || (!option.alias.empty() && option.alias == typed)) {
            found.option = &option;
            return found;
        }
    // An option goes in once even when its name and its alias both match, so it is never ambiguous
    // with itself.
    std::vector<const Option*> matches;
    for (const Option& option : table)
        if (option.name.starts_with(typed) ||
            (!option.alias.empty() && option.alias.starts_with(typed)))
            matches.push_back(&option);
    if (matches.size() == 1) {
        found.option = matches.front();
    } else if (matches.empty()) {
        found.error = "unknown option " + quoted(arg);
    } else {
        found.error = "option " + quoted(arg) + " is ambiguous:";
        for (const Option* option : matches)
            found.error +=
                std::string(option == matches.front() ? " " : ", ") + std::string(option->name);
    }
    return found;
}

const Option* find_short(std::span<const Option> table, char c)
{
    for (const Option& option : table)
        if (option.short_name != 0 && option.short_name == c)
            return &option;
    return nullptr;
}

bool among_choices(const char* choices, std::string_view value)
{
    // Whole items are compared, not substrings. With "auto, always" and the value "always", the
    // comma at 4 ends "auto", 6 characters are dropped, and the last item runs to the end because
    // substr accepts npos.
    for (std::string_view rest = choices;;) {
        const std::size_t comma = rest.find(", ");
        if (rest.substr(0, comma) == value)
            return true;
        if (comma == std::string_view::npos)
            return false;
        rest.remove_prefix(comma + 2);
    }
}

}  // namespace

std::string quoted(std::string_view outside) { return printable::quoted(outside); }

std::string unknown_value(const Given& given, std::string_view good)
{
    return "unknown value " + quoted(given.value) + " for " + std::string(given.option->name) +
           " (" + std::string(good) + ")";
}

Parsed parse(std::span<const Option> table, std::span<char* const> args)
{
    Parsed p;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" and an empty word are operands too, and so is everything after "--".
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            p.operands.push_back(args[i]);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        Given given{};
        bool has_value = false;
        if (arg[1] != '-') {
            // Short options stand alone: "-ab" is reported as unknown, neither split into two
            // options nor read as a value joined to its letter.
            given.option = arg.size() == 2 ? find_short(table, arg[1]) : nullptr;
            if (given.option == nullptr) {
                p.error = "unknown option " + quoted(arg);
                return p;
            }
        } else {
            // The first '=' splits the word, so "--x=a=b" has the value "a=b".
            const std::size_t eq = arg.find('=');
            Found found = find_long(table, arg.substr(0, eq), arg);
            if (found.option == nullptr) {
                p.error = std::move(found.error);
                return p;
            }
            given.option = found.option;
            if (eq != std::string_view::npos) {
                given.value = arg.substr(eq + 1);
                // Kept apart from the value itself, so that "--x=" counts as given, though empty.
                has_value = true;
            }
        }
        const Option& option = *given.option;
        // As getopt_long does, the word after an option that needs a value
        // is its value whatever it looks like.
        if (needs_value(option) && !has_value && i + 1 < args.size()) {
            // Stepping i here keeps the loop from reading the value again as an option or operand;
            // even "--" is consumed this way.
            given.value = args[++i];
            has_value = true;
        }
        if (needs_value(option) && !has_value) {
            p.error = std::string(option.name) + " needs a value: " + std::string(option.name) +
                      "=" + option.value_name;
        } else if (!takes_value(option) && has_value) {
            p.error = std::string(option.name) + " takes no value";
        } else if (option.choices != nullptr && has_value &&
                   !among_choices(option.choices, given.value)) {
            p.error = unknown_value(given, option.choices);
        } else {
            // An optional value left out also arrives here, with no check against the choices.
            p.options.push_back(given);
            continue;
        }
        return p;
    }
    return p;
}

namespace {

std::string option_head(const Option& option, std::string_view name)
{
    std::string head = "  ";
    if (option.short_name != 0 && name == option.name)
        head += std::string{'-', option.short_name} + ", ";
    head += name;
    // "[FORMAT]" becomes "[=FORMAT]": the opening bracket is skipped and the closing one comes
    // from value_name.
    if (option.value_name != nullptr && option.value_name[0] == '[')
        head += std::string("[=") + (option.value_name + 1);
    else if (option.value_name != nullptr)
        head += std::string("=") + option.value_name;
    return head;
}

void add_line(std::string& text, std::string head, std::size_t column, std::string_view help)
{
    // column must be at least the head's length, since resize would otherwise cut the head short.
    head.resize(column, ' ');
    text += head;
    for (;;) {
        const std::size_t end = help.find('\n');
        text += help.substr(0, end);
        text += '\n';
        if (end == std::string_view::npos)
            break;
        help.remove_prefix(end + 1);
        text.append(column, ' ');
    }
}

}  // namespace

std::string option_help(std::span<const Option> table)
{
    // One column for every option's help, past the widest head.
    std::size_t column = help_column;
    // Measures the same heads the second loop prints; the 2 keeps a gap before the help.
    for (const Option& option : table) {
        column = std::max(column, option_head(option, option.name).size() + 2);
        if (!option.alias.empty())
            column = std::max(column, option_head(option, option.alias).size() + 2);
    }
    std::string text;
    for (const Option& option : table) {
        add_line(text, option_head(option, option.name), column, option.help);
        if (!option.alias.empty())
            add_line(text, option_head(option, option.alias), column,
                     "the same as " + std::string(option.name));
    }
    return text +
           "A value follows its option after = or as the next word; a name may be\n"
           "shortened while no other option begins the same way; -- ends the options.\n";
}

void bad_usage(const char* program, const std::string& why)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program, why.c_str(),
                 program);
    std::exit(2);
}

void answer(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    // Output is buffered, so a full disk may show only at the flush; a failed write must not exit
    // with 0.
    std::exit(std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1);
}

}  // namespace cmdline
