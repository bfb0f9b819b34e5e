// Windows-1252 texts at the edge of the program: the terminal, the
// clipboard and drawing work in UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pantrela {

// Every byte becomes its Windows-1252 character; the five unassigned bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same
// number, as the system's conversion does.
std::string Cp1252ToUtf8(std::string_view bytes);

// Appends a Unicode code point (up to U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);

// The Windows-1252 byte of a Unicode code point. A Latin letter the code
// page lacks becomes its plain letter ("\xC4\x8D" c, "\xC5\x82" l, "\xC5\x91"
// o), as the system's best-fit conversion does; any other character '?'.
char Cp1252Byte(uint32_t codePoint);

// UTF-8 back to Windows-1252 (each character as Cp1252Byte gives it);
// broken sequences become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// True when the bytes are well-formed UTF-8 with at least one character
// beyond ASCII.
bool LooksUtf8(std::string_view bytes);

// A file or folder name as the file system holds it, as the Windows-1252
// text that messages and lists show. Names are UTF-8 on Linux; a name that
// is not (an older single-byte name) is shown byte for byte. Only for
// showing: files are opened by their real bytes.
std::string FileNameForDisplay(std::string_view name);

// The other way: a name typed in the program (Windows-1252) as the UTF-8
// name the file system should hold; a name picked from a listing, already
// UTF-8, stays as it is.
std::string FileNameForDisk(std::string_view name);

}  // namespace pantrela
