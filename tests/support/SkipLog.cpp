// Part of every test program: the parts of the machine TESSEL_REQUIRE claims
// (see MissingPart.h), and a listener that appends each skipped test, with its
// reason, to the file TESSEL_SKIP_LOG names: one line "program<TAB>test<TAB>reason".
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "support/MissingPart.h"

namespace testsupport {

bool PartRequired(const char* part) {
    const char* claimed = std::getenv("TESSEL_REQUIRE");
    if (claimed == nullptr)
        return false;
    std::string_view rest(claimed);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        if (rest.substr(0, comma) == part)
            return true;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

namespace {

class SkipLog : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const char* path = std::getenv("TESSEL_SKIP_LOG");
        if (path == nullptr || *path == '\0' || !test.result()->Skipped())
            return;
        std::string reason;
        for (int i = 0; i < test.result()->total_part_count(); ++i)
            if (test.result()->GetTestPartResult(i).skipped())
                reason = test.result()->GetTestPartResult(i).message();
        for (char& c : reason)
            if (c == '\n' || c == '\t')
                c = ' ';
        // One write of one line to a file opened for appending: the lines of
        // programs running at the same time do not mix.
        const std::string line = std::string(program_invocation_short_name) + '\t' + test.test_suite_name() +
                                 '.' + test.name() + '\t' + reason + '\n';
        std::ofstream(path, std::ios::app | std::ios::binary)
            .write(line.data(), static_cast<long>(line.size()));
    }
};

const bool g_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipLog);
    return true;
}();

} // namespace
} // namespace testsupport
