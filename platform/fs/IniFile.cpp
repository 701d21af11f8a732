/*
 * Reads and changes INI settings held as plain lines of text, in UTF-8, UTF-16 or the ANSI code
 * page. A look-up resolves the name to a path, decodes the file into an IniText, finds the
 * section's header and scans the lines below it up to the next header. A write does the same,
 * edits the line list in place and saves all of it through a temporary file. No parsed state
 * outlives a call, so line indexes and views hold only until the list they came from is edited.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Ini.h"
#include "platform/Os.h"
#include "platform/Path.h"

namespace platform {
namespace {

// Chosen from the byte order mark on reading and used again on writing, so a rewrite keeps the
// file's mark; Ansi means there was none.
enum class Encoding { Ansi, Utf8Bom, Utf16Bom };

// Lines are stored without their line ends. Comments, blank lines and unrecognised text stay in
// the list too, which is how they survive a rewrite.
struct IniText {
    std::vector<WString> lines;
    Encoding encoding = Encoding::Ansi;
};

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Views into the file's lines: every look-up reads the whole file again, so
// its lines are not copied piece by piece.
WStringView Trim(WStringView text) {
    // The range [b, e) shrinks from both ends; text made only of blanks ends with b == e and gives
    // an empty view.
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

bool ReadIni(const std::string& path, IniText& out) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    WString text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        out.encoding = Encoding::Utf16Bom;
        // Low byte first, starting after the two mark bytes. The test on i + 1 leaves out an odd
        // last byte instead of reading past the end.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        out.encoding = Encoding::Utf8Bom;
        text = Utf8ToWide(std::string_view(bytes).substr(3));
    } else {
        out.encoding = Encoding::Ansi;
        text = AnsiToWide(bytes);
        if (text.empty() && !bytes.empty())
            text = Utf8ToWide(bytes); // not valid in the code page: try UTF-8
    }
    out.lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), u'\n')) + 1);
    size_t start = 0;
    // The test is <= so that the text after a final newline still counts as a line: "a\r\nb\r\n"
    // splits into "a", "b" and "".
    while (start <= text.size()) {
        size_t nl = text.find(u'\n', start);
        WString line = text.substr(start, nl == WString::npos ? WString::npos : nl - start);
        // The carriage return must go here because WriteIni adds its own to each line.
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        out.lines.push_back(std::move(line));
        if (nl == WString::npos)
            break;
        start = nl + 1;
    }
    // Drops the empty piece after a final newline, which would otherwise add one blank line per
    // rewrite. An empty file ends with no lines at all.
    if (!out.lines.empty() && out.lines.back().empty())
        out.lines.pop_back();
    return true;
}

bool WriteIni(const std::string& path, const IniText& ini) {
    WString text;
    for (const WString& line : ini.lines) {
        text += line;
        text += u"\r\n";
    }
    std::string bytes;
    switch (ini.encoding) {
    case Encoding::Utf16Bom:
        bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        break;
    case Encoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + WideToUtf8(text);
        break;
    case Encoding::Ansi:
        bytes = WideToAnsi(text);
        if (bytes.empty() && !text.empty())
            return false; // text that the code page cannot hold is not written half
        break;
    }
    // Write beside the file and rename over it, so a failed write never leaves
    // the settings half written.
    std::string temp = path + ".tmp";
    {
        // The enclosing block closes the stream, and so flushes its buffer, before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            LogWriteFailure(temp, errno);
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        LogWriteFailure(path, errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// "[name]" lines; answers the trimmed name.
bool SectionName(WStringView line, WStringView& name) {
    WStringView t = Trim(line);
    if (t.size() < 2 || t.front() != u'[')
        return false;
    // The first ']' ends the name and whatever follows is ignored: in "[ Main ] x" it is at index
    // 7, so the six units after '[' are trimmed to "Main".
    size_t close = t.find(u']');
    if (close == WStringView::npos)
        return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// "key=value" lines; comments (';') are no entries.
bool Entry(WStringView line, WStringView& key, WStringView& value) {
    WStringView t = Trim(line);
    if (t.empty() || t[0] == u';')
        return false;
    // Only the first '=' separates, so "a=b=c" has the value "b=c". A header such as "[a=b]" would
    // pass as an entry too, so callers must test SectionName first.
    size_t eq = t.find(u'=');
    if (eq == WStringView::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// The index of the section's header line, or -1.
long FindSection(const IniText& ini, WStringView section) {
    // With duplicate headers the first one wins, and entries under a later one are not found.
    WStringView name;
    for (size_t i = 0; i < ini.lines.size(); ++i)
        if (SectionName(ini.lines[i], name) && EqualsNoCaseAscii(name, section))
            return static_cast<long>(i);
    return -1;
}

// On failure neither value nor *lineIndex is touched. On success lineIndex gets the position in
// ini.lines, which IniWriteString uses to replace or erase the line.
bool FindValue(const IniText& ini, WStringView section, WStringView key, WString& value,
               size_t* lineIndex = nullptr) {
    long s = FindSection(ini, section);
    if (s < 0)
        return false;
    WStringView k, v, dummy;
    for (size_t i = static_cast<size_t>(s) + 1; i < ini.lines.size(); ++i) {
        if (SectionName(ini.lines[i], dummy))
            break;
        if (Entry(ini.lines[i], k, v) && EqualsNoCaseAscii(k, key)) {
            // Strips one matching pair of quotes, so '" x "' keeps its inner blanks. The size test
            // leaves a lone quote character alone.
            if (v.size() >= 2 &&
                ((v.front() == u'"' && v.back() == u'"') || (v.front() == u'\'' && v.back() == u'\'')))
                v = v.substr(1, v.size() - 2);
            value = WString(v);
            if (lineIndex != nullptr)
                *lineIndex = i;
            return true;
        }
    }
    return false;
}

} // namespace

WString IniGetString(WStringView section, WStringView key, const char16_t* def, size_t bufferUnits,
                     WStringView file) {
    // Also keeps bufferUnits - 1 below from wrapping round to a huge size.
    if (bufferUnits == 0)
        return {};
    IniText ini;
    WString value;
    bool found = ReadIni(ResolvePath(file), ini) && FindValue(ini, section, key, value);
    if (!found) {
        // The default loses its trailing blanks, as the Windows function does.
        value = def != nullptr ? WString(def) : WString();
        while (!value.empty() && IsBlank(value.back()))
            value.pop_back();
    }
    // One unit is kept back for a terminating zero: with bufferUnits 4, "hello" becomes "hel".
    if (value.size() > bufferUnits - 1)
        value.resize(bufferUnits - 1);
    return value;
}

int IniGetInt(WStringView section, WStringView key, int def, WStringView file) {
    IniText ini;
    WString value;
    if (!ReadIni(ResolvePath(file), ini) || !FindValue(ini, section, key, value))
        return def;
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+'))
        negative = value[i++] == u'-';
    // Without a digit after the optional sign the default is returned; text after the digits is
    // ignored, so "12abc" gives 12.
    if (i >= value.size() || value[i] < u'0' || value[i] > u'9')
        return def;
    long long n = 0;
    while (i < value.size() && value[i] >= u'0' && value[i] <= u'9') {
        n = n * 10 + (value[i++] - u'0');
        // Clamping at every step keeps n from overflowing however many digits follow. The cast
        // below then keeps the low 32 bits, so "4294967295" gives -1.
        if (n > 0xFFFFFFFFll)
            n = 0xFFFFFFFFll;
    }
    return static_cast<int>(negative ? -n : n);
}

// A null key removes the whole section, a null value removes just the key; otherwise the entry is
// replaced or added.
bool IniWriteString(WStringView section, const char16_t* key, const char16_t* value, WStringView file) {
    IniText ini;
    ReadIni(ResolvePath(file), ini); // a missing file starts empty
    // Written where this installation's files go: over the installed file in
    // the user's folder when the program directory is not the user's to write.
    std::string path = ResolvePathForWrite(file);
    long s = FindSection(ini, section);
    if (key == nullptr) {
        if (s < 0)
            return true;
        // Everything from the header up to, but not including, the next header goes, comments and
        // blank lines included.
        size_t end = static_cast<size_t>(s) + 1;
        WStringView dummy;
        while (end < ini.lines.size() && !SectionName(ini.lines[end], dummy))
            ++end;
        ini.lines.erase(ini.lines.begin() + s, ini.lines.begin() + static_cast<long>(end));
        return WriteIni(path, ini);
    }
    WString existing;
    size_t line = 0;
    bool found = FindValue(ini, section, key, existing, &line);
    if (value == nullptr) {
        if (found)
            ini.lines.erase(ini.lines.begin() + static_cast<long>(line));
        return WriteIni(path, ini);
    }
    WString entry = WString(key) + u"=" + value;
    if (found) {
        ini.lines[line] = entry;
    } else if (s >= 0) {
        // After the section's last entry.
        size_t insert = static_cast<size_t>(s) + 1;
        // For "[A]", "a=1", "", "[B]" the insert position is 2, so the new entry stays above the
        // blank line. A section without entries gets it right below its header.
        WStringView k, v, dummy;
        for (size_t i = insert; i < ini.lines.size() && !SectionName(ini.lines[i], dummy); ++i)
            if (Entry(ini.lines[i], k, v))
                insert = i + 1;
        ini.lines.insert(ini.lines.begin() + static_cast<long>(insert), entry);
    } else {
        // Built in steps: GCC 12 reports the copy in u"[" + WString(section)
        // as overlapping a string of an impossible length (its -Wrestrict
        // false positive on a literal joined to a temporary string).
        WString header = u"[";
        header += section;
        header += u']';
        ini.lines.push_back(std::move(header));
        ini.lines.push_back(entry);
    }
    return WriteIni(path, ini);
}

} // namespace platform
