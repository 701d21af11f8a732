/*
 * Implements printf-style formatting for UTF-16 text. FormatWideV walks the format once, copies
 * ordinary characters and parses what follows a percent sign into a Directive, then picks the
 * argument type from the conversion letter and length. Numbers are formatted by snprintf from a
 * rebuilt narrow directive, while strings and characters are padded directly; both end up in one
 * Writer, which enforces the size limit. Arguments are taken in order from a single va_list, so
 * reading one with the wrong type would also spoil those after it.
 */
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Text.h"

// Wide formatting with the Windows conventions the system's format strings are
// written for. The C library's wide printf works on 32-bit wchar_t and reads %s as
// narrow text, so the conversions are done here: strings and characters by hand,
// numbers through snprintf with the same flags, width and precision.
namespace platform {
namespace {

enum class Length { None, Char, Short, Long, LongLong, Size, IntMax, PtrDiff, LongDouble, Wide };

// One parsed conversion. A negative width or precision means none was given, which differs from an
// explicit zero: a precision of 0 prints no characters of a string.
struct Directive {
    std::string flags;
    int width = -1;
    int precision = -1;
    bool leftAlign = false;
    Length length = Length::None;
};

class Writer {
public:
    // A limit of 0 means unlimited. Otherwise one unit is held back, as a terminator would need: a
    // limit of 8 keeps at most 7 units.
    explicit Writer(size_t maxUnits) : m_max(maxUnits == 0 ? SIZE_MAX : maxUnits - 1) {}

    void Put(char16_t c) {
        // Units past the limit are dropped silently, so formatting runs to the end and still
        // consumes its arguments.
        if (m_out.size() < m_max)
            m_out.push_back(c);
    }
    void PutAscii(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i)
            Put(static_cast<char16_t>(static_cast<unsigned char>(s[i])));
    }
    // Precision cuts the text first, then width pads what is left with spaces: "%-6.3s" with
    // "abcdef" gives "abc" and three spaces. Both count UTF-16 units.
    void PutPadded(WStringView text, const Directive& directive) {
        size_t len = text.size();
        if (directive.precision >= 0 && static_cast<size_t>(directive.precision) < len)
            len = static_cast<size_t>(directive.precision);
        size_t pad =
            (directive.width > 0 && static_cast<size_t>(directive.width) > len) ? directive.width - len : 0;
        if (!directive.leftAlign)
            for (size_t i = 0; i < pad; ++i)
                Put(u' ');
        for (size_t i = 0; i < len; ++i)
            Put(text[i]);
        if (directive.leftAlign)
            for (size_t i = 0; i < pad; ++i)
                Put(u' ');
    }
    WString Take() { return std::move(m_out); }

private:
    WString m_out;
    size_t m_max;
};

// Rebuilds the directive for snprintf: flags "-", width 8, precision 2, modifier "l" and
// conversion 'd' give "%-8.2ld". The modifier is the caller's choice and need not be the one in
// the original format.
std::string NumberDirective(const Directive& directive, const char* lengthMod, char conv) {
    std::string s = "%" + directive.flags;
    if (directive.width >= 0)
        s += std::to_string(directive.width);
    if (directive.precision >= 0) {
        s += '.';
        s += std::to_string(directive.precision);
    }
    s += lengthMod;
    s += conv;
    return s;
}

// T must be exactly the type that lengthMod and conv describe, since snprintf reads the value back
// from its own variable arguments.
template <typename T>
void PutNumber(Writer& w, const Directive& directive, const char* lengthMod, char conv, T value) {
    std::string fmt = NumberDirective(directive, lengthMod, conv);
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, fmt.c_str(), value);
    if (n < 0)
        return;
    // snprintf returns the full length even when it had to cut the output. "%.600f" of 1.0 needs
    // 602 characters, so it is printed again into a string of 603, the extra one for the
    // terminator.
    if (static_cast<size_t>(n) >= sizeof buf) {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::snprintf(big.data(), big.size(), fmt.c_str(), value);
        w.PutAscii(big.data(), static_cast<size_t>(n));
        return;
    }
    w.PutAscii(buf, static_cast<size_t>(n));
}

