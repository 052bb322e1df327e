#include "outfile/outfile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "signals/ending.h"
#include "signals/held.h"

namespace outfile {
namespace {

// A write interrupted by a signal that ends the process would leave its
// temporary behind; the handler removes it (unlink is safe in a handler) and
// the process then ends by the signal as it would have: the handler was
// installed with SA_RESETHAND, and the signal it raises, held back while the
// handler runs, is delivered once it returns.
char pending[PATH_MAX + 1];
volatile sig_atomic_t armed = 0;

extern "C" void drop_temporary(int sig)
{
    const int saved_errno = errno;
    if (armed != 0)
        ::unlink(pending);
    ::raise(sig);
    errno = saved_errno;
}

// Signals an earlier program set to be ignored (nohup) stay ignored; faults
// end the process whatever was set.
void install_handlers_once()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    signals::for_each_ending([](int sig) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0)
            return;
        if (old.sa_handler == SIG_IGN && !signals::is_fault(sig))
            return;
        struct sigaction act {};
        act.sa_handler = drop_temporary;
        act.sa_flags = SA_RESETHAND;
        sigemptyset(&act.sa_mask);
        ::sigaction(sig, &act, nullptr);
    });
}

// Holds the ending signals back while the temporary comes into being or
// goes, so that the handler never misses one nor removes a file renamed
// into place.
class SignalsHeld : public signals::Held {
public:
    SignalsHeld() : signals::Held(signals::ending_set()) {}
};

// The folder part of path: "." when there is none.
std::string folder_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The name a file written at path is created under: path itself, or where a
// chain of symbolic links that ends in nothing (yet) points.
bool final_name(const std::string& path, std::string& name, std::string& why)
{
    name = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return true;
            why = std::strerror(errno);
            return false;
        }
        if (!S_ISLNK(st.st_mode))
            return true;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(name.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
            why = std::strerror(n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        name = link.starts_with('/') ? link : folder_of(name) + "/" + link;
    }
    why = std::strerror(ELOOP);
    return false;
}

const char* const terminal_refused = "is a terminal, and this is not text for one";

// The stream that writes to fd, or null when there can be none: then fd is
// closed.
FILE* stream_over(int fd, std::string& why)
{
    FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        why = std::strerror(errno);
        ::close(fd);
    }
    return stream;
}

}  // namespace

std::optional<Identity> identity_of(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

std::optional<Identity> identity_of_descriptor(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

bool same_output(const std::string& a, const std::string& b)
{
    const auto ia = identity_of(a);
    const auto ib = identity_of(b);
    if (ia || ib)
        return ia == ib;
    std::string na, nb, why;
    if (!final_name(a, na, why) || !final_name(b, nb, why))
        return false;
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(fs::absolute(na, ea), ea);
    const fs::path pb = fs::weakly_canonical(fs::absolute(nb, eb), eb);
    return !ea && !eb && pa == pb;
}

bool Output::open(const std::string& path, bool binary, std::string& why)
{
    abandon();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            why = std::strerror(EISDIR);
            return false;
        }
        if (!S_ISREG(st.st_mode))
            return open_in_place(path, binary, why);
        // Replaced where it is, through whatever links lead there.
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            why = std::strerror(errno);
            return false;
        }
        const std::string target = real;
        std::free(real);
        return open_replacing(target, why);
    }
    if (errno != ENOENT) {
        why = std::strerror(errno);
        return false;
    }
    std::string target;
    return final_name(path, target, why) && open_replacing(target, why);
}

bool Output::open_standard_output(bool binary, std::string& why)
{
    abandon();
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    return write_in_place(fd, binary, why);
}

bool Output::open_in_place(const std::string& path, bool binary, std::string& why)
{
    // No O_TRUNC: a device or FIFO has nothing to cut, and a regular file
    // that took the name meanwhile is not written over in place.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "was replaced by a regular file while it was opened";
        return false;
    }
    return write_in_place(fd, binary, why);
}

bool Output::write_in_place(int fd, bool binary, std::string& why)
{
    if (binary && ::isatty(fd) != 0) {
        ::close(fd);
        why = terminal_refused;
        return false;
    }
    stream_ = stream_over(fd, why);
    return stream_ != nullptr;
}

bool Output::open_replacing(const std::string& target, std::string& why)
{
    // Hidden, unique, and in the target's own folder, so that the rename
    // stays on one file system and never meets another run's temporary; its
    // name is short, so any name the folder can hold has room beside it.
    std::string tmp = folder_of(target) + "/." + tag_ + ".XXXXXX";
    install_handlers_once();
    int fd = -1;
    {
        const SignalsHeld held;
        fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd >= 0 && tmp.size() < sizeof pending) {
            std::memcpy(pending, tmp.c_str(), tmp.size() + 1);
            armed = 1;
        }
    }
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; the output is as readable as any file
    // the user makes.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    stream_ = stream_over(fd, why);
    if (stream_ == nullptr) {
        const SignalsHeld held;
        ::unlink(tmp.c_str());
        armed = 0;
        return false;
    }
    target_ = target;
    temporary_ = tmp;
    return true;
}

bool Output::commit(std::string& why)
{
    if (stream_ == nullptr) {
        why = std::strerror(EBADF);
        return false;
    }
    bool ok = true;
    int err = 0;
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) {
        ok = false;
        err = errno;
    }
    if (std::fclose(stream_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    stream_ = nullptr;
    if (!temporary_.empty()) {
        const SignalsHeld held;
        if (ok && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            ok = false;
            err = errno;
        }
        if (!ok)
            ::unlink(temporary_.c_str());
        armed = 0;
        temporary_.clear();
        target_.clear();
    }
    if (!ok)
        why = std::strerror(err != 0 ? err : EIO);
    return ok;
}

void Output::abandon()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        const SignalsHeld held;
        ::unlink(temporary_.c_str());
        armed = 0;
        temporary_.clear();
        target_.clear();
    }
}

bool write_whole(const std::string& path, std::string_view text, const char* tag, std::string& why)
{
    Output out(tag);
    if (!out.open(path, false, why))
        return false;
    if (std::fwrite(text.data(), 1, text.size(), out.stream()) != text.size()) {
        why = std::strerror(errno);
        return false;  // the destructor removes the temporary
    }
    return out.commit(why);
}

}  // namespace outfile
