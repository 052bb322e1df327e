#include "cmdline/cmdline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "printable/printable.h"

namespace cmdline {
namespace {

constexpr std::size_t help_column = 18;

const Option* find(std::span<const Option> table, std::string_view arg, std::string_view& value,
                   bool& has_value)
{
    has_value = false;
    if (arg.size() == 2 && arg[1] != '-') {
        for (const Option& option : table)
            if (option.short_name != 0 && option.short_name == arg[1])
                return &option;
        return nullptr;
    }
    if (!arg.starts_with("--"))
        return nullptr;
    const std::size_t eq = arg.find('=');
    if (eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
        has_value = true;
    }
    for (const Option& option : table)
        if (option.name == arg.substr(0, eq))
            return &option;
    return nullptr;
}

}  // namespace

std::string quoted(std::string_view outside) { return printable::quoted(outside); }

Parsed parse(std::span<const Option> table, std::span<char* const> args)
{
    Parsed p;
    bool options_end = false;
    for (char* raw : args) {
        const std::string_view arg = raw;
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            p.operands.push_back(raw);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        std::string_view value;
        bool has_value = false;
        const Option* option = find(table, arg, value, has_value);
        if (option == nullptr) {
            p.error = "unknown option " + quoted(arg);
        } else if (option->value_name != nullptr && option->value_name[0] != '[' && !has_value) {
            p.error = std::string(option->name) + " needs a value: " + std::string(option->name) +
                      "=" + option->value_name;
        } else if (option->value_name == nullptr && has_value) {
            p.error = std::string(option->name) + " takes no value";
        } else {
            p.options.push_back({option, value});
            continue;
        }
        return p;
    }
    return p;
}

namespace {

std::string option_head(const Option& option)
{
    std::string head = "  ";
    if (option.short_name != 0)
        head += std::string{'-', option.short_name} + ", ";
    head += option.name;
    if (option.value_name != nullptr && option.value_name[0] == '[')
        head += std::string("[=") + (option.value_name + 1);
    else if (option.value_name != nullptr)
        head += std::string("=") + option.value_name;
    return head;
}

}  // namespace

std::string option_help(std::span<const Option> table)
{
    // One column for every option's help, past the widest head.
    std::size_t column = help_column;
    for (const Option& option : table)
        column = std::max(column, option_head(option).size() + 2);
    std::string text;
    for (const Option& option : table) {
        std::string head = option_head(option);
        head.resize(column, ' ');
        text += head;
        for (std::string_view help = option.help;;) {
            const std::size_t end = help.find('\n');
            text += help.substr(0, end);
            text += '\n';
            if (end == std::string_view::npos)
                break;
            help.remove_prefix(end + 1);
            text.append(column, ' ');
        }
    }
    return text;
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
    std::exit(std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1);
}

}  // namespace cmdline
