#pragma once

// The demo installation's hall as the build made it beside the test program,
// run in a fresh installation folder and logged in to the development server,
// and what its pictures are checked with: the pictures of the hall's controls
// as the build drew them (read from the hall's script package), and how much
// of one of them a picture of the screen shows at a place.
// Failures are fatal assertions: wrap calls in ASSERT_NO_FATAL_FAILURE.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "DemoLogin.h"
#include "DevServer.h"
#include "PackageWriter.h"
#include "host/WBMainWnd.h"
#include "net/RDCrypt.h"
#include "platform/Image.h"
#include "platform/Os.h"
#include "platform/Text.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"
#include "tessel/resources/TQPFileLoader.h"

namespace e2e {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the demo hall in `dir` until its window closes: set the pictures it
// takes (CWBMainWnd::SetClosingScreenshot) before. `drive`, when given, is
// called at the start of every frame (CWBMainWnd::SetFrameHook).
inline void RunDemoHall(const testsupport::TempDir& dir,
                        std::function<void(CWBMainWnd&, int frame)> drive = nullptr) {
    FileKey key;
    ASSERT_TRUE(GetFileKey(key)) << "filekey.ini beside the test program";
    const std::string bin = platform::ProgramDirectory();
    const std::string hallPackage = ReadFile(bin + "hall/Script/script.tqp");
    ASSERT_FALSE(hallPackage.empty()) << "the demo installation beside the test program";
    platform::SetProgramDirectory(dir.Path());
    CTQApp::DestroyInstance();
    devserver::Options options;
    ASSERT_NO_FATAL_FAILURE(DemoServerOptions(options));
    devserver::DevServer server(options, nullptr);
    ASSERT_TRUE(server.Start());
    dir.Write("local.ini", "[Name]\r\nName=Demo %s\r\n");
    dir.Write("game.ini", "[VERSION]\r\nversion=1.0\r\n");
    dir.Write("hall/Script/script.tqp", hallPackage);
    for (const char* picture : {"hall/Image/hall_bg.png", "hall/Image/particle.png"})
        dir.Write(picture, ReadFile(bin + picture));
    {
        CTQPackageWriter login;
        ASSERT_NO_FATAL_FAILURE(WriteAutoLogin(login, dir, server.Port(devserver::kLogin)));
    }
    CTQApp* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(LogIn(app));
    CWBMainWnd::SetFrameHook(std::move(drive));
    app->RunMainLoop();
    CWBMainWnd::SetFrameHook(nullptr);
    CWBMainWnd::SetClosingScreenshot(u"", 0);
    app->Shutdown();
    CTQApp::DestroyInstance();
    server.Stop();
    platform::SetProgramDirectory("");
}

// A picture the hall took in `dir`, with a copy beside the test program
// ("e2e-<name>") to look at when a check fails.
inline void ReadPicture(const testsupport::TempDir& dir, const std::string& name,
                        platform::image::Image& image) {
    const std::string png = ReadFile(dir.Path() + name);
    std::ofstream(platform::ProgramDirectory() + "e2e-" + name, std::ios::binary) << png;
    ASSERT_TRUE(platform::image::Decode(png.data(), png.size(), image)) << name;
    ASSERT_GE(image.width, 1024) << name;
    ASSERT_GE(image.height, 724) << name;
}

// One of the hall's pictures ("Hall\Image\<name>") from the demo's script package.
inline void HallArt(const std::string& name, platform::image::Image& image) {
    CTQPFileLoader package;
    const std::string path = platform::ProgramDirectory() + "hall/Script/script.tqp";
    ASSERT_TRUE(package.Open(platform::Utf8ToWide(path).c_str())) << path;
    const std::string file = "Hall\\Image\\" + name;
    void* data = nullptr;
    unsigned size = 0;
    ASSERT_TRUE(package.LoadFile(file.c_str(), &data, &size)) << file;
    const bool decoded = platform::image::Decode(data, size, image);
    package.FreeFile(file.c_str());
    ASSERT_TRUE(decoded) << file;
}

// A part of a picture: one look of a strip.
struct Cell {
    int x, y, width, height;
};

// The share (0 to 1) of the cell's opaque pixels that `screen` shows with its
// top-left corner at (left, top), each channel within 3 of the picture's.
inline double Shown(const platform::image::Image& screen, int left, int top,
                    const platform::image::Image& art, Cell cell) {
    if (cell.x < 0 || cell.y < 0 || cell.x + cell.width > art.width || cell.y + cell.height > art.height)
        return 0.0;
    int opaque = 0, same = 0;
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x) {
            const uint32_t a = art.pixels[static_cast<size_t>(cell.y + y) * art.width + cell.x + x];
            if ((a >> 24) != 0xFF)
                continue;
            ++opaque;
            const int sx = left + x, sy = top + y;
            if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height)
                continue;
            const uint32_t s = screen.pixels[static_cast<size_t>(sy) * screen.width + sx];
            bool near = true;
            for (int shift = 0; shift < 24; shift += 8)
                near &= std::abs(static_cast<int>((s >> shift) & 0xFF) -
                                 static_cast<int>((a >> shift) & 0xFF)) <= 3;
            same += near ? 1 : 0;
        }
    return opaque == 0 ? 0.0 : static_cast<double>(same) / opaque;
}

// The best share of `Shown` over the top-left corners in [x1, x2) × [y1, y2).
inline double BestShown(const platform::image::Image& screen, int x1, int y1, int x2, int y2,
                        const platform::image::Image& art, Cell cell) {
    double best = 0.0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            best = std::max(best, Shown(screen, x, y, art, cell));
    return best;
}

} // namespace e2e
