// The SAUCE reader: the demo pack's records as the editor wrote them, and
// records whose numbers point outside the file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "sauce/sauce.h"
#include "tests/sauce/make_record.h"

namespace fs = std::filesystem;
using test_sauce::Fields;
using test_sauce::with_record;

namespace {

// Goes through a real descriptor, where parse below works on bytes in memory. A failed open gives
// a default Result with the reason in why.
sauce::Result read_path(const fs::path& p, std::string& why)
{
    // O_NONBLOCK matters for the FIFO test: a plain read-only open of a pipe with no writer waits
    // for one, so the test would hang here before the reader could turn the file down.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot open";
        return {};
    }
    auto r = sauce::read(fd, why);
    ::close(fd);
    return r;
}

// Bytes and size come from the same string, so the parser is told that it holds the whole file.
sauce::Result parse(const std::string& file) { return sauce::parse(file, file.size()); }

TEST(Sauce, DemoPackRecords)
{
    std::string why;
    const auto h = read_path(fs::path(DEMO_PACK) / "HARBOUR.ANS", why);
    ASSERT_EQ(h.status, sauce::Status::ok) << why;
    EXPECT_EQ(sauce::trimmed(h.record.title), "Harbour");
    EXPECT_EQ(sauce::trimmed(h.record.author), "Tidewell");
    EXPECT_EQ(sauce::trimmed(h.record.group), "Lantern");
    EXPECT_EQ(sauce::iso_date(h.record.date), "1996-04-12");
    EXPECT_STREQ(sauce::data_type_name(h.record.data_type), "character");
    EXPECT_EQ(sauce::file_type_name(h.record.data_type, h.record.file_type), "ANSi");
    EXPECT_EQ(h.record.tinfo[0], 80);
    EXPECT_EQ(h.record.tinfo[1], 50);
    // The record takes 128 bytes and the end-of-file mark one, so taking 129 off the file leaves
    // the art alone.
    EXPECT_EQ(h.record.file_size, fs::file_size(fs::path(DEMO_PACK) / "HARBOUR.ANS") - 129);
    EXPECT_EQ(sauce::trimmed(h.record.font), "IBM VGA");

    const auto nfo = read_path(fs::path(DEMO_PACK) / "LANTERN.NFO", why);
    ASSERT_EQ(nfo.status, sauce::Status::ok) << why;
    EXPECT_EQ(sauce::file_type_name(nfo.record.data_type, nfo.record.file_type), "ASCII");

    // The test pack's menu image is binary text, 160 columns by its type.
    const auto menu = read_path(fs::path(TEST_PACK) / "MENU.BIN", why);
    ASSERT_EQ(menu.status, sauce::Status::ok) << why;
    EXPECT_STREQ(sauce::data_type_name(menu.record.data_type), "binary text");
    // The type byte gives a width here rather than a kind of file, so there is no name to return.
    EXPECT_EQ(sauce::file_type_name(menu.record.data_type, menu.record.file_type), "");

    // Some of the demo pack's art carries no record at all.
    EXPECT_EQ(read_path(fs::path(DEMO_PACK) / "KOI.ANS", why).status, sauce::Status::none);
    // A plain file without a record is no failure: the reason stays empty, unlike for the special
    // files further down.
    EXPECT_EQ(why, "");
}

TEST(Sauce, CommentsAndFlags)
{
    Fields f;
    // One line is padded with NULs to 64 bytes, the other fills all 64 and so has no terminator to
    // stop at.
    f.comments = {"first line", std::string(64, 'x')};
    // The sum is 0x0D: bit 0 is set, bits 1 and 2 hold 2 for the spacing, bits 3 and 4 hold 1 for
    // the aspect ratio.
    f.flags = 0x01 | 0x04 | 0x08;  // iCE colours, 9 pixels, stretched
    const auto r = parse(with_record("art", f));
    ASSERT_EQ(r.status, sauce::Status::ok) << r.problems.front();
    ASSERT_EQ(r.record.comments.size(), 2u);
    EXPECT_EQ(sauce::trimmed(r.record.comments[0]), "first line");
    EXPECT_EQ(r.record.comments[1], std::string(64, 'x'));
    EXPECT_TRUE(sauce::ice_colours(r.record.flags));
    EXPECT_STREQ(sauce::letter_spacing(r.record.flags), "9 pixels");
    EXPECT_STREQ(sauce::aspect_ratio(r.record.flags), "stretch");
}

