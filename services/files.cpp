// Text-mode file reading. Art packs come from DOS: lines end in CR LF and a
// Ctrl-Z may mark the end, with anything after it never meant to be read.
#include "services/services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace services {

struct FILE {
    int fd = -1;  // -1: the bytes are in `memory`
    std::vector<unsigned char> memory;
    std::array<unsigned char, 4096> buffer;
    const unsigned char* data = nullptr;
    std::size_t pos = 0;
    std::size_t len = 0;
    bool eof = false;
    bool error = false;
    // A Ctrl-Z was met: the data is over for good, whatever clearerr does.
    bool ended = false;
    // Data (bytes that are not CR) the stream may still deliver beyond the
    // buffer; once the limit falls inside the buffer, len is cut there and
    // `cut` says no read may follow it.
    std::uint64_t allowed = UINT64_MAX;
    bool cut = false;
    // Bytes taken from the file, CRs among them, for the read observer.
    std::uint64_t taken = 0;
};

namespace {

constexpr unsigned char cr = 0x0D;
constexpr unsigned char ctrl_z = 0x1A;

// Opens only a regular file. O_NONBLOCK keeps a FIFO without a writer from
// holding up the open itself; fstat then turns it, and any socket, device or
// directory, away before a single read.
int open_regular(const std::string& path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Packs unpacked on Unix often carry lower-case or mixed-case names where the
// catalogue has the DOS upper-case one. Several spellings of one name: the
// first in byte order that opens, so the choice never depends on the
// directory's order.
int open_any_case(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty() || base == "." || base == "..")
        return -1;

    std::vector<std::string> matches;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (base != e->d_name && same_ignoring_case(base, e->d_name))
                matches.emplace_back(e->d_name);
        }
        ::closedir(d);
    }
    std::sort(matches.begin(), matches.end());
    const std::string prefix = slash == std::string::npos ? "" : dir;
    for (const std::string& m : matches) {
        const int fd = open_regular(prefix + m);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

// Refills the buffer; false at the end of the data or on a read error, with
// the indicator set.
bool refill(FILE* s)
{
    if (s->fd < 0) {
        s->eof = true;
        return false;
    }
    ssize_t n;
    do
        n = ::read(s->fd, s->buffer.data(), s->buffer.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        s->error = true;
        return false;
    }
    if (n == 0) {
        s->eof = true;
        return false;
    }
    s->data = s->buffer.data();
    s->pos = 0;
    s->len = static_cast<std::size_t>(n);
    return true;
}

// Takes the buffer's data from pos on out of what the stream may still
// deliver, cutting the buffer where that runs out. Counted a buffer at a
// time, so that reading a byte costs no more than it did without a limit.
void spend_allowance(FILE* s)
{
    if (s->cut || s->allowed == UINT64_MAX)
        return;
    // memchr, not std::count: it goes through the buffer many bytes at a
    // time, and art has few CRs.
    std::uint64_t crs = 0;
    for (std::size_t at = s->pos; at < s->len; ++at, ++crs) {
        const void* found = std::memchr(s->data + at, cr, s->len - at);
        if (found == nullptr)
            break;
        at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - s->data);
    }
    const std::uint64_t data = s->len - s->pos - crs;
    if (data < s->allowed) {
        s->allowed -= data;
        return;
    }
    std::size_t end = s->pos;
    for (std::uint64_t left = s->allowed; left > 0; ++end)
        if (s->data[end] != cr)
            --left;
    s->len = end;
    s->allowed = 0;
    s->cut = true;
}

// The next buffer of data: false at the end of the data (a limit met) or on
// a read error, with the indicator set.
bool next_buffer(FILE* s)
{
    if (s->cut) {
        s->ended = true;
        s->eof = true;
        return false;
    }
    if (!refill(s))
        return false;
    spend_allowance(s);
    return true;
}

OpenFailureObserver open_failure_observer = nullptr;
ReadObserver read_observer = nullptr;

std::span<const Member> members;
bool members_and_files = false;

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

// The members by name and by name in upper case (then by name), so that a
// pack of ten thousand finds each of them without going through them all.
std::vector<const Member*> by_name;
std::vector<std::pair<std::string, const Member*>> by_upper;

void index_members()
{
    by_name.clear();
    by_upper.clear();
    for (const Member& m : members) {
        by_name.push_back(&m);
        by_upper.emplace_back(upper(m.name), &m);
    }
    std::stable_sort(by_name.begin(), by_name.end(),
                     [](const Member* a, const Member* b) { return a->name < b->name; });
    std::stable_sort(by_upper.begin(), by_upper.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->name < b.second->name;
    });
}

// The member a name opens: as for files, the exact name first, then the
// same name in another case, the first of those in byte order.
const Member* member_named(const char* name)
{
    const std::string_view want = name;
    const auto exact =
        std::lower_bound(by_name.begin(), by_name.end(), want,
                         [](const Member* m, std::string_view n) { return m->name < n; });
    if (exact != by_name.end() && (*exact)->name == want)
        return *exact;
    const std::string key = upper(want);
    const auto any = std::lower_bound(by_upper.begin(), by_upper.end(), key,
                                      [](const std::pair<std::string, const Member*>& e,
                                         const std::string& k) { return e.first < k; });
    return any != by_upper.end() && any->first == key ? any->second : nullptr;
}

