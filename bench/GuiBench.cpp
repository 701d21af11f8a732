// The GUI's drawing costs on the engine's own device (no peer program here):
//   text   a page of 2,000 cached glyphs (Chinese and Latin, 宋体 14) per frame
//   first  a frame that meets 200 CJK glyphs for the first time (fresh font)
//   gui    a static GUI of 300 elements (framed static texts and empty
//          frames) against drawing the same fills, frames and text directly
// and, first of all, the run's first frame with text (its time to the picture).
// Prints one line per workload with ms/frame and draw calls per frame;
// "--only=text", "--only=first" or "--only=gui" runs one of them (for a
// profiler); "--shot=<file.png>" writes the text page's last frame as a PNG,
// to compare it with LÖVE's (BENCH_SHOT in bench/love-gui).

#include <chrono>
#include <string>

#include "DrawWorkload.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"

namespace {

std::u16string Page() {
    // Lines of Chinese and Latin, 2,000 characters in all.
    const std::u16string chinese = u"欢迎来到游戏大厅今日推荐象棋围棋斗地主在线玩家祝您游戏愉快";
    const std::u16string latin = u"The quick brown fox jumps over the lazy dog 0123456789";
    std::u16string page;
    int count = 0;
    size_t ci = 0, li = 0;
    while (count < 2000) {
        for (int i = 0; i < 40 && count < 2000; ++i, ++count)
            page += (i % 2 == 0) ? chinese[ci++ % chinese.size()] : latin[li++ % latin.size()];
        if (count < 2000)
            page += u'\n';
    }
    return page;
}

} // namespace