// The list is taken by reference so that the argument read here is also consumed for the caller.
void PutInteger(Writer& w, const Directive& directive, char conv, va_list& args) {
    bool isSigned = conv == 'd' || conv == 'i';
    switch (directive.length) {
    case Length::LongLong:
        if (isSigned)
            PutNumber(w, directive, "ll", conv, va_arg(args, long long));
        else
            PutNumber(w, directive, "ll", conv, va_arg(args, unsigned long long));
        break;
    case Length::Long:
        // This is the platform's own long, 8 bytes on 64-bit Linux but 4 on Windows, so a caller
        // using "%ld" must pass a real long.
        if (isSigned)
            PutNumber(w, directive, "l", conv, va_arg(args, long));
        else
            PutNumber(w, directive, "l", conv, va_arg(args, unsigned long));
        break;
    case Length::Size:
    case Length::PtrDiff:
    case Length::IntMax:
        // Read at pointer width and then widened, so a single "ll" directive serves these lengths.
        if (isSigned)
            PutNumber(w, directive, "ll", conv, static_cast<long long>(va_arg(args, intptr_t)));
        else
            PutNumber(w, directive, "ll", conv, static_cast<unsigned long long>(va_arg(args, uintptr_t)));
        break;
    // Short and char arguments arrive promoted to int. Narrowing them here gives the wrapped
    // value: 65537 with "%hu" prints 1, and 255 with "%hhd" prints -1. snprintf then gets a plain
    // int or unsigned, hence the empty modifier.
    case Length::Short:
        if (isSigned)
            PutNumber(w, directive, "", conv, static_cast<int>(static_cast<short>(va_arg(args, int))));
        else
            PutNumber(w, directive, "", conv,
                      static_cast<unsigned>(static_cast<unsigned short>(va_arg(args, unsigned))));
        break;
    case Length::Char:
        if (isSigned)
            PutNumber(w, directive, "", conv, static_cast<int>(static_cast<signed char>(va_arg(args, int))));
        else
            PutNumber(w, directive, "", conv,
                      static_cast<unsigned>(static_cast<unsigned char>(va_arg(args, unsigned))));
        break;
    default:
        if (isSigned)
            PutNumber(w, directive, "", conv, va_arg(args, int));
        else
            PutNumber(w, directive, "", conv, va_arg(args, unsigned));
        break;
    }
}

} // namespace

