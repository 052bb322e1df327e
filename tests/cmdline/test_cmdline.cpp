// The command-line reader against a table shaped like the programs': what
// each way of writing an option reads as, and what each mistake says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/cmdline.h"

namespace {

enum Id { color, cells, info, blink, scale, pack, help, version };

const cmdline::Option table[] = {
    {color, "--color", 0, "MODE", "colours", "auto, 16, none", "--colour"},
    {cells, "--cells", 0, nullptr, "cells"},
    {info, "--info", 0, "[FORMAT]", "info", "text, json"},
    {blink, "--blink", 0, "PHASE", "blink", "lit, dark"},
    {scale, "--scale", 0, "N", "scale"},
    {pack, "--pack", 0, "DIR", "pack"},
    {help, "--help", 'h', nullptr, "help"},
    {version, "--version", 0, nullptr, "version"},
};

// "id=value" for each option given, then "| operand" for each operand, or
// the error alone.
std::string read(std::vector<std::string> words)
{
    std::vector<char*> args;
    for (std::string& w : words)
        args.push_back(w.data());
    const cmdline::Parsed p = cmdline::parse(table, args);
    if (!p.error.empty())
        return "error: " + p.error;
    std::string out;
    for (const cmdline::Given& g : p.options)
        out += std::string(g.option->name) + "=" + std::string(g.value) + " ";
    for (const char* operand : p.operands)
        out += std::string("| ") + operand + " ";
    return out;
}

TEST(Cmdline, ReadsOptionsAsGetoptLongDoes)
{
    struct Case {
        std::vector<std::string> args;
        std::string read;
    };
    const Case cases[] = {
        {{"--color=16", "A"}, "--color=16 | A "},
        {{"--color", "16", "A"}, "--color=16 | A "},
        {{"A", "--color", "none", "B"}, "--color=none | A | B "},
        // the word after is the value whatever it looks like
        {{"--pack", "--cells"}, "--pack=--cells "},
        {{"--pack", "-"}, "--pack=- "},
        // a value that may be left out is only ever after '='
        {{"--info", "json"}, "--info= | json "},
        {{"--info=json"}, "--info=json "},
        // the alias, and prefixes of a name or of its alias
        {{"--colour=auto"}, "--color=auto "},
        {{"--col", "16"}, "--color=16 "},
        {{"--colo=16"}, "--color=16 "},
        {{"--colou=16"}, "--color=16 "},
        {{"--ver"}, "--version= "},
        {{"--b", "dark"}, "--blink=dark "},
        {{"--ce"}, "--cells= "},
        {{"-h"}, "--help= "},
        // -- ends the options; - is an operand
        {{"--", "--cells", "-h"}, "| --cells | -h "},
        {{"-", "--cells"}, "--cells= | - "},
        {{"--scale", "9"}, "--scale=9 "},
        // mistakes
        {{"--c"}, "error: option '--c' is ambiguous: --color, --cells"},
        {{"--bogus"}, "error: unknown option '--bogus'"},
        {{"--colors"}, "error: unknown option '--colors'"},
        {{"-x"}, "error: unknown option '-x'"},
        {{"-hh"}, "error: unknown option '-hh'"},
        {{"--color"}, "error: --color needs a value: --color=MODE"},
        {{"A", "--pack"}, "error: --pack needs a value: --pack=DIR"},
        {{"--cells=yes"}, "error: --cells takes no value"},
        {{"--ce=yes"}, "error: --cells takes no value"},
        {{"--blink=off"}, "error: unknown value 'off' for --blink (lit, dark)"},
        {{"--colour", "rainbow"}, "error: unknown value 'rainbow' for --color (auto, 16, none)"},
        {{"--info="}, "error: unknown value '' for --info (text, json)"},
        {{"--blink=li"}, "error: unknown value 'li' for --blink (lit, dark)"},
        {{"--blink=\x1b[2J"}, "error: unknown value '\\e[2J' for --blink (lit, dark)"},
        // the first mistake ends the reading; what came before it stands
        {{"--cells", "--bogus", "--nope"}, "error: unknown option '--bogus'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.args), c.read) << c.args.front();
}

TEST(Cmdline, UnknownValueNamesWhatIsTaken)
{
    const cmdline::Given given{&table[4], "0"};
    EXPECT_EQ(cmdline::unknown_value(given, "1 to 8"), "unknown value '0' for --scale (1 to 8)");
}

TEST(Cmdline, HelpHasALineForEachNameInOneColumn)
{
    const cmdline::Option small[] = {
        {color, "--color", 0, "MODE", "colours\nsecond line", nullptr, "--colour"},
        {info, "--info", 0, "[FORMAT]", "info"},
        {help, "--help", 'h', nullptr, "help"},
    };
    const std::string help = cmdline::option_help(small);
    EXPECT_EQ(help.substr(0, help.find("A value")),
              "  --color=MODE     colours\n"
              "                   second line\n"
              "  --colour=MODE    the same as --color\n"
              "  --info[=FORMAT]  info\n"
              "  -h, --help       help\n");
}

}  // namespace
