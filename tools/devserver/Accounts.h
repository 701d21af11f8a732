#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The development server's accounts: a text file of its own, UTF-8, one account
// a line. Blank lines and lines starting with '#' are skipped.
//
//   <account> <password MD5> <user id> [Field=Value ...]
//
// The account is compared exactly (at most 12 characters); the password MD5 is
// 32 hexadecimal digits (compared without regard to case); the user id is a
// decimal number. The fields fill the player block of the login reply:
//   numbers  Sex Type Level Money Charm OnLinTime RisLevTime Condition Head
//            SMoney Gold Coin SGold SCoin SHead Board DesType Escape Show
//   texts    ACCName (default: the account) NickName District Description
// and "Banned=1" makes every login of the account answer "banned".
namespace devserver {

struct Account {
    std::u16string name;
    std::string passwordDigest; // 32 lowercase hex digits
    int32_t userId = 0;
    bool banned = false;
    // The player block as sent, without its code id (the server hands out a
    // fresh one with each login).
    std::vector<uint8_t> block;
};

constexpr size_t kPlayerBlockSize = 227;
constexpr size_t kCodeIdOffset = 123;
constexpr size_t kCodeIdUnits = 33;

// Reads the file; false with a message naming the line when it is malformed.
bool LoadAccounts(const std::string& path, std::vector<Account>& accounts, std::string& error);
// The same from text (tests build their accounts without a file).
bool ParseAccounts(const std::string& text, std::vector<Account>& accounts, std::string& error);

// A whole decimal number from low to high, and nothing else in the text.
bool ParseInteger(const std::string& text, long long low, long long high, long long& out);

} // namespace devserver
