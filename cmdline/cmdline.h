// The command lines of pakshow and pakcat: each program keeps one table of
// its options, and this reads argv against it and writes the help from it,
// so that an option added to a table is parsed, checked and documented in
// --help by that one row.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cmdline {

struct Option {
    int id;                 // the program's own name for the option
    std::string_view name;  // "--color"
    char short_name;        // 'h', or 0
    // "MODE" for --color=MODE; nullptr for a flag; "[FORMAT]" for a value
    // that may be left out (--info or --info=json).
    const char* value_name;
    // The help text; each '\n' starts a new line under the first.
    const char* help;
    // The words the value must be one of ("lit, dark"), checked here and
    // named when another is given; nullptr when the program checks it.
    const char* choices = nullptr;
    // Another spelling of the same option ("--colour"); it has a help line
    // of its own pointing to the first.
    std::string_view alias = {};
};

struct Given {
    const Option* option;
    std::string_view value;  // empty for a flag
};

struct Parsed {
    std::vector<Given> options;         // in command-line order
    std::vector<const char*> operands;  // the rest, "-" among them
    // Why the command line is wrong, ready to print after "program: ";
    // outside text in it is already made printable. Empty when it is right.
    std::string error;
};

// Reads args (argv without argv[0]) as getopt_long does: "--" ends the
// options, "-" is an operand, options and operands may be mixed; a long
// option may be shortened to any prefix that names only it, and takes a
// value as --name=VALUE or --name VALUE (a value that may be left out only
// as --name=VALUE). Stops at the first error.
Parsed parse(std::span<const Option> table, std::span<char* const> args);

// "unknown value 'X' for --name (good)": for a value the program refused;
// good says what it takes ("1 to 8").
std::string unknown_value(const Given& given, std::string_view good);

// The option lines of a help text, from the table, and how they are given.
std::string option_help(std::span<const Option> table);

// "name" in quotes, made printable: for outside text in messages.
std::string quoted(std::string_view outside);

// One line on stderr, then the hint, then exit status 2. Nothing else is
// printed and nothing has been touched.
[[noreturn]] void bad_usage(const char* program, const std::string& why);

// Text for stdout (the help, the version), then exit: 0, or 1 when it could
// not be written.
[[noreturn]] void answer(const std::string& text);

}  // namespace cmdline
