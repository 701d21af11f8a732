/*
 * Turns the text of an accounts file into Account records whose player block is already laid out
 * byte by byte for the login reply. LoadAccounts reads the file and hands its text to
 * ParseAccounts, which splits it into lines and gives each account line to ParseLine. That sets
 * the block's defaults and then applies the Field=Value pairs through SetField and the offset
 * table. Errors travel back as text, each level adding its part in front, and the caller's list is
 * replaced only when the whole text was accepted.
 */
#include "Accounts.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Text.h"

namespace devserver {

namespace {

// The kind picks the accepted range in SetField and whether the value is written as text; the
// width in bytes comes from the table.
enum class FieldKind { U8, I8, I32, Text };

struct BlockField {
    const char* name;
    size_t offset;
    size_t size; // bytes
    FieldKind kind;
};

// The player block's fields as the client lays them out (integers
// little-endian, texts UTF-16 zero-terminated in their fields).
constexpr BlockField kBlockFields[] = {
    {"Sex", 4, 1, FieldKind::U8},
    {"Type", 5, 1, FieldKind::U8},
    {"Level", 6, 1, FieldKind::U8},
    {"Money", 7, 4, FieldKind::I32},
    {"Charm", 11, 4, FieldKind::I32},
    {"ACCName", 15, 26, FieldKind::Text},
    {"NickName", 41, 26, FieldKind::Text},
    {"District", 67, 14, FieldKind::Text},
    {"Description", 81, 42, FieldKind::Text},
    {"OnLinTime", 189, 4, FieldKind::I32},
    {"RisLevTime", 193, 4, FieldKind::I32},
    {"Condition", 197, 4, FieldKind::I32},
    {"Head", 201, 1, FieldKind::I8},
    {"SMoney", 202, 4, FieldKind::I32},
    {"Gold", 206, 4, FieldKind::I32},
    {"Coin", 210, 4, FieldKind::I32},
    {"SGold", 214, 4, FieldKind::I32},
    {"SCoin", 218, 4, FieldKind::I32},
    {"SHead", 222, 1, FieldKind::U8},
    {"Board", 223, 1, FieldKind::U8},
    {"DesType", 224, 1, FieldKind::U8},
    {"Escape", 225, 1, FieldKind::U8},
    {"Show", 226, 1, FieldKind::U8},
};

// Counted in UTF-16 units: 12 units and a closing zero fill the 26 bytes of ACCName exactly.
constexpr size_t kMaxAccountUnits = 12;

// Writes the lowest byte first. A negative value keeps its two's complement form: -2 in 4 bytes
// becomes FE FF FF FF. The caller checks the range, since higher bits are dropped silently.
void PutInt(std::vector<uint8_t>& block, size_t offset, size_t size, int64_t value) {
    auto bits = static_cast<uint64_t>(value);
    for (size_t i = 0; i < size; ++i)
        block[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Text cut so that its field keeps a terminating zero.
void PutText(std::vector<uint8_t>& block, size_t offset, size_t size, const std::u16string& text) {
    // A 14-byte field such as District holds 14 / 2 - 1 = 6 units; longer text is cut without an
    // error.
    size_t units = std::min(text.size(), size / 2 - 1);
    // The whole field is cleared first, so a short text written over a longer one, such as ACCName
    // over its default, leaves no old tail.
    for (size_t i = 0; i < size; ++i)
        block[offset + i] = 0;
    for (size_t i = 0; i < units; ++i) {
        block[offset + 2 * i] = static_cast<uint8_t>(text[i]);
        block[offset + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
}

bool IsHexDigest(const std::string& text) {
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool SetField(Account& account, const std::string& key, const std::string& value, std::string& error) {
    // Banned is a flag of the account and has no place in the block, so it is handled before the
    // table is searched.
    if (key == "Banned") {
        long long flag = 0;
        if (!ParseInteger(value, 0, 1, flag)) {
            error = "Banned takes 0 or 1";
            return false;
        }
        account.banned = flag != 0;
        return true;
    }
    for (const BlockField& field : kBlockFields) {
        if (key != field.name)
            continue;
        if (field.kind == FieldKind::Text) {
            PutText(account.block, field.offset, field.size, platform::Utf8ToWide(value));
            return true;
        }
        // The bounds match the field's width, so PutInt loses no bits: Head takes -128 to 127, the
        // other single bytes 0 to 255.
        long long low = field.kind == FieldKind::I32 ? INT32_MIN : field.kind == FieldKind::I8 ? -128 : 0;
        long long high = field.kind == FieldKind::I32 ? INT32_MAX : field.kind == FieldKind::I8 ? 127 : 255;
        long long number = 0;
        if (!ParseInteger(value, low, high, number)) {
            error = key + " takes a number from " + std::to_string(low) + " to " + std::to_string(high);
            return false;
        }
        PutInt(account.block, field.offset, field.size, number);
        return true;
    }
    error = "unknown field " + key;
    return false;
}

bool ParseLine(const std::string& line, Account& account, std::string& error) {
    std::istringstream words(line);
    std::string name, digest, id;
    // Words are split at white space, so a value cannot contain a blank: "NickName=Big Joe" sets
    // "Big" and then fails on "Joe", which has no equals sign.
    if (!(words >> name >> digest >> id)) {
        error = "an account needs a name, a password MD5 and a user id";
        return false;
    }
    account.name = platform::Utf8ToWide(name);
    if (account.name.empty() || account.name.size() > kMaxAccountUnits) {
        error = "the account name must have 1 to 12 characters";
        return false;
    }
    if (!IsHexDigest(digest)) {
        error = "the password MD5 must be 32 hexadecimal digits";
        return false;
    }
    // The login check compares digests as plain strings, so the stored one is brought to lower
    // case here.
    for (char& c : digest)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    account.passwordDigest = digest;
    long long userId = 0;
    if (!ParseInteger(id, INT32_MIN, INT32_MAX, userId)) {
        error = "the user id must be a 32-bit number";
        return false;
    }
    account.userId = static_cast<int32_t>(userId);
    // Zeroes, the user id and the default ACCName go in before the pairs are read, so that a pair
    // can override the default and fields not named stay zero.
    account.block.assign(kPlayerBlockSize, 0);
    PutInt(account.block, 0, 4, userId);
    PutText(account.block, 15, 26, account.name);
    std::string pair;
    while (words >> pair) {
        // Only the first equals sign splits the pair: "Description=a=b" stores "a=b". An empty
        // value empties a text field but is refused for a number.
        size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) {
            error = "expected Field=Value, found " + pair;
            return false;
        }
        if (!SetField(account, pair.substr(0, equals), pair.substr(equals + 1), error))
            return false;
    }
    return true;
}

} // namespace

bool ParseAccounts(const std::string& text, std::vector<Account>& accounts, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::vector<Account> parsed;
    while (std::getline(lines, line)) {
        ++number;
        // getline removes only the line feed, so a file with CR LF line ends would otherwise leave
        // a CR on each line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        Account account;
        std::string why;
        if (!ParseLine(line, account, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        for (const Account& other : parsed)
            if (other.name == account.name) {
                // The name is cut from the line as it was read, which keeps it in UTF-8 for the
                // message.
                error = "line " + std::to_string(number) + ": the account " +
                        line.substr(first, line.find_first_of(" \t", first) - first) + " is listed twice";
                return false;
            }
        parsed.push_back(std::move(account));
    }
    accounts = std::move(parsed);
    return true;
}

bool LoadAccounts(const std::string& path, std::vector<Account>& accounts, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!ParseAccounts(text.str(), accounts, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Empty text is refused first, because strtoll would report it as a complete 0. "12x" fails as the
// scan stops at the x. A number too large for long long comes back as the type's limit and so
// falls outside the 32-bit ranges used here. out changes only on success.
bool ParseInteger(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == nullptr || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

} // namespace devserver