FILE* open_member(const char* name)
{
    const Member* m = member_named(name);
    if (m == nullptr)
        return nullptr;
    FILE* s = new (std::nothrow) FILE;
    if (s == nullptr)
        return nullptr;
    // The bytes stay where the archive's reading put them: a member is read
    // many times and may be 64 MiB.
    s->data = reinterpret_cast<const unsigned char*>(m->bytes.data());
    s->len = m->bytes.size();
    return s;
}

FILE* open_file(const char* name, const char* mode)
{
    // Text-mode reading is all there is; "rt" is the same thing said outright.
    if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rt") != 0)
        return nullptr;
    if (!members.empty()) {
        FILE* m = open_member(name);
        if (m != nullptr || !members_and_files)
            return m;
    }
    try {
        const std::string path(name);
        int fd = open_regular(path);
        if (fd < 0)
            fd = open_any_case(path);
        if (fd < 0)
            return nullptr;
        FILE* s = new (std::nothrow) FILE;
        if (s == nullptr) {
            ::close(fd);
            return nullptr;
        }
        s->fd = fd;
        return s;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

FILE* fopen(const char* name, const char* mode)
{
    if (name == nullptr || mode == nullptr || name[0] == '\0')
        return nullptr;
    FILE* s = open_file(name, mode);
    if (s == nullptr && open_failure_observer != nullptr)
        open_failure_observer(name);
    return s;
}

void on_open_failure(OpenFailureObserver observer) { open_failure_observer = observer; }

void on_read(ReadObserver observer) { read_observer = observer; }

int open_bytes(const char* name)
{
    // Where only the installed members are files, a name none of them has
    // is not looked for on disk (find_member gives the members' bytes).
    if (name == nullptr || name[0] == '\0' || (!members.empty() && !members_and_files))
        return -1;
    try {
        const std::string path(name);
        const int fd = open_regular(path);
        return fd >= 0 ? fd : open_any_case(path);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void install_members(std::span<const Member> given, bool files_too)
{
    members = given;
    members_and_files = files_too;
    index_members();
}

std::optional<std::string_view> find_member(const char* name)
{
    if (name == nullptr)
        return std::nullopt;
    const Member* m = member_named(name);
    if (m == nullptr)
        return std::nullopt;
    return m->bytes;
}

FILE* open_memory(const void* data, std::size_t size)
{
    if (data == nullptr && size != 0)
        return nullptr;
    try {
        FILE* s = new FILE;
        const auto* p = static_cast<const unsigned char*>(data);
        s->memory.assign(p, p + size);
        s->data = s->memory.data();
        s->len = size;
        return s;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

FILE* open_descriptor(int fd)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    FILE* s = new (std::nothrow) FILE;
    if (s == nullptr) {
        ::close(own);
        return nullptr;
    }
    s->fd = own;
    return s;
}

const char* open_failure(const char* name)
{
    // Asked of the name as fopen was given it; a case-insensitive match that
    // exists but did not open is reported as the exact name's reason.
    struct stat st {};
    if (name == nullptr || name[0] == '\0')
        return std::strerror(ENOENT);
    if (!members.empty() && (!members_and_files || member_named(name) != nullptr))
        return member_named(name) != nullptr ? "cannot be read" : "not in the archive";
    if (::stat(name, &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (::access(name, R_OK) != 0)
        return std::strerror(errno);
    return "cannot be read";
}

int fgetc(FILE* s)
{
    if (s == nullptr || s->error)
        return -1;
    if (s->ended) {
        s->eof = true;
        return -1;
    }
    for (;;) {
        if (s->pos == s->len && !next_buffer(s))
            return -1;
        const unsigned char b = s->data[s->pos++];
        ++s->taken;
        if (b == cr)
            continue;
        if (b == ctrl_z) {
            s->ended = true;
            s->eof = true;
            return -1;
        }
        if (read_observer != nullptr)
            read_observer(s, s->taken);
        return b;
    }
}

void end_data_after(FILE* s, std::uint64_t bytes)
{
    if (s == nullptr)
        return;
    // What the buffer holds was not yet taken from the old allowance: the
    // new one counts from the next byte read.
    s->allowed = bytes;
    s->cut = false;
    spend_allowance(s);
}

int feof(FILE* s) { return s != nullptr && s->eof ? 1 : 0; }

int ferror(FILE* s) { return s != nullptr && s->error ? 1 : 0; }

void clearerr(FILE* s)
{
    if (s == nullptr)
        return;
    s->eof = false;
    s->error = false;
}

int fclose(FILE* s)
{
    if (s == nullptr)
        return -1;
    int rc = 0;
    if (s->fd >= 0)
        rc = ::close(s->fd) == 0 ? 0 : -1;
    delete s;
    return rc;
}

}  // namespace services
