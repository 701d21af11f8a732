/*
 * Converts text between UTF-16 and a byte encoding chosen by code page number, using iconv. The
 * public functions turn the number into an iconv name, lay wide text out as little-endian bytes
 * and pass both to Convert, which borrows a descriptor from the calling thread's cache. The
 * overloads without a code page read the process-wide g_codePage, which SetCodePage changes. A
 * failed conversion yields an empty string, the same result as empty input.
 */
#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <string>
#include <utility>

#include "platform/Text.h"

namespace platform {
namespace {

std::atomic<unsigned> g_codePage{kCodePageGBK};

std::string IconvName(unsigned codePage) {
    if (codePage == kCodePageUTF8)
        return "UTF-8";
    // For example, 1252 becomes "CP1252".
    return "CP" + std::to_string(codePage);
}

// iconv descriptors carry conversion state and are not shared between threads;
// each thread keeps the ones it has opened.
class ConverterCache {
public:
    ~ConverterCache() {
        for (auto& [key, cd] : m_open)
            iconv_close(cd);
    }

    iconv_t Get(const std::string& from, const std::string& to) {
        auto key = std::make_pair(from, to);
        auto it = m_open.find(key);
        if (it != m_open.end()) {
            // A call with null buffers resets the descriptor, so state left by an earlier
            // conversion that failed midway cannot affect this one.
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);
            return it->second;
        }
        iconv_t cd = iconv_open(to.c_str(), from.c_str());
        // A failed open is not stored, so the destructor closes valid descriptors only.
        if (cd == reinterpret_cast<iconv_t>(-1))
            return cd;
        m_open.emplace(key, cd);
        return cd;
    }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> m_open;
};

thread_local ConverterCache t_converters;

// Converts a byte sequence; false on any invalid or unconvertible input.
bool Convert(const std::string& from, const std::string& to, const char* in, size_t inBytes,
             std::string& out) {
    out.clear();
    if (inBytes == 0)
        return true;
    iconv_t cd = t_converters.Get(from, to);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // A first guess at the size: 3 input bytes get 28 bytes of room. Too small a guess is handled
    // by the E2BIG branch.
    out.resize(inBytes * 4 + 16);
    char* src = const_cast<char*>(in);
    size_t srcLeft = inBytes;
    size_t produced = 0;
    while (true) {
        // Recomputed on each pass, because resizing may move the buffer.
        char* dst = out.data() + produced;
        size_t dstLeft = out.size() - produced;
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        produced = out.size() - dstLeft;
        if (rc != static_cast<size_t>(-1)) {
            // Flush any shift state.
            dst = out.data() + produced;
            dstLeft = out.size() - produced;
            if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1))
                return false;
            produced = out.size() - dstLeft;
            break;
        }
        // iconv has already advanced src and srcLeft past what it converted, so after growing the
        // buffer the loop continues from there instead of starting over.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        return false; // EILSEQ or EINVAL: invalid or truncated input
    }
    out.resize(produced);
    return true;
}

WString BytesToWide(const std::string& bytes) {
    WString result(bytes.size() / 2, u'\0');
    // The low byte comes first: 0x2D, 0x4E becomes 0x4E2D. Going through unsigned char stops bytes
    // of 0x80 and above from sign-extending into the high half.
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return result;
}

std::string WideToBytes(WStringView text) {
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return bytes;
}

// Naming the byte order matches the two helpers above and keeps iconv from adding a byte order
// mark, as plain "UTF-16" may.
const std::string kUtf16 = "UTF-16LE";

} // namespace

bool SetCodePage(unsigned codePage) {
    // A trial open shows whether iconv knows the code page; if not, the current setting stays as
    // it was.
    iconv_t cd = iconv_open(kUtf16.c_str(), IconvName(codePage).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    g_codePage = codePage;
    return true;
}

unsigned GetCodePage() { return g_codePage; }

WString AnsiToWide(std::string_view text, unsigned codePage) {
    std::string out;
    if (!Convert(IconvName(codePage), kUtf16, text.data(), text.size(), out))
        return {};
    return BytesToWide(out);
}

std::string WideToAnsi(WStringView text, unsigned codePage) {
    std::string bytes = WideToBytes(text);
    std::string out;
    if (!Convert(kUtf16, IconvName(codePage), bytes.data(), bytes.size(), out))
        return {};
    return out;
}

WString AnsiToWide(std::string_view text) { return AnsiToWide(text, g_codePage); }
std::string WideToAnsi(WStringView text) { return WideToAnsi(text, g_codePage); }
WString Utf8ToWide(std::string_view text) { return AnsiToWide(text, kCodePageUTF8); }
std::string WideToUtf8(WStringView text) { return WideToAnsi(text, kCodePageUTF8); }

} // namespace platform
