#include "host/HallOverlay.h"

#include <algorithm>

#include "tessel/core/ITQEngine.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"

namespace {

// Lines of the text, each cut to what fits the window's width.
std::vector<std::u16string> SplitLines(const std::u16string& text, size_t maxLines) {
    constexpr size_t kMaxColumns = 150;
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start <= text.size() && lines.size() < maxLines) {
        size_t end = text.find(u'\n', start);
        std::u16string line =
            text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        for (char16_t& c : line)
            if (c == u'\t')
                c = u' ';
        if (line.size() > kMaxColumns)
            line = line.substr(0, kMaxColumns) + u"…";
        lines.push_back(std::move(line));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

} // namespace

void CHallOverlay::Draw(ITQEngine* engine, const std::vector<std::u16string>& figures,
                        const std::u16string& error) {
    if (engine == nullptr || (figures.empty() && error.empty()))
        return;
    IGUIEnvironment* gui = engine->GetGUIEnvironment();
    IGUIFont* font = gui != nullptr ? gui->GetFont(u"DEFAULT_EFONT_1") : nullptr;
    if (font == nullptr)
        return;
    constexpr float kLine = 15.0f;
    constexpr float kLeft = 8.0f;
    std::vector<std::u16string> errorLines;
    if (!error.empty())
        errorLines = SplitLines(error, 24);
    CTQColor previous = font->GetColor();
    float top = 6.0f;
    // One block of lines in a colour, on a dark box, below the last.
    auto block = [&](const std::vector<std::u16string>& lines, unsigned colour) {
        if (lines.empty())
            return;
        float width = 0.0f;
        for (const std::u16string& line : lines)
            width = std::max(width, font->GetTextExtent(line.c_str()).width);
        engine->RenderFillRect(kLeft - 4, top - 2, kLeft + width + 4, top + kLine * lines.size() + 2,
                               0xC0000000u, 0.0f);
        font->SetColor(CTQColor(colour));
        for (const std::u16string& line : lines) {
            font->Draw(kLeft, top, line.c_str(), 0.0f);
            top += kLine;
        }
        top += 8.0f;
    };
    block(figures, 0xFFFFFFFFu);
    block(errorLines, 0xFFFF6060u);
    font->SetColor(previous);
}
