#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "services/services.h"

namespace {

using services::FILE;

// A scratch folder of its own for each test.
class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/pakshow-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        const std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string dir;
};

// Everything fgetc delivers until it gives -1.
std::vector<int> read_all(FILE* s)
{
    std::vector<int> out;
    for (int c; (c = services::fgetc(s)) != -1;)
        out.push_back(c);
    return out;
}

std::vector<int> bytes_of(const std::string& s)
{
    std::vector<int> out;
    for (char c : s)
        out.push_back(static_cast<unsigned char>(c));
    return out;
}

struct Translation {
    const char* name;
    std::string raw;
    std::string delivered;
};

// clang-format off
const Translation translations[] = {
    {"the example",         std::string("A\r\nB\x1a" "D", 6), "A\nB"},
    {"empty",               "", ""},
    {"CR alone is removed", "A\rB\r", "AB"},
    {"CR CR LF",            "\r\r\n", "\n"},
    {"LF CR",               "\n\r", "\n"},
    {"other bytes pass",    std::string("\x00\x1b[0m\x80\xff\x7f\x09", 9),
                            std::string("\x00\x1b[0m\x80\xff\x7f\x09", 9)},
    {"Ctrl-Z first",        "\x1a" "ABC", ""},
    {"only the first Ctrl-Z counts", "X\x1a\x1aY", "X"},
    {"CR before Ctrl-Z",    "Z\r\x1a", "Z"},
};
// clang-format on

TEST_F(Files, TextModeReadingFromFilesAndMemory)
{
    for (const Translation& t : translations) {
        SCOPED_TRACE(t.name);
        write("ART.ANS", t.raw);
        FILE* streams[] = {services::fopen(path("ART.ANS").c_str(), "r"),
                           services::open_memory(t.raw.data(), t.raw.size())};
        for (FILE* s : streams) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(read_all(s), bytes_of(t.delivered));
            EXPECT_NE(services::feof(s), 0);
            EXPECT_EQ(services::ferror(s), 0);
            EXPECT_EQ(services::fclose(s), 0);
        }
    }
}

TEST_F(Files, TranslationHoldsAcrossTheReadBuffer)
{
    // CR LF line ends well past any buffer size, a CR as the last byte of
    // every 4096, and a Ctrl-Z far in.
    std::string raw, want;
    for (int i = 0; raw.size() < 20000; ++i) {
        const std::string line = "line " + std::to_string(i);
        raw += line + "\r\n";
        want += line + "\n";
    }
    // Built chunk by chunk rather than by inserting into the middle, which
    // g++ 12 at -O3 takes for an overlapping copy (a false -Wrestrict).
    std::string spread;
    for (std::size_t from = 0; from < raw.size(); from += 4095) {
        spread.append(raw, from, 4095);
        if (from + 4095 < raw.size())
            spread += '\r';
    }
    raw = std::move(spread);
    raw += "\x1a";
    raw += std::string(5000, 'J');
    write("BIG.ANS", raw);
    FILE* s = services::fopen(path("BIG.ANS").c_str(), "r");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_all(s), bytes_of(want));
    services::fclose(s);
}

TEST_F(Files, EndOfFileComesWithTheReadThatFindsNoData)
{
    write("TWO.ANS", "AB");
    FILE* s = services::fopen(path("TWO.ANS").c_str(), "r");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(services::fgetc(s), 'A');
    EXPECT_EQ(services::fgetc(s), 'B');
    EXPECT_EQ(services::feof(s), 0);  // the last byte alone does not set it
    EXPECT_EQ(services::fgetc(s), -1);
    EXPECT_NE(services::feof(s), 0);
    // clearerr lets a plain end be read past once there is more data...
    services::clearerr(s);
    EXPECT_EQ(services::feof(s), 0);
    std::ofstream(path("TWO.ANS"), std::ios::binary | std::ios::app) << std::string("C\x1a") + 'D';
    EXPECT_EQ(services::fgetc(s), 'C');
    // ...but not a Ctrl-Z: the data is over for good.
    EXPECT_EQ(services::fgetc(s), -1);
    services::clearerr(s);
    EXPECT_EQ(services::feof(s), 0);
    EXPECT_EQ(services::fgetc(s), -1);
    EXPECT_NE(services::feof(s), 0);
    EXPECT_EQ(services::fclose(s), 0);
}

