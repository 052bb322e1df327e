// Text from elsewhere, made safe to print on a terminal. Two kinds of text
// reach the programs' messages, and each has its own rule:
//
// Outside text (file names, paths, option arguments, environment values such
// as TERM) is bytes chosen by whoever made the file or typed the command. It
// is shown as it stands where the terminal can only show it; anything the
// terminal could act on (control bytes, DEL, the C1 controls) or that is not
// valid in the locale's character set is written as a backslash escape (\e,
// \x9b), so that a file name can never set the window title, clear the screen
// or write the clipboard.
//
// Content (catalogue fields, the text inside an art file) is CP437, as the
// program shows it on its screen. It is printed through the glyph table,
// control codes as their pictures, so that it reads the way the screen
// shows it and never carries a raw control byte.
#pragma once

#include <string>
#include <string_view>

namespace printable {

// Is the character set of the locale these variables name UTF-8? The first
// set and non-empty of LC_ALL, LC_CTYPE, LANG decides, as the C library's
// setlocale(LC_CTYPE, "") would; none set means the C locale, not UTF-8.
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang);
// The same for this process's environment, read at each call.
bool locale_is_utf8();

// Outside text for a terminal in a UTF-8 locale (utf8) or any other locale.
// With utf8, well-formed UTF-8 passes apart from the control characters
// (U+0080-U+009F are controls to a terminal too); otherwise only printable
// ASCII passes. Every other byte is an escape: \a \b \t \n \v \f \r \e for
// their controls, \xHH for the rest; a backslash itself is \\, so that the
// name "\e" and the name ESC read differently.
std::string outside(std::string_view text, bool utf8);
// The same in this process's locale.
std::string outside(std::string_view text);
// outside(text) between single quotes, as messages name a file or argument.
std::string quoted(std::string_view text);

// CP437 content as its glyphs: UTF-8 spellings with utf8, else the glyph
// table's printable-ASCII stand-ins.
std::string content(std::string_view cp437, bool utf8);
// The same in this process's locale.
std::string content(std::string_view cp437);

// The ASCII letters of s in lower case, every other byte as it is: how DOS
// names and extensions are matched whatever their case.
std::string lower_ascii(std::string_view s);

}  // namespace printable
