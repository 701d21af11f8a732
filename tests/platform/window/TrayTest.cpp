// The tray icon on a session bus of the test's own, seen from a watcher and
// host of the test's own: registration, the icon's pixels and tip, activation
// and the exported menu reaching the window as the system's messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "WindowTestSupport.h"
#include "platform/Os.h"
#include "support/MissingPart.h"
#include "support/Service.h"
#include "support/TrayWatcher.h"

namespace {

using wintest::WindowTest;

constexpr UINT kTrayMessage = 1124;

class Tray : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!m_bus.Started())
            SKIP_WITHOUT("session-bus", "a session bus of its own (dbus-daemon)");
    }
    void TearDown() override {
        for (HWND hwnd : m_windows)
            platform::TrayDelete(hwnd);
        WindowTest::TearDown();
    }
    // The messages posted to the window since the last call, dispatched.
    std::vector<wintest::Received> Posted(HWND hwnd, UINT message, size_t want = 1) {
        for (int i = 0; i < 150 && wintest::Log().Of(message, hwnd).size() < want; ++i) {
            Drain();
            platform::SleepMs(10);
        }
        auto got = wintest::Log().Of(message, hwnd);
        wintest::Log().Clear();
        return got;
    }
    static bool HasName(const std::vector<std::string>& names, const std::string& prefix) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
    }

    testsupport::SessionBus m_bus;
};

// A 2 x 2 icon with four distinct pixels, each channel different.
const uint32_t kPixels[4] = {0xFF102030, 0x80405060, 0x00708090, 0xFFA0B0C0};

TEST_F(Tray, WithoutASessionBusOrAWatcherTheIconIsNotAdded) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    HICON icon = platform::CreateIconFromPixels(2, 2, kPixels);
    {
        // A bus without a watcher: nothing shown, and nothing of the icon is
        // left on the bus.
        TrayWatcher observer(false);
        ASSERT_TRUE(observer.Ready());
        EXPECT_FALSE(platform::TrayAdd(hwnd, kTrayMessage, icon, u"大厅"));
        EXPECT_FALSE(HasName(observer.BusNames(), "org.kde.StatusNotifierItem"));
        EXPECT_FALSE(platform::TrayModifyTip(hwnd, u"tip"));
        EXPECT_FALSE(platform::TrayDelete(hwnd));
    }
    // No bus at all: neither an address nor a bus in the runtime folder.
    testsupport::TempDir emptyRuntime;
    {
        testsupport::ScopedEnvironment noBus;
        noBus.Unset("DBUS_SESSION_BUS_ADDRESS");
        noBus.Set("XDG_RUNTIME_DIR", emptyRuntime.Path());
        EXPECT_FALSE(platform::TrayAdd(hwnd, kTrayMessage, icon, u"大厅"));
    }
    platform::DestroyIcon(icon);
}

TEST_F(Tray, TheItemShowsTheIconsPixelsAndItsTip) {
    TrayWatcher watcher;
    ASSERT_TRUE(watcher.Ready());
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    HICON icon = platform::CreateIconFromPixels(2, 2, kPixels);
    ASSERT_TRUE(platform::TrayAdd(hwnd, kTrayMessage, icon, u""));
    const std::string item = watcher.WaitForItem();
    ASSERT_EQ(item.rfind("org.kde.StatusNotifierItem-", 0), 0u) << item;

    // The pixels as the protocol carries them: ARGB, one byte a channel, in
    // network order, rows top first.
    GVariant* pixmap = watcher.ItemProperty(item, "IconPixmap");
    ASSERT_NE(pixmap, nullptr);
    ASSERT_EQ(g_variant_n_children(pixmap), 1u);
    gint32 width = 0, height = 0;
    GVariant* bytes = nullptr;
    g_variant_get_child(pixmap, 0, "(ii@ay)", &width, &height, &bytes);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    gsize size = 0;
    auto* data = static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
    ASSERT_EQ(size, 16u);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(data[i * 4 + c], static_cast<uint8_t>(kPixels[i] >> (24 - 8 * c))) << i << "," << c;
    g_variant_unref(bytes);
    g_variant_unref(pixmap);

    auto tipText = [&] {
        GVariant* tip = watcher.ItemProperty(item, "ToolTip");
        if (tip == nullptr)
            return std::string("<none>");
        const gchar* title = nullptr;
        g_variant_get(tip, "(&s@a(iiay)&s&s)", nullptr, nullptr, &title, nullptr);
        std::string text = title;
        g_variant_unref(tip);
        return text;
    };
    EXPECT_EQ(tipText(), "");
    // A new tip is announced at once and read back.
    ASSERT_TRUE(platform::TrayModifyTip(hwnd, u"游戏平台，帐号：Demo"));
    EXPECT_TRUE(watcher.WaitForItemSignal(item, "NewToolTip"));
    EXPECT_EQ(tipText(), "游戏平台，帐号：Demo");

    GVariant* status = watcher.ItemProperty(item, "Status");
    ASSERT_NE(status, nullptr);
    EXPECT_STREQ(g_variant_get_string(status, nullptr), "Active");
    g_variant_unref(status);

    // Deleted, the icon leaves the bus.
    EXPECT_TRUE(platform::TrayDelete(hwnd));
    EXPECT_FALSE(HasName(watcher.BusNames(), item));
    EXPECT_FALSE(platform::TrayModifyTip(hwnd, u"gone"));
    platform::DestroyIcon(icon);
}

