// The report list on the engine's own device:
//   frame  a whole GUI frame (Update and Draw) of a 500 x 400 report list of
//          three text columns with 100 rows and with 10,000 rows (the same
//          18 rows in view); the two are timed in alternating rounds and each
//          figure is the median of its rounds
//          (wall clock, and the main thread's processor time, which a busy
//          machine disturbs less), with the draw calls of a frame
//   sort   sorting the 10,000 rows by a column of mixed Chinese and Latin
//          texts, ascending and descending in turn, each time from the order
//          another column's sort left (median and worst of the runs)
// Prints one line per workload; "--frames=<n>" sets the frames per round.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "DrawWorkload.h"
#include "gui/GUIListReport.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/gui/IGUIEnvironment.h"

namespace {

double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A room name: pseudo-random from the row number, so that sorting has work.
std::u16string RoomName(unsigned i) {
    static const std::u16string kWords = u"象棋围棋斗地主麻将桥牌五子棋跳棋新手高手欢乐";
    unsigned x = i * 2654435761u;
    std::u16string name;
    for (int k = 0; k < 3; ++k) {
        name += kWords[(x >> (k * 5)) % kWords.size()];
    }
    name += u"房";
    name += std::u16string(1, static_cast<char16_t>(u'A' + (x >> 20) % 26));
    name += std::u16string(1, static_cast<char16_t>(u'0' + (x >> 12) % 10));
    return name;
}

CGUIListReport* MakeReport(IGUIEnvironment* env, int rows) {
    auto* report = new CGUIListReport(rows, CTQRect(0, 0, 500, 400), env, env->GetRootGUIElement(), false);
    report->Drop();
    report->AddColumn(u"房间", 200, 0);
    report->AddColumn(u"人数", 100, 2);
    report->AddColumn(u"状态", 200, 2);
    report->SetColumnSort(0, true);
    for (int i = 0; i < rows; ++i) {
        int row = report->AppendItemText(RoomName(static_cast<unsigned>(i)));
        report->SetItemText(row, 1, std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
        report->SetItemText(row, 2, i % 3 == 0 ? u"满员" : u"空闲");
        std::u16string key = u"r";
        for (char c : std::to_string(i))
            key += static_cast<char16_t>(c);
        report->SetItemKey(row, key);
    }
    report->SetSelIndex(3);
    report->SetBkHoverColor(CTQColor(0.2f, 0.3f, 0.5f, 1.0f));
    return report;
}

} // namespace

int main(int argc, char** argv) {
    drawbench::Args args = drawbench::ParseArgs(argc, argv);
    drawbench::Host host(u"ListBench");
    if (!host.Open())
        return 1;
    ITQEngine* engine = host.Engine();
    IGUIEnvironment* env = engine->GetGUIEnvironment();

    auto buildStart = std::chrono::steady_clock::now();
    CGUIListReport* big = MakeReport(env, 10000);
    double buildMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart).count();
    CGUIListReport* small = MakeReport(env, 100);

    float time = 0.0f;
    auto frame = [&] {
        time += 0.04f;
        env->Update(time);
        env->Draw();
    };
    const int rounds = 9;
    const int perRound = std::max(1, args.frames / 5);
    std::vector<double> wall[2], cpu[2];
    unsigned calls[2] = {0, 0};
    CGUIListReport* reports[2] = {small, big};
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            reports[1 - which]->SetVisible(false);
            reports[which]->SetVisible(true);
            double before = ThreadMs();
            wall[which].push_back(host.TimeFrames(perRound, frame));
            // TimeFrames also runs its warm-up frames.
            cpu[which].push_back((ThreadMs() - before) / (perRound + drawbench::kWarmupFrames));
            calls[which] = host.Impl()->GetFrameStats().drawCalls;
        }
    }
    double smallMs = Median(wall[0]), bigMs = Median(wall[1]);
    double smallCpu = Median(cpu[0]), bigCpu = Median(cpu[1]);
    std::printf("frame rows=100 ms/frame=%.4f cpu=%.4f drawcalls=%u | rows=10000 ms/frame=%.4f cpu=%.4f "
                "drawcalls=%u | difference wall=%+.1f%% cpu=%+.1f%% (building 10000 rows: %.1f ms)\n",
                smallMs, smallCpu, calls[0], bigMs, bigCpu, calls[1],
                smallMs > 0 ? (bigMs - smallMs) / smallMs * 100.0 : 0.0,
                smallCpu > 0 ? (bigCpu - smallCpu) / smallCpu * 100.0 : 0.0, buildMs);

    std::vector<double> sorts;
    bool ascending = true;
    for (int run = 0; run < 11; ++run) {
        big->SortByColumn(run % 2 == 0 ? 1 : 2, run % 3 == 0);
        auto start = std::chrono::steady_clock::now();
        big->SortByColumn(0, ascending);
        sorts.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ascending = !ascending;
    }
    std::printf("sort rows=10000 ms=%.3f worst=%.3f first=%s last=%s\n", Median(sorts),
                *std::max_element(sorts.begin(), sorts.end()), big->GetItemKey(0).empty() ? "?" : "ok",
                big->GetItemKey(9999).empty() ? "?" : "ok");
    return 0;
}
