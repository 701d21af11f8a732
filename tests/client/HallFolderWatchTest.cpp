#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/HallFolderWatch.h"
#include "support/TempDir.h"

namespace {

// What the watch answers at each look after a change to the folder: a change
// is reported once, at the first look that finds the folder as the look
// before it did, so an edit in steps reloads the hall once.
TEST(HallFolderWatch, ReportsEachSettledChangeOnce) {
    testsupport::TempDir dir;
    dir.Write("Script/hall.lua", "a = 1");
    dir.Write("Script/GameWnd.ll", "Hall\\Script\\hall.lua");
    CHallFolderWatch watch(dir.Path());
    struct Step {
        const char* what;
        std::function<void()> change; // before the look; null: none
        bool reported;
    };
    const std::vector<Step> steps = {
        {"nothing changed", nullptr, false},
        {"a script edited", [&] { dir.Write("Script/hall.lua", "a = 2"); }, false},
        {"settled", nullptr, true},
        {"reported once", nullptr, false},
        {"first step of an edit", [&] { dir.Write("Script/hall.lua", "a = 3 -- half"); }, false},
        {"second step", [&] { dir.Write("Script/hall.lua", "a = 3 -- done"); }, false},
        {"settled after the second", nullptr, true},
        {"a file in a new folder", [&] { dir.Write("Image/new.png", "png"); }, false},
        {"settled", nullptr, true},
        {"a file removed", [&] { std::filesystem::remove(dir.Path() + "Image/new.png"); }, false},
        {"settled", nullptr, true},
        {"quiet again", nullptr, false},
    };
    for (const Step& step : steps) {
        if (step.change)
            step.change();
        EXPECT_EQ(watch.Changed(), step.reported) << step.what;
    }
}

} // namespace