TEST(Sauce, FileSizeMayCountEveryByteBeforeTheRecord)
{
    // Editors differ on the end-of-file mark: some write none, some count
    // it in. Either way a size up to the bytes before the record is sound.
    struct Case {
        const char* what;
        bool eof_mark;
        std::int64_t file_size;  // -1: the data's own size
        std::vector<std::string> comments;
    };
    // clang-format off
    const Case cases[] = {
        {"no mark",                       false, -1, {}},
        {"no mark, comments",             false, -1, {"one", "two"}},
        {"mark counted in",               true,   6, {}},
        {"mark counted in, comments",     true,   6, {"one"}},
        {"mark not counted",              true,  -1, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fields f;
        f.eof_mark = c.eof_mark;
        f.file_size = c.file_size;
        f.comments = c.comments;
        // The data is 5 bytes, so -1 states 5, and 6 takes in the mark. A comment block adds 5
        // bytes and 64 for each line: with one line and the mark, 5 + 1 + 69 = 75 bytes stand
        // before the record.
        const auto r = parse(with_record("art\r\n", f));
        EXPECT_EQ(r.status, sauce::Status::ok) << (r.problems.empty() ? "" : r.problems.front());
        EXPECT_EQ(r.record.comments.size(), c.comments.size());
    }
}

// problem is a fragment looked for in the first message, not the whole text, so wording around it
// may change.
struct Malformed {
    const char* what;
    std::string file;
    const char* problem;  // empty: no record at all
};

// The stated count is set apart from the lines really written. With 3 stated and two written, the
// block would need 5 + 3 * 64 = 197 bytes but has 133, so its supposed start falls among the 100
// letters before it, where no COMNT stands.
Fields counted(int count, std::vector<std::string> comments = {})
{
    Fields f;
    f.comment_count = count;
    f.comments = std::move(comments);
    return f;
}

// The 64-bit parameter keeps 0xFFFFFFFF apart from the -1 that asks for the data's own size. For
// "art" and its mark 4 bytes come before the record, so 5 is the smallest size that is too large.
Fields sized(std::int64_t size)
{
    Fields f;
    f.file_size = size;
    return f;
}

// Give at least two characters: with_record cuts a longer version but does not pad a shorter one,
// which would shift every field after it.
Fields version(const char* v)
{
    Fields f;
    f.version = v;
    return f;
}

// clang-format off
const Malformed malformed[] = {
    {"comment count past the start", with_record("art", counted(3)), "reaches past the start of the file"},
    {"the largest count in a short file", with_record("", counted(255)), "reaches past the start"},
    {"count with no block", with_record(std::string(400, 'a'), counted(2)), "no comment block"},
    {"count of more lines than the block", with_record(std::string(100, 'a'), counted(3, {"one", "two"})),
     "no comment block"},
    {"file size past the start", with_record("art", sized(5)), "more than the 4 bytes before"},
    {"file size of 4 GiB", with_record("art", sized(0xFFFFFFFF)), "4294967295 bytes"},
    {"unknown version", with_record("art", version("01")), "version '01'"},
    {"record with a byte after it", with_record("art", Fields{}) + "x", ""},
    {"record cut short", with_record("art", Fields{}).substr(0, 100), ""},
    {"ID only", "SAUCE00", ""},
};
// clang-format on

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.what; }

class MalformedTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedTest, SaysWhatIsWrongAndReadsNothingOutsideTheFile)
{
    const auto& c = GetParam();
    // The bytes in a buffer of their own size, so that AddressSanitizer sees
    // any read past either end of the file.
    auto* buf = new char[c.file.size()];
    std::copy(c.file.begin(), c.file.end(), buf);
    const auto r = sauce::parse(std::string_view(buf, c.file.size()), c.file.size());
    // Freed before the checks, so a failed assertion cannot leak it, and what they read from r
    // must not point into the buffer.
    delete[] buf;
    // No record is looked for except at the very end: one byte after it moves the last 128 bytes
    // off the ID, and a file cut to 100 bytes cannot hold a record.
    if (std::string(c.problem).empty()) {
        EXPECT_EQ(r.status, sauce::Status::none);
        return;
    }
    // These two must stop the test, since front() needs at least one problem.
    ASSERT_EQ(r.status, sauce::Status::malformed);
    ASSERT_FALSE(r.problems.empty());
    EXPECT_NE(r.problems.front().find(c.problem), std::string::npos) << r.problems.front();
    // Holds even where two comment lines really are in the file but the count is wrong.
    EXPECT_TRUE(r.record.comments.empty());
}

INSTANTIATE_TEST_SUITE_P(Sauce, MalformedTest, ::testing::ValuesIn(malformed),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in a name, so
                             // "file size of 4 GiB" becomes file_size_of_4_GiB. Two cases must not
                             // come out the same, as names have to be unique.
                             std::string n;
                             for (const char* s = info.param.what; *s; ++s)
                                 n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return n;
                         });

