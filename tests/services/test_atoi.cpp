#include <gtest/gtest.h>

#include "services/services.h"

namespace {

TEST(Atoi, DecimalWithSignAndLeadingWhiteSpaceInSixteenBits)
{
    struct Case {
        const char* text;
        int want;
    };
    // clang-format off
    const Case cases[] = {
        {" 7 ", 7},          {"-3", -3},          {"+", 0},           {"    ", 0},
        {"    12", 12},      {"", 0},             {"+9", 9},          {"007", 7},
        {"\t\n\v\f\r 5", 5}, {"\x08" "5", 0},     {"\x0e" "5", 0},    {"12abc", 12},
        {"1 2", 1},          {"+-5", 0},          {"--5", 0},         {"- 5", 0},
        {"\x85" "1", 0},     {"5\xff", 5},
        // built in 32 bits, the low 16 handed back with their sign
        {"32767", 32767},    {"32768", -32768},   {"65535", -1},      {"65536", 0},
        {"-32768", -32768},  {"-32769", 32767},   {"100000", -31072}, {"-65537", -1},
        {"4294967296", 0},   {"4294967297", 1},   {"99999999999999999999", -1},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(services::atoi(c.text), c.want) << '"' << c.text << '"';
    EXPECT_EQ(services::atoi(nullptr), 0);
}

TEST(Atoi, ABlankFixedWidthFieldIsSkippedIntoTheBytesAfterIt)
{
    // Two unterminated fields side by side, as the catalogue lays them out.
    const char fields[] = {' ', ' ', ' ', ' ', '4', '2', 'x', 'y', '\0'};
    EXPECT_EQ(services::atoi(fields), 42);
}

}  // namespace
