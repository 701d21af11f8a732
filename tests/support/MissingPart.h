#pragma once
// A test that needs a part of the machine that not every machine has (an
// OpenGL 3.3 context, IPv6 loopback, a clipboard in the video driver, ...)
// skips without it and names the part:
//
//     if (device == nullptr)
//         SKIP_WITHOUT("gl", "an OpenGL 3.3 core context");
//
// A machine that claims to have parts lists them in TESSEL_REQUIRE (names
// separated by commas, e.g. "gl,s3tc"; CI sets it). There the same test fails
// instead of skipping, so a part that broke cannot pass as a row of skips.
// Every skip is written to the file TESSEL_SKIP_LOG names (test.sh prints them).

#include <gtest/gtest.h>

namespace testsupport {

// True when TESSEL_REQUIRE names the part.
bool PartRequired(const char* part);

} // namespace testsupport

#define SKIP_WITHOUT(part, what)                                                                             \
    do {                                                                                                     \
        if (::testsupport::PartRequired(part))                                                               \
            GTEST_FAIL() << "missing " << (what) << " [" << (part) << "], which TESSEL_REQUIRE claims";      \
        GTEST_SKIP() << "missing " << (what) << " [" << (part) << "]";                                       \
    } while (0)
