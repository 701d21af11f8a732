/*
 * Shows a file chooser by running an external program and reading the chosen path from its output.
 * The Windows-style filter list and initial name are first turned into command-line arguments. A
 * missing program, a failed run and a cancelled dialog all answer an empty string.
 */
#include "platform/FileDialog.h"

#include <unistd.h>

#include <vector>

#include "platform/Process.h"

namespace platform {
namespace {

constexpr const char* kDialogProgram = "zenity";

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    if (getcwd(buffer.data(), buffer.size()) == nullptr)
        return ".";
    return buffer.data();
}

// "Name\0a;b\0...\0\0" becomes one "--file-filter=Name | a b" per pair.
std::vector<std::string> FilterArguments(std::string_view filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < filter.size()) {
        size_t end = filter.find('\0', start);
        if (end == std::string_view::npos)
            end = filter.size();
        // Two zeros in a row leave an empty piece, which ends the list even if more text follows.
        if (end == start)
            break; // the list's closing zero
        parts.emplace_back(filter.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> args;
    // Pieces are taken in pairs, so a last name without patterns is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string name = parts[i];
        // zenity splits the name from the patterns at "|".
        for (char& c : name)
            if (c == '|')
                c = '/';
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        // "Text\0*.txt;*.log\0\0" yields "--file-filter=Text | *.txt *.log".
        args.push_back("--file-filter=" + name + " | " + patterns);
    }
    return args;
}

} // namespace

std::string FileDialog(bool save, std::string_view initialFile, std::string_view filter) {
    if (!FindOnPath(kDialogProgram))
        return {};
    std::vector<std::string> args{"--file-selection"};
    if (save) {
        args.emplace_back("--save");
        args.emplace_back("--confirm-overwrite");
    }
    // Keeps the text before the first zero, since the view may cover a whole fixed-size buffer.
    std::string initial(initialFile.substr(0, initialFile.find('\0')));
    // A relative name is put under the current directory; an empty one leaves just the folder with
    // its closing slash, so no file is preselected.
    args.push_back("--filename=" +
                   (initial.empty() || initial.front() != '/' ? CurrentDirectory() + "/" : "") + initial);
    for (std::string& arg : FilterArguments(filter))
        args.push_back(std::move(arg));
    std::string output;
    int exitCode = -1;
    if (!RunForOutput(kDialogProgram, args, output, exitCode) || exitCode != 0)
        return {};
    // The program ends the path with a newline that is not part of the name.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

} // namespace platform