TEST_F(Tray, ActivationAndTheMenuReachTheWindowAsTheSystemsMessages) {
    TrayWatcher watcher;
    ASSERT_TRUE(watcher.Ready());
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    platform::TraySetMenu(hwnd, {{32785, u"官网首页"}, {0, u""}, {32776, u"退出游戏"}});
    ASSERT_TRUE(platform::TrayAdd(hwnd, kTrayMessage, nullptr, u"tip"));
    const std::string item = watcher.WaitForItem();
    ASSERT_FALSE(item.empty());
    Drain();
    wintest::Log().Clear();

    // A click on the icon, and the host asking for the context menu.
    struct Gesture {
        const char* method;
        UINT mouseMessage;
    };
    for (const Gesture& g : {Gesture{"Activate", WM_LBUTTONDBLCLK}, Gesture{"ContextMenu", WM_RBUTTONDOWN}}) {
        ASSERT_TRUE(watcher.CallItem(item, g.method, g_variant_new("(ii)", 5, 6)));
        auto got = Posted(hwnd, kTrayMessage);
        ASSERT_EQ(got.size(), 1u) << g.method;
        EXPECT_EQ(LOWORD(static_cast<uintptr_t>(got[0].lParam)), g.mouseMessage) << g.method;
    }

    // The exported menu: the rows in order, the separator as a separator.
    GVariant* layout = watcher.MenuLayout(item);
    ASSERT_NE(layout, nullptr);
    GVariant* root = g_variant_get_child_value(layout, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    ASSERT_EQ(g_variant_n_children(children), 3u);
    std::vector<int> ids;
    std::vector<std::string> rows;
    for (gsize i = 0; i < 3; ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        gint32 id = 0;
        GVariant* props = nullptr;
        g_variant_get(child, "(i@a{sv}@av)", &id, &props, nullptr);
        const gchar* text = nullptr;
        if (!g_variant_lookup(props, "label", "&s", &text))
            g_variant_lookup(props, "type", "&s", &text);
        ids.push_back(id);
        rows.emplace_back(text ? text : "");
        g_variant_unref(props);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(layout);
    EXPECT_EQ(rows, (std::vector<std::string>{"官网首页", "separator", "退出游戏"}));
    EXPECT_EQ(ids[0], 32785);
    EXPECT_EQ(ids[2], 32776);

    // A click on a command posts it; other events, the separator and unknown
    // ids post nothing (unknown ids are refused).
    struct Event {
        int id;
        const char* event;
        bool accepted;
        int command; // 0: none posted
    };
    const Event events[] = {
        {32776, "clicked", true, 32776}, {32785, "clicked", true, 32785}, {32776, "hovered", true, 0},
        {ids[1], "clicked", true, 0},    {4242, "clicked", false, 0},
    };
    for (const Event& e : events) {
        EXPECT_EQ(watcher.MenuEvent(item, e.id, e.event).empty(), e.accepted) << e.id << " " << e.event;
        auto got = Posted(hwnd, WM_COMMAND, e.command ? 1 : 0);
        if (e.command == 0) {
            platform::SleepMs(30);
            Drain();
            EXPECT_TRUE(wintest::Log().Of(WM_COMMAND, hwnd).empty()) << e.id << " " << e.event;
            wintest::Log().Clear();
        } else {
            ASSERT_EQ(got.size(), 1u) << e.id;
            EXPECT_EQ(LOWORD(got[0].wParam), e.command);
        }
    }

    // A menu changed while shown is announced.
    EXPECT_TRUE(platform::TraySetMenu(hwnd, {{32776, u"退出游戏"}}));
}

TEST_F(Tray, AWatcherThatStartsAgainIsToldOfTheIcon) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    std::string first;
    {
        TrayWatcher watcher;
        ASSERT_TRUE(watcher.Ready());
        ASSERT_TRUE(platform::TrayAdd(hwnd, kTrayMessage, nullptr, u"tip"));
        first = watcher.WaitForItem();
        ASSERT_FALSE(first.empty());
    }
    // The desktop's panel restarted.
    TrayWatcher again;
    ASSERT_TRUE(again.Ready());
    EXPECT_EQ(again.WaitForItem(), first);
}

} // namespace
