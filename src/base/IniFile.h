#pragma once
// A profile (INI) file read and written the way the Windows profile-string
// functions treat it, so a file brought from a Windows installation, edited by
// hand, keeps everything the program does not know about.
//
// - Section and key names match without regard to ASCII case; when a section or
//   a key appears twice, the first one counts. Names and values are read
//   without their surrounding blanks.
// - Comments (";" or "#"), blank lines, unknown sections and keys, lines before
//   the first section header and the order of all lines survive a save
//   unchanged; only the lines of written keys change.
// - A key missing from its section is added after the section's last entry (so
//   before its trailing comments and blank lines); a missing section is added at
//   the end of the file after a blank line.
// - Line ends: each line keeps its own; added lines take the ending of the
//   file's first line, and CR LF in a file that has none yet.
// - Encoding: UTF-8, with a byte-order mark skipped on reading and kept on
//   saving. A file without the mark that is not valid UTF-8 comes from a Windows
//   installation and is read whole as Windows-1251 (with the mark, bad bytes
//   become U+FFFD instead). Saving always writes UTF-8.
// - Saving replaces the file atomically with owner-only permissions, since it
//   holds the FTP password.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwell::base {

class IniFile {
public:
    // Reads path; returns false, leaving the file empty, when path does not
    // exist. Throws std::runtime_error naming path when it exists but cannot be
    // read (a later save must not replace what could not be read).
    bool load(const std::string& path);

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // A value that is not a whole number (decimal, or hexadecimal with "$" or
    // "0x") gives defaultValue.
    int readInt(std::string_view section, std::string_view key, int defaultValue) const;
    // Every key of section with its value, in the file's order; of keys that
    // differ only in case the first wins, as for readString.
    std::vector<std::pair<std::string, std::string>> readSection(std::string_view section) const;

    // Throws std::invalid_argument when a name or the value holds a line break
    // (it would smuggle lines into the file) or a name holds a delimiter.
    void writeString(std::string_view section, std::string_view key, std::string_view value);

    // Throws std::runtime_error naming path when the file cannot be written.
    void save(const std::string& path) const;

private:
    struct Line {
        std::string text;
        std::string ending;  // "\r\n", "\n" or "" (the last line may have none)
    };
    struct Entry {
        std::size_t index;  // into m_lines
        std::string_view value;
    };

    void parse(std::string_view text);
    // Index of the first header of section, or npos.
    std::size_t findSection(std::string_view section) const;
    // The first key of the section starting at header, or index npos.
    Entry findKey(std::size_t header, std::string_view key) const;
    void insertLine(std::size_t index, std::string text);
    std::string newLineEnding() const;

    std::vector<Line> m_lines;
    bool m_bom = false;
};

}  // namespace tarnwell::base
