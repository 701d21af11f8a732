// The multi-line edit box's frame on the engine's device: a chat log of 50
// lines of mixed Chinese text (with faces), then one of 5,000 such lines, each
// scrolled through the same 400 pixels frame by frame and drawn with the GUI.
// A frame should cost what the lines in view cost, whatever the log holds.
// Prints ms/frame of both and their ratio.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DrawWorkload.h"
#include "gui/GUIMultiLineEditBox.h"
#include "tessel/gui/IGUIEnvironment.h"

namespace {

// Lines as a chat log holds them: names, Chinese text with some Latin and
// digits, a face now and then, and every seventh line long enough to wrap.
std::u16string ChatLine(int i) {
    static const char16_t* kNames[] = {u"小明", u"棋王", u"Demo", u"老张"};
    static const char16_t* kTexts[] = {u"大家好，今晚八点有比赛吗？", u"我来了/01", u"这局下得不错，再来一盘",
                                       u"房间 3 还差两个人", u"哈哈/02 好棋"};
    std::u16string line = std::u16string(kNames[i % 4]) + u"：" + kTexts[i % 5];
    if (i % 7 == 0)
        line += u"，中国象棋、围棋、斗地主、麻将、五子棋都可以玩，欢迎大家一起来";
    return line;
}

double Measure(drawbench::Host& host, IGUIEnvironment* env, CGUIMultiLineEditBox* box, int lines,
               int frames) {
    box->Clear();
    for (int i = 0; i < lines; ++i)
        box->AddUserColorText(ChatLine(i), CTQColor(0.1f, 0.1f, 0.1f, 1.0f), true);
    int frame = 0;
    return host.TimeFrames(frames, [&] {
        box->SetScrollY(static_cast<float>((frame++ * 7) % 400));
        env->Draw();
    });
}

} // namespace

int main(int argc, char** argv) {
    drawbench::Args args = drawbench::ParseArgs(argc, argv);
    drawbench::Host host(u"EditBoxBench");
    if (!host.Open())
        return 1;
    IGUIEnvironment* env = host.Engine()->GetGUIEnvironment();
    auto* box = new CGUIMultiLineEditBox(1, CTQRect(20, 20, 420, 320), env, env->GetRootGUIElement(), false);
    box->Drop();
    box->SetBkColor(CTQColor(1.0f, 1.0f, 1.0f, 1.0f));
    box->AddFaceImage(u"/01", host.Texture());
    box->AddFaceImageA(u"/02", host.Texture(), CTQRect(0, 0, 16, 16));
    // Glyphs are made on first use: one untimed pass meets them all.
    Measure(host, env, box, 50, 20);
    // Interleaved runs (the machine's load changes under a benchmark); the
    // medians are printed.
    const char* runsText = std::getenv("BENCH_RUNS");
    const int runs = runsText != nullptr && std::atoi(runsText) > 0 ? std::atoi(runsText) : 5;
    std::vector<double> small, large;
    unsigned smallCalls = 0, largeCalls = 0;
    for (int run = 0; run < runs; ++run) {
        small.push_back(Measure(host, env, box, 50, args.frames));
        smallCalls = host.Impl()->GetFrameStats().drawCalls;
        large.push_back(Measure(host, env, box, 5000, args.frames));
        largeCalls = host.Impl()->GetFrameStats().drawCalls;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    double s = median(small), l = median(large);
    std::printf("edit box runs=%d lines=50 ms/frame=%.3f drawcalls=%u lines=5000 ms/frame=%.3f drawcalls=%u "
                "ratio=%.3f\n",
                runs, s, smallCalls, l, largeCalls, s > 0 ? l / s : 0.0);
    return 0;
}