TEST_F(Files, DataEndsAtItsLimitForGood)
{
    struct Limited {
        const char* name;
        std::string raw;
        std::uint64_t limit;
        std::string delivered;
    };
    // clang-format off
    const Limited cases[] = {
        {"cut inside",              "ABCDEF",        4, "ABCD"},
        {"CRs are not counted",     "A\r\nB\r\rCD", 4, "A\nBC"},
        {"a Ctrl-Z first still ends", "AB\x1a" "CD", 4, "AB"},
        {"no data at all",          "ABC",           0, ""},
        {"a limit past the end",    "ABC",          99, "ABC"},
    };
    // clang-format on
    for (const Limited& c : cases) {
        SCOPED_TRACE(c.name);
        write("ART.ANS", c.raw);
        FILE* s = services::fopen(path("ART.ANS").c_str(), "r");
        ASSERT_NE(s, nullptr);
        services::end_data_after(s, c.limit);
        EXPECT_EQ(read_all(s), bytes_of(c.delivered));
        EXPECT_NE(services::feof(s), 0);
        services::clearerr(s);
        EXPECT_EQ(services::fgetc(s), -1);
        services::fclose(s);
    }

    // Limits around and across the read buffer's edges, CRs among the data
    // (one the very byte after the first 4096).
    std::string raw, want;
    for (int i = 0; raw.size() < 12000; ++i) {
        raw += static_cast<char>('a' + i % 26);
        want += static_cast<char>('a' + i % 26);
        if (i % 7 == 0 || raw.size() == 4096)
            raw += '\r';
    }
    write("LONG.ANS", raw);
    for (std::uint64_t limit : {1, 4095, 4096, 4097, 8191, 8192, 9000}) {
        SCOPED_TRACE(limit);
        FILE* s = services::fopen(path("LONG.ANS").c_str(), "r");
        ASSERT_NE(s, nullptr);
        services::end_data_after(s, limit);
        EXPECT_EQ(read_all(s), bytes_of(want.substr(0, limit)));
        services::fclose(s);
    }

    // A pipe whose writer never closes: the limit is met without another
    // read, which would wait for ever.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "ABCDEF", 6), 6);
    FILE* s = services::open_descriptor(fds[0]);
    ASSERT_NE(s, nullptr);
    services::end_data_after(s, 6);
    EXPECT_EQ(read_all(s), bytes_of("ABCDEF"));
    services::fclose(s);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(Files, AReadErrorStopsReadingUntilCleared)
{
    // Reading a process's own memory at offset 0 fails: nothing is mapped there.
    FILE* s = services::fopen("/proc/self/mem", "r");
    if (s == nullptr)
        GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    EXPECT_EQ(services::fgetc(s), -1);
    EXPECT_NE(services::ferror(s), 0);
    EXPECT_EQ(services::feof(s), 0);
    EXPECT_EQ(services::fgetc(s), -1);
    services::clearerr(s);
    EXPECT_EQ(services::ferror(s), 0);
    EXPECT_EQ(services::fclose(s), 0);
}

TEST_F(Files, OpenRules)
{
    write("EXACT.ANS", "e");
    write("lower.ans", "l");
    write("MiXeD.AnS", "m");
    write("BOTH.ANS", "U");
    write("both.ans", "w");
    ASSERT_EQ(::mkdir(path("FOLDER.ANS").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("shadow.ans").c_str(), 0755), 0);
    write("SHADOW.ANS", "s");  // a folder spelt the same way stands first in byte order
    ASSERT_EQ(::mkfifo(path("PIPE.ANS").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    write("sub/inner.ans", "i");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = path("SOCK.ANS");
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    sock_path.copy(addr.sun_path, sock_path.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    struct Case {
        std::string name;
        const char* mode;
        int first;  // the first byte read, or -1: cannot be opened
    };
    const Case cases[] = {
        {path("EXACT.ANS"), "r", 'e'},
        {path("LOWER.ANS"), "r", 'l'},
        {path("MIXED.ANS"), "r", 'm'},
        {path("BOTH.ANS"), "r", 'U'},  // the exact spelling wins
        {path("Both.ans"), "r", 'U'},  // else the first in byte order
        {path("shadow.ANS"), "r", 's'},
        {path("sub/INNER.ANS"), "r", 'i'},
        {path("SUB/INNER.ANS"), "r", -1},  // folders are not searched by case
        {path("EXACT.ANS"), "rt", 'e'},
        {path("MISSING.ANS"), "r", -1},
        {path("FOLDER.ANS"), "r", -1},
        {path("PIPE.ANS"), "r", -1},
        {path("SOCK.ANS"), "r", -1},
        {"/dev/null", "r", -1},
        {dir, "r", -1},
        {path(""), "r", -1},
        {"", "r", -1},
        {path("EXACT.ANS"), "w", -1},
        {path("EXACT.ANS"), "rb", -1},
        {path("EXACT.ANS"), "r+", -1},
        {path("EXACT.ANS"), "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " \"" + c.mode + "\"");
        FILE* s = services::fopen(c.name.c_str(), c.mode);
        if (c.first < 0) {
            EXPECT_EQ(s, nullptr);
            if (s != nullptr)
                services::fclose(s);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(services::fgetc(s), c.first);
        EXPECT_EQ(services::fclose(s), 0);
    }
    EXPECT_EQ(services::fopen(nullptr, "r"), nullptr);
    EXPECT_EQ(services::fopen(path("EXACT.ANS").c_str(), nullptr), nullptr);
    ::close(sock);
}

TEST_F(Files, BareNamesAreLookedUpInTheCurrentFolder)
{
    write("house.ans", "h");
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    FILE* s = services::fopen("HOUSE.ANS", "r");
    ASSERT_EQ(::chdir(here), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(services::fgetc(s), 'h');
    services::fclose(s);
}

// An archive's members stand in for the file system while they are
// installed: the same exact-then-any-case rule, the same text mode, and the
// raw bytes for readers that want them; the folder is not looked at.
TEST_F(Files, InstalledMembersAreOpenedInPlaceOfFiles)
{
    write("ON-DISK.ANS", "disk");
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    const std::string a = "A\r\nB\x1A after", b = "second", c = "third";
    const std::vector<services::Member> members = {
        {"harbour.ANS", a}, {"HARBOUR.ans", b}, {"SUB/PEAKS.ANS", c}};
    services::install_members(members);
    struct Case {
        const char* name;
        std::string delivered;  // empty: not opened
    };
    const Case cases[] = {
        {"harbour.ANS", "A\nB"},  // exact, text mode
        {"HARBOUR.ans", "second"},
        {"Harbour.Ans", "second"},  // any case: the first in byte order
        {"sub/peaks.ans", "third"},
        {"ON-DISK.ANS", ""},  // the folder is not looked at
        {"harbour", ""},
    };
    for (const Case& t : cases) {
        FILE* s = services::fopen(t.name, "r");
        if (t.delivered.empty()) {
            EXPECT_EQ(s, nullptr) << t.name;
            EXPECT_STREQ(services::open_failure(t.name), "not in the archive");
            continue;
        }
        ASSERT_NE(s, nullptr) << t.name;
        EXPECT_EQ(read_all(s), bytes_of(t.delivered)) << t.name;
        services::fclose(s);
    }
    EXPECT_EQ(services::find_member("harbour.ans").value_or("none"), "second");
    EXPECT_EQ(services::find_member("harbour.ANS").value_or("none"), a);
    EXPECT_FALSE(services::find_member("ON-DISK.ANS"));

    services::install_members({});
    FILE* s = services::fopen("ON-DISK.ANS", "r");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_all(s), bytes_of("disk"));
    services::fclose(s);
    EXPECT_EQ(services::fopen("harbour.ANS", "r"), nullptr);
    ASSERT_EQ(::chdir(here), 0);
}

TEST(NoStream, NullStreamsAreHarmless)
{
    EXPECT_EQ(services::fgetc(nullptr), -1);
    EXPECT_EQ(services::feof(nullptr), 0);
    EXPECT_EQ(services::ferror(nullptr), 0);
    services::clearerr(nullptr);
    EXPECT_EQ(services::fclose(nullptr), -1);
    FILE* s = services::open_memory(nullptr, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(services::fgetc(s), -1);
    EXPECT_NE(services::feof(s), 0);
    services::fclose(s);
}

}  // namespace