WString FormatWideV(const char16_t* format, va_list argsIn, size_t maxUnits) {
    if (format == nullptr)
        return {};
    va_list args;
    // Working on a copy leaves the caller's list where it was.
    va_copy(args, argsIn);
    Writer w(maxUnits);
    for (const char16_t* p = format; *p != 0; ++p) {
        if (*p != u'%') {
            w.Put(*p);
            continue;
        }
        ++p;
        if (*p == u'%') {
            w.Put(u'%');
            continue;
        }
        Directive directive;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            if (*p == u'-')
                directive.leftAlign = true;
            directive.flags += static_cast<char>(*p);
            ++p;
        }
        if (*p == u'*') {
            directive.width = va_arg(args, int);
            // A negative width from an argument means left alignment: -8 acts like "%-8". The flag
            // is added to the text as well, because numbers are aligned by snprintf and strings by
            // leftAlign.
            if (directive.width < 0) {
                directive.leftAlign = true;
                directive.flags += '-';
                directive.width = -directive.width;
            }
            ++p;
        } else {
            // The first digit replaces the -1 marker and later ones shift it: "12" goes from -1 to
            // 1 to 12.
            while (*p >= u'0' && *p <= u'9')
                directive.width = (directive.width < 0 ? 0 : directive.width * 10) + (*p++ - u'0');
        }
        if (*p == u'.') {
            ++p;
            // A dot without digits means precision 0.
            directive.precision = 0;
            if (*p == u'*') {
                // A negative value is kept and later counts as no precision at all.
                directive.precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9')
                    directive.precision = directive.precision * 10 + (*p++ - u'0');
            }
        }
        // Length modifiers, including the Windows I64/I32/I and w forms.
        if (*p == u'h') {
            ++p;
            directive.length = Length::Short;
            if (*p == u'h') {
                ++p;
                directive.length = Length::Char;
            }
        } else if (*p == u'l') {
            ++p;
            directive.length = Length::Long;
            if (*p == u'l') {
                ++p;
                directive.length = Length::LongLong;
            }
        } else if (*p == u'w') {
            ++p;
            directive.length = Length::Wide;
        } else if (*p == u'I') {
            if (p[1] == u'6' && p[2] == u'4') {
                p += 3;
                directive.length = Length::LongLong;
            } else if (p[1] == u'3' && p[2] == u'2') {
                // The length stays None, which reads a plain 32-bit int.
                p += 3;
            } else {
                ++p;
                directive.length = Length::Size;
            }
        } else if (*p == u'z') {
            ++p;
            directive.length = Length::Size;
        } else if (*p == u'j') {
            ++p;
            directive.length = Length::IntMax;
        } else if (*p == u't') {
            ++p;
            directive.length = Length::PtrDiff;
        } else if (*p == u'L') {
            ++p;
            directive.length = Length::LongDouble;
        }
        char16_t conv = *p;
        // The format ended inside a directive. Leaving the loop here keeps its ++p from stepping
        // over the terminator; the text written so far is still returned.
        if (conv == 0)
            break;
        switch (conv) {
        case u'd':
        case u'i':
        case u'u':
        case u'o':
        case u'x':
        case u'X':
            PutInteger(w, directive, static_cast<char>(conv), args);
            break;
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            if (directive.length == Length::LongDouble)
                PutNumber(w, directive, "L", static_cast<char>(conv), va_arg(args, long double));
            else
                PutNumber(w, directive, "", static_cast<char>(conv), va_arg(args, double));
            break;
        case u'p':
            // An empty Directive is passed, so flags, width and precision do not apply to
            // pointers: "%20p" prints the same as "%p".
            PutNumber(w, Directive{}, "", 'p', va_arg(args, void*));
            break;
        case u'c':
        case u'C': {
            // Plain "%c" takes a UTF-16 unit and plain "%C" a byte in the current code page. "%hc"
            // makes the first narrow; l or w makes the second wide.
            bool narrow = (conv == u'C') != (directive.length == Length::Short);
            if (conv == u'C' && (directive.length == Length::Long || directive.length == Length::Wide))
                narrow = false;
            int value = va_arg(args, int);
            char16_t ch;
            if (narrow) {
                char c = static_cast<char>(value);
                WString wide = AnsiToWide(std::string_view(&c, 1));
                // A byte that is no character by itself, such as the first half of a double-byte
                // GBK character, converts to nothing and is shown as a question mark.
                ch = wide.empty() ? u'?' : wide[0];
            } else {
                ch = static_cast<char16_t>(value);
            }
            w.PutPadded(WStringView(&ch, 1), directive);
            break;
        }
        case u's':
        case u'S': {
            // The same default as for characters: "%s" is wide and "%S" narrow, until h forces
            // narrow or l or w forces wide.
            bool narrow = (conv == u'S');
            if (directive.length == Length::Short)
                narrow = true;
            else if (directive.length == Length::Long || directive.length == Length::Wide)
                narrow = false;
            if (narrow) {
                const char* s = va_arg(args, const char*);
                // The whole string is converted before precision cuts it, so it must be
                // zero-terminated even when a precision is given, and the cut cannot split a
                // multibyte character's bytes.
                w.PutPadded(s == nullptr ? WString(u"(null)") : AnsiToWide(s), directive);
            } else {
                const char16_t* s = va_arg(args, const char16_t*);
                w.PutPadded(s == nullptr ? WStringView(u"(null)") : WStringView(s), directive);
            }
            break;
        }
        // The pointer is still taken from the list, so that later directives get their own
        // arguments.
        case u'n':
            // Writing through a pointer from a format string is refused.
            (void)va_arg(args, void*);
            break;
        default:
            // An unknown conversion is echoed without its flags, width or length: "%5y" prints
            // "%y". No value is read for it.
            w.Put(u'%');
            w.Put(conv);
            break;
        }
    }
    va_end(args);
    return w.Take();
}

WString FormatWide(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    WString result = FormatWideV(format, args);
    va_end(args);
    return result;
}

} // namespace platform
