#pragma once

#include <string_view>

// The lock name the tests and their helper program share: non-text units, as the
// client's own name is.
inline constexpr std::u16string_view kTestLockName = u"\xE0A1\x0007\xFFFF\xD800/.\x0001";
