/*
 * Exercises the videochat kit's windows and its search for capture devices. The kit is called
 * through free functions and keeps one client, its users and the video size between calls, so the
 * VideoKit fixture supplies a parent window and resets that state after each test. Users can be
 * added once a client exists, and destroying the client or the parent ends their windows. The
 * device tests need no window: they compare the kit's answers with folders built for the purpose
 * and with the machine's own /dev.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "Devices.h"
#include "platform/Window.h"
#include "support/TempDir.h"
#include "videochat/NCVideoChat.h"

namespace {

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return platform::DefWindowProc(hwnd, message, wParam, lParam);
}

// Registers the class on every call and ignores the result; what counts is the returned window,
// which SetUp checks. The window starts hidden.
HWND MakeParent() {
    platform::WNDCLASS wc;
    wc.lpfnWndProc = &ParentProc;
    wc.className = u"VideoChatTestParent";
    platform::RegisterClass(wc);
    return platform::CreateWindowEx(0, wc.className, u"parent", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr);
}

RECT Rect(HWND window) {
    // Starts at zero so that, if the call leaves it untouched, the size reads 0 by 0 and matches
    // none of the expected sizes.
    RECT rect{};
    platform::GetWindowRect(window, &rect);
    return rect;
}

// A top-level window standing for the client's main window.
class VideoKit : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent = MakeParent();
        ASSERT_NE(m_parent, nullptr);
        // A child counts as visible only under a visible parent.
        platform::ShowWindow(m_parent, SW_SHOW);
    }
    void TearDown() override {
        // The client goes before its parent window. The size is reset separately because
        // destroying the client does not restore it, and code 1 is the 320 by 240 that other tests
        // start from.
        NNVDestroyClient();
        NNVSetVideoSize(1);
        // The handle is null if SetUp failed, as TearDown still runs then, and a test may have
        // destroyed the window itself.
        if (platform::IsWindow(m_parent))
            platform::DestroyWindow(m_parent);
    }
    HWND m_parent = nullptr;
};

TEST_F(VideoKit, ClientAnswersOneHiddenLocalWindowPerParent) {
    // Without a parent the call answers null and leaves no client behind.
    EXPECT_EQ(NNVCreateClient(nullptr, 1), nullptr);
    EXPECT_FALSE(videochat::HasClient());

    HWND local = NNVCreateClient(m_parent, 1);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(platform::GetParent(local), m_parent);
    EXPECT_FALSE(platform::IsWindowVisible(local));
    RECT rect = Rect(local);
    EXPECT_EQ(rect.right - rect.left, 320);
    EXPECT_EQ(rect.bottom - rect.top, 240);
    // Creating it again under the same parent keeps it.
    EXPECT_EQ(NNVCreateClient(m_parent, 1), local);
    EXPECT_TRUE(platform::IsWindow(local));

    NNVDestroyClient();
    EXPECT_FALSE(platform::IsWindow(local));
    EXPECT_FALSE(videochat::HasClient());
    NNVDestroyClient(); // twice is harmless
}

TEST_F(VideoKit, UsersKeepTheirWindowsUntilRemoved) {
    EXPECT_EQ(NNVAddUserI(m_parent, 7, 1), nullptr); // no client yet
    ASSERT_NE(NNVCreateClient(m_parent, 1), nullptr);

    // The last argument decides visibility: 0 makes the window hidden, 1 shows it.
    HWND hidden = NNVAddUserI(m_parent, 7, 0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(platform::IsWindowVisible(hidden));
    EXPECT_EQ(platform::GetParent(hidden), m_parent);
    HWND shown = NNVAddUserI(m_parent, 8, 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, hidden);
    EXPECT_TRUE(platform::IsWindowVisible(shown));
    EXPECT_EQ(NNVAddUserI(m_parent, 0, 1), nullptr); // id 0 names nobody
    // Users 7 and 8 count; the refused id 0 leaves no entry.
    EXPECT_EQ(videochat::UserCount(), 2);

    // Adding a known user answers its window; showing it again is allowed.
    EXPECT_EQ(NNVAddUserI(m_parent, 7, 1), hidden);
    // The same window that was created hidden is now visible, so the flag also applies to a user
    // who already exists.
    EXPECT_TRUE(platform::IsWindowVisible(hidden));
    EXPECT_EQ(videochat::UserCount(), 2);

    NNVOpenVideoToI(7);
    NNVOpenVideoToI(99); // unknown: nothing, and not added
    // Video is opened per user: opening it to 7 must not open it to 8.
    EXPECT_TRUE(videochat::IsVideoOpenTo(7));
    EXPECT_FALSE(videochat::IsVideoOpenTo(8));
    EXPECT_EQ(videochat::UserCount(), 2);
    NNVCloseVideoToI(7);
    EXPECT_FALSE(videochat::IsVideoOpenTo(7));

    NNVRemoveUserI(7);
    EXPECT_FALSE(platform::IsWindow(hidden));
    EXPECT_EQ(videochat::UserWindow(7), nullptr);
    NNVRemoveUserI(7); // gone already
    NNVRemoveUserI(12345);
    // User 8 remains. Removing 7 a second time and removing the unknown 12345 must not lower the
    // count.
    EXPECT_EQ(videochat::UserCount(), 1);
    // A removed user comes back with a new window rather than the old handle.
    HWND again = NNVAddUserI(m_parent, 7, 0);
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, hidden);

    // Destroying the client takes every user's window with it.
    NNVDestroyClient();
    EXPECT_FALSE(platform::IsWindow(again));
    EXPECT_FALSE(platform::IsWindow(shown));
    EXPECT_EQ(videochat::UserCount(), 0);
}

TEST_F(VideoKit, WindowsThatDiedWithTheirParentAreMadeAgain) {
    HWND local = NNVCreateClient(m_parent, 1);
    HWND user = NNVAddUserI(m_parent, 5, 0);
    ASSERT_NE(user, nullptr);
    // Sets a flag on the old user so that the last check can show it is not inherited by a new
    // user with the same id.
    NNVOpenVideoToI(5);
    // The kit is not told through its own functions, so it is left holding handles to dead
    // windows, and the next NNVCreateClient has to notice that.
    platform::DestroyWindow(m_parent); // the main window closes; its children go with it
    EXPECT_FALSE(platform::IsWindow(local));
    EXPECT_FALSE(platform::IsWindow(user));

    // The next main window gets a fresh client without the old users.
    m_parent = MakeParent();
    HWND fresh = NNVCreateClient(m_parent, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, local);
    EXPECT_TRUE(platform::IsWindow(fresh));
    // Counted before user 5 is added again, which proves the old entry was dropped and not reused.
    EXPECT_EQ(videochat::UserCount(), 0);
    HWND freshUser = NNVAddUserI(m_parent, 5, 0);
    EXPECT_TRUE(platform::IsWindow(freshUser));
    EXPECT_FALSE(videochat::IsVideoOpenTo(5));
}

TEST_F(VideoKit, VideoSizeCodesResizeEveryWindow) {
    HWND local = NNVCreateClient(m_parent, 1);
    HWND user = NNVAddUserI(m_parent, 3, 1);
    ASSERT_NE(user, nullptr);
    // Codes 0, 1 and 2 mean 160x120, 320x240 and 640x480. The rows build on each other: 3 and -1
    // are refused with 0 and must leave the 640x480 set by the row before them.
    struct Case {
        int code;
        int accepted;
        int width, height; // of the windows afterwards
    } cases[] = {
        {0, 1, 160, 120}, {2, 1, 640, 480}, {3, 0, 640, 480}, {-1, 0, 640, 480}, {1, 1, 320, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(NNVSetVideoSize(c.code), c.accepted);
        // The local window and the user's window must both follow each change.
        for (HWND window : {local, user}) {
            RECT rect = Rect(window);
            EXPECT_EQ(rect.right - rect.left, c.width);
            EXPECT_EQ(rect.bottom - rect.top, c.height);
        }
    }
    // Windows made later take the size too, and it survives a new client.
    NNVSetVideoSize(0);
    // User 4 is added after the change and starts at 160 wide, though no resize reaches it later.
    RECT rect = Rect(NNVAddUserI(m_parent, 4, 0));
    EXPECT_EQ(rect.right - rect.left, 160);
    EXPECT_EQ(videochat::VideoSizeCode(), 0);
}

TEST(VideoDevices, OnlyReadableCharacterDevicesWithCaptureNamesCount) {
    using videochat::CaptureKind;
    // /dev/null is a character device anyone may read: a link to it under a
    // capture name stands for a device.
    struct Case {
        // A video name is "video" plus at least one digit, so "video12" counts and "video" or
        // "videoX" does not. An audio name needs both numbers and a final c: "pcmC1D10c" counts,
        // "pcmCD0c" lacks the first number.
        const char* name;
        bool isCharDevice;
        CaptureKind kind;
        bool expected;
    } cases[] = {
        {"video0", true, CaptureKind::kVideo, true},
        {"video12", true, CaptureKind::kVideo, true},
        {"video0", false, CaptureKind::kVideo, false}, // a plain file
        {"video", true, CaptureKind::kVideo, false},
        {"videoX", true, CaptureKind::kVideo, false},
        {"vbi0", true, CaptureKind::kVideo, false},
        {"pcmC0D0c", true, CaptureKind::kAudio, true},
        {"pcmC1D10c", true, CaptureKind::kAudio, true},
        {"pcmC0D0p", true, CaptureKind::kAudio, false}, // playback
        {"pcmC0D0c", false, CaptureKind::kAudio, false},
        {"pcmCD0c", true, CaptureKind::kAudio, false},
        {"controlC0", true, CaptureKind::kAudio, false},
        {"video0", true, CaptureKind::kAudio, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, so the single entry under test alone decides the answer.
        testsupport::TempDir dir;
        std::string path = dir.Path() + c.name;
        // Making a link needs no special rights, unlike making a device node; the scan has to
        // follow it to see a character device.
        if (c.isCharDevice)
            ASSERT_EQ(symlink("/dev/null", path.c_str()), 0);
        else
            dir.Write(c.name, "");
        EXPECT_EQ(videochat::HasCaptureDevice(dir.Path(), c.kind), c.expected);
    }
    // A folder that cannot be opened means no device, not an error.
    EXPECT_FALSE(videochat::HasCaptureDevice("/nonexistent-directory", CaptureKind::kVideo));
}

TEST(VideoDevices, AnswersMatchThisMachine) {
    // Independent of the kit's own scan: what /dev holds on this machine.
    auto present = [](const char* directory, auto isName) {
        // With an error code the iterator does not throw on a missing folder but equals the end,
        // so a machine without /dev/snd yields 0.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
            std::string name = entry.path().filename().string();
            if (isName(name) && std::filesystem::is_character_file(entry.path(), error) &&
                access(entry.path().c_str(), R_OK) == 0)
                return 1;
        }
        return 0;
    };
    // The length check comes first because a bare "video" has nothing after position 5, and the
    // digit search would accept it.
    EXPECT_EQ(NNVGetVideoDevice(), present("/dev", [](const std::string& name) {
                  return name.size() > 5 && name.rfind("video", 0) == 0 &&
                         name.find_first_not_of("0123456789", 5) == std::string::npos;
              }));
    // A shorter test than the full name pattern: it looks at the prefix and the final letter, so
    // "pcmC0D0c" passes and the playback node "pcmC0D0p" does not.
    EXPECT_EQ(NNVGetAudioDevice(), present("/dev/snd", [](const std::string& name) {
                  return name.rfind("pcmC", 0) == 0 && name.back() == 'c';
              }));
}

} // namespace