class TempDir {
public:
    TempDir()
    {
        // An array, not a pointer to the literal, because mkdtemp writes the chosen name over the
        // X's.
        char name[] = "/tmp/sauce_test_XXXXXX";
        dir_ = ::mkdtemp(name);
    }
    ~TempDir()
    {
        // With an error code a failed removal is dropped; an exception leaving a destructor would
        // end the whole run.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path operator/(const char* name) const { return dir_ / name; }

private:
    fs::path dir_;
};

// The version bytes are the file's, not ours: they reach the message as any
// outside text does, never as bytes a terminal would act on, and in a form
// that stays UTF-8 in any locale.
TEST(Sauce, VersionBytesInTheMessageAreQuoted)
{
    struct Case {
        const char* what;
        // Two bytes each. Some literals are split because a hex escape would otherwise swallow a
        // following c or 2 as another digit.
        std::string version;
        const char* utf8;   // as the message quotes it in a UTF-8 locale
        // Differs for the letter alone: C3 A9 is printable once decoded, while C2 9B decodes to a
        // control character and stays escaped in both.
        const char* other;  // and in any other
    };
    // clang-format off
    const Case cases[] = {
        {"terminal reset", "\x1b" "c", "'\\ec'", "'\\ec'"},
        {"C1 CSI", "\x9b" "2", "'\\x9b2'", "'\\x9b2'"},
        {"C1 CSI in UTF-8", "\xc2\x9b", "'\\xc2\\x9b'", "'\\xc2\\x9b'"},
        {"a letter in UTF-8", "\xc3\xa9", "'\xc3\xa9'", "'\\xc3\\xa9'"},
        {"NULs", std::string(2, '\0'), "'\\x00\\x00'", "'\\x00\\x00'"},
        {"a quote and a backslash", "'\\", "''\\\\'", "''\\\\'"},
        {"printable", "01", "'01'", "'01'"},
    };
    // clang-format on
    const char* const saved = std::getenv("LC_ALL");
    // Copied because setenv may overwrite or free what getenv pointed to; afterwards saved serves
    // only to tell unset from empty.
    const std::string restore = saved != nullptr ? saved : "";
    // The variable changes between parses with no setlocale call, so the reader has to consult the
    // environment each time.
    for (const Case& c : cases)
        for (const bool utf8 : {true, false}) {
            ::setenv("LC_ALL", utf8 ? "C.UTF-8" : "C", 1);
            Fields f;
            f.version = c.version;
            const auto r = parse(with_record("art", f));
            // Malformed rather than none: the ID alone makes it a record, whatever the version
            // bytes are.
            ASSERT_EQ(r.status, sauce::Status::malformed) << c.what;
            ASSERT_EQ(r.problems.size(), 1u) << c.what;
            EXPECT_EQ(r.problems[0], "version " + std::string(utf8 ? c.utf8 : c.other) +
                                         " where 00 is the only one there is")
                << c.what << (utf8 ? " in UTF-8" : " in C");
        }
    if (saved != nullptr)
        ::setenv("LC_ALL", restore.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

TEST(Sauce, ReadsTheEndOfAFileOnly)
{
    // A sparse file of 64 GiB with a record at its end: found from the end
    // at once, the holes never read.
    TempDir t;
    const auto path = t / "HUGE.ANS";
    Fields f;
    f.author = "Far away";
    f.file_size = 0;
    const auto tail = with_record("", f);
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // The shift is done in off_t, as 64 << 30 overflows an int. The tail is 129 bytes, mark
        // and record, so it ends exactly at 64 GiB.
        const off_t at = (off_t{64} << 30) - static_cast<off_t>(tail.size());
        // Writing beyond the end extends the file and leaves a hole before it, so no disk space is
        // needed for the rest.
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), at), static_cast<ssize_t>(tail.size()));
        ::close(fd);
    }
    std::string why;
    const auto r = read_path(path, why);
    ASSERT_EQ(r.status, sauce::Status::ok) << why;
    EXPECT_EQ(sauce::trimmed(r.record.author), "Far away");
}

TEST(Sauce, SpecialFilesAreNotRead)
{
    TempDir t;
    const auto fifo = t / "FIFO.ANS";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string why;
    EXPECT_EQ(read_path(fifo, why).status, sauce::Status::none);
    EXPECT_EQ(why, "not a regular file");
    // Emptied so that the next check cannot pass on the text left by the FIFO.
    why.clear();
    EXPECT_EQ(read_path("/dev/zero", why).status, sauce::Status::none);
    EXPECT_EQ(why, "not a regular file");
}

TEST(Sauce, FieldsForAList)
{
    // The length is given because the text holds NULs. A NUL inside becomes a space, and trailing
    // NULs and spaces go together, however mixed.
    EXPECT_EQ(sauce::trimmed(std::string("Ann\0Bee \0\0  ", 12)), "Ann Bee");
    EXPECT_EQ(sauce::trimmed(std::string("  lead", 6)), "  lead");
    EXPECT_EQ(sauce::iso_date("19960412"), "1996-04-12");
    // One blank among the digits is enough to give no date at all.
    EXPECT_EQ(sauce::iso_date("1996041 "), "");
    EXPECT_EQ(sauce::iso_date(std::string(8, '\0')), "");
}

}  // namespace