int main(int argc, char** argv) {
    drawbench::Args args = drawbench::ParseArgs(argc, argv);
    drawbench::Host host(u"GuiBench");
    if (!host.Open())
        return 1;
    ITQEngine* engine = host.Engine();
    IGUIEnvironment* env = engine->GetGUIEnvironment();
    auto wanted = [&](const char* name) {
        bool any = false;
        for (const std::string& f : args.flags)
            if (f.rfind("--only=", 0) == 0) {
                any = true;
                if (f.substr(7) == name)
                    return true;
            }
        return !any;
    };

    // The run's first frame with text: a label of the default GUI font, as a
    // hall's first frame draws, timed until the device has drawn it (what the
    // device has yet to make for its first textured, coloured draw counts).
    {
        IGUIFont* label = env->GetFont(u"DEFAULT_EFONT_1");
        const char16_t* text = u"欢迎来到游戏大厅 Welcome";
        label->Draw(0, 0, u"", 0.1f);
        auto start = std::chrono::steady_clock::now();
        engine->Clear(0xFF000000u);
        engine->BeginScene(nullptr);
        label->Draw(10, 10, text, 0.1f);
        engine->EndScene();
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        host.Impl()->GetDevice()->ReadBackBuffer(pixels, w, h);
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("opening text frame ms=%.3f\n", ms);
    }

    // Cached text.
    if (wanted("text")) {
        IGUIFont* font = env->AddFont(u"BENCH_14", u"宋体", 14, false, false, false);
        std::u16string page = Page();
        font->Draw(0, 0, page.c_str(), 0.1f); // every glyph made once
        double textMs = host.TimeFrames(args.frames, [&] { font->Draw(0, 0, page.c_str(), 0.1f); });
        std::printf("text glyphs=2000 ms/frame=%.3f drawcalls=%u\n", textMs,
                    host.Impl()->GetFrameStats().drawCalls);
        for (const std::string& f : args.flags)
            if (f.rfind("--shot=", 0) == 0) {
                std::vector<uint32_t> pixels;
                std::vector<uint8_t> png;
                int w = 0, h = 0;
                if (host.Impl()->GetDevice()->ReadBackBuffer(pixels, w, h) &&
                    platform::image::EncodePng(w, h, pixels.data(), png))
                    if (FILE* out = std::fopen(f.c_str() + 7, "wb")) {
                        std::fwrite(png.data(), 1, png.size(), out);
                        std::fclose(out);
                    }
            }
    }

    // First use of 200 CJK glyphs: one frame with a fresh font each time.
    if (wanted("first")) {
        double firstTotal = 0.0, firstWorst = 0.0;
        std::string each;
        const int firstRuns = 5;
        for (int run = 0; run < firstRuns; ++run) {
            std::u16string fresh;
            for (int i = 0; i < 200; ++i)
                fresh += static_cast<char16_t>(0x4E00 + run * 400 + i * 2);
            std::u16string name = u"BENCH_FIRST_";
            name.push_back(static_cast<char16_t>(u'A' + run));
            IGUIFont* f = env->AddFont(name.c_str(), u"宋体", 14, false, false, false);
            auto start = std::chrono::steady_clock::now();
            engine->Clear(0xFF000000u);
            engine->BeginScene(nullptr);
            f->Draw(0, 0, fresh.c_str(), 0.1f);
            engine->EndScene();
            std::vector<uint32_t> pixels;
            int w = 0, h = 0;
            host.Impl()->GetDevice()->ReadBackBuffer(pixels, w, h);
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            firstTotal += ms;
            firstWorst = std::max(firstWorst, ms);
            char part[32];
            std::snprintf(part, sizeof part, "%s%.3f", run == 0 ? "" : ",", ms);
            each += part;
        }
        std::printf("first glyphs=200 ms/frame=%.3f worst=%.3f each=%s\n", firstTotal / firstRuns, firstWorst,
                    each.c_str());
    }
    if (!wanted("gui"))
        return 0;

    // 300 elements: 200 framed static texts and 100 empty frames.
    struct Item {
        CTQRect rect;
        bool text;
    };
    std::vector<Item> items;
    for (int i = 0; i < 300; ++i) {
        float x = static_cast<float>((i % 15) * 52);
        float y = static_cast<float>((i / 15) * 29);
        items.push_back({CTQRect(x, y, x + 50, y + 27), i % 3 != 2});
    }
    for (int i = 0; i < 300; ++i) {
        IGUIElement* e = env->AddStaticText(i + 1, nullptr, items[i].rect, items[i].text ? u"大厅ab" : u"");
        e->SetBkColor(CTQColor(0.1f, 0.2f, 0.3f, 1.0f));
    }
    // The two are timed in alternating rounds and each figure is the median of
    // its rounds, so that a load spike on the machine lands on both alike.
    IGUIFont* label = env->GetFont(u"DEFAULT_EFONT_1");
    unsigned bk = CTQColor(0.1f, 0.2f, 0.3f, 1.0f).GetHWColor();
    auto direct = [&] {
        for (const Item& it : items) {
            const CTQRect& r = it.rect;
            engine->RenderFillRect(r.x1, r.y1, r.x2, r.y2, bk, 0.1f);
            engine->RenderFrame(r.x1, r.y1, r.x2, r.y2, 0x00000000u, 0xFF535353u, 0.5f);
            if (it.text)
                label->DrawAligned(r, u"大厅ab", 2, 2, 0.1f);
        }
    };
    const int rounds = 9;
    const int perRound = std::max(1, args.frames / 5);
    std::vector<double> guiRounds, directRounds;
    unsigned guiCalls = 0, directCalls = 0;
    for (int round = 0; round < rounds; ++round) {
        guiRounds.push_back(host.TimeFrames(perRound, [&] { env->Draw(); }));
        guiCalls = host.Impl()->GetFrameStats().drawCalls;
        directRounds.push_back(host.TimeFrames(perRound, direct));
        directCalls = host.Impl()->GetFrameStats().drawCalls;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    double guiMs = median(guiRounds), directMs = median(directRounds);
    std::printf(
        "gui elements=300 ms/frame=%.3f drawcalls=%u direct ms/frame=%.3f directcalls=%u ratio=%.2f\n", guiMs,
        guiCalls, directMs, directCalls, directMs > 0 ? guiMs / directMs : 0.0);
    return 0;
}
