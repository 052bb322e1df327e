// The run-time services the viewer takes from its standard library: key
// input, a wait, text-mode file reading and decimal conversion, with the
// effects the viewer relies on. In a namespace so nothing clashes with the
// host's C library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace services {

// ---- console ----
// Waits for a key; 0 then the scan code for a key without a character. That
// second byte is kept here, not in the keyboard buffer, as DOS kept it; it
// is forgotten when the machine is powered on anew (pc::generation).
int getch();
// Nonzero while a key (or the second byte of an extended key) is waiting.
int kbhit();
void delay(unsigned ms);

// ---- text-mode files ----
struct FILE;

// Mode "r" (or "rt") only. Regular files only; an exact name first, then the
// same name regardless of case in the same directory. Null when it cannot
// open. Reading is text mode: CR removed, the data ends at the first Ctrl-Z.
FILE* fopen(const char* name, const char* mode);
// The descriptor fopen would read from disk, for the tools that read a
// file's bytes as they are (the art reading): the same name found the same
// way (a member's bytes are find_member's). -1 when fopen would find no file
// on disk; the caller closes it.
int open_bytes(const char* name);
// A text-mode stream over bytes in memory (tests, fuzzing, companion tools).
// The bytes are copied.
FILE* open_memory(const void* data, std::size_t size);
// A text-mode stream over an open descriptor of any kind (pakcat's standard
// input, often a pipe). The stream reads a duplicate, so fclose leaves fd
// open. Null when it cannot be duplicated.
FILE* open_descriptor(int fd);
// Why fopen turned a name away, as a short reason for a message ("No such
// file or directory", "not a regular file"), found from what the name is.
const char* open_failure(const char* name);
// Called with the name whenever fopen turns a non-empty name away, after the
// fact: the entry point uses it to say which file was missing, where the
// program itself only goes back to its menu. Null (the default) for none.
using OpenFailureObserver = void (*)(const char* name);
void on_open_failure(OpenFailureObserver observer);
// Called as fgetc hands over each byte of data with the count of bytes the
// stream has taken from its file so far (the CRs it dropped among them):
// the entry point paces a load by it. Null (the default) for none.
using ReadObserver = void (*)(const FILE* stream, std::uint64_t taken);
void on_read(ReadObserver observer);
// Ends the stream's data after `bytes` more bytes of it (after text mode)
// from here on, as a Ctrl-Z there would, without a read past them: a file
// far larger than it claims to be, or one that keeps growing, still ends.
void end_data_after(FILE* stream, std::uint64_t bytes);
// Files held in memory (the members of an archive opened as a pack), which
// fopen then looks in instead of the file system, by the same rule: the
// exact name, else the first in byte order of the names that differ from it
// only in case. With files_too a name no member has is then looked for on
// disk (pakcat: archives among other FILEs). The caller keeps the names and
// bytes alive while they are installed; an empty span gives the file
// system back.
struct Member {
    std::string_view name;
    std::string_view bytes;
};
void install_members(std::span<const Member> members, bool files_too = false);
// The bytes of the installed member a name finds, as they are (no text
// mode), or nothing: for readers of art that need all of a file.
std::optional<std::string_view> find_member(const char* name);
int fgetc(FILE* stream);
int feof(FILE* stream);
int ferror(FILE* stream);
void clearerr(FILE* stream);
int fclose(FILE* stream);

// ---- conversion ----
int atoi(const char* text);

}  // namespace services
