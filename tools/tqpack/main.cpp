// tqpack: builds, lists, extracts and checks ".tqp" resource packages.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "HallBuild.h"
#include "PackageNames.h"
#include "PackageWriter.h"
#include "tessel/foundation/StrConvert.h"
#include "tessel/resources/TQPackageFile.h"

namespace {

// The exit statuses of the program. Commands return them directly, and main passes them on.
constexpr int kOk = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

const char kHelp[] = R"(Usage: tqpack COMMAND [OPTIONS] ARGUMENTS

Builds and inspects ".tqp" resource packages. A package names its files only by
a 32-bit hash of the name, so a file must be stored under the name the content
asks for: folders separated by '\' (the default), letter case as the content
writes it (the hash ignores the case of ASCII letters only), non-ASCII names in
the ANSI code page.

Commands:
  create OUT ROOT     pack every file below the folder ROOT into OUT; each is
                      named by its path relative to ROOT
      --slash           separate folders with '/' instead of '\'
      --prefix TEXT     put TEXT before every name (e.g. "Hall\Script\")
  build DIR -o OUT    pack a hall's source folder for release (the folder that
                      client --hall runs): every file below DIR under "Hall\"
                      and its path, each Lua source x.lua compiled into the
                      chunk x.luac (keeping its lines for error messages); a
                      source that does not compile stops the build. The
                      installation opens OUT as hall\Script\script.tqp.
      --prefix TEXT     another prefix than "Hall\"
  list PKG            print id, size and offset of every entry; with a source
                      of names, also the name of each entry it can match
      --names-from DIR  names of the files below DIR (as create names them;
                        --slash and --prefix apply)
      --name-list FILE  names from a text file, one a line (UTF-8)
  extract PKG NAME... write the named files below the current folder, or -o DIR
      -o DIR            the folder to write into
  verify PKG          check header and directory: every entry inside the file,
                      no id twice, the directory not cut short by the end of
                      the file; and list what the package's script lists name
                      that the package does not hold; exit status 1 when
                      something is wrong
      --list NAME       a script list to check (default Hall\Script\GameWnd.ll,
                        when the package holds it); may be given more than once
  id NAME...          print the id of each name

Common options:
  --codepage N        the code page names are hashed in (default 936; 65001
                      for UTF-8)
  -h, --help          this text

Exit status: 0 done, 1 failed, 2 wrong usage.
)";

// Holds the options of all commands together. Parsing does not check whether an option belongs to
// the command; each command reads the fields it needs and ignores the rest.
struct Options {
    std::string command;
    std::vector<std::string> args;
    PackageNameOptions names;
    std::string namesFrom;
    std::string nameList;
    // Serves two commands: the folder extract writes into, and the package file build writes. The
    // default suits extract only.
    std::string outDir = ".";
    // Tells a given -o from the default, which build has to know because "." cannot be its output
    // file.
    bool outGiven = false;
    std::vector<std::string> lists;
    bool help = false;
};

// Prints the message and returns the status, so a command can end with "return Usage(...)" in one
// statement.
int Usage(const std::string& message) {
    std::fprintf(stderr, "tqpack: %s\nTry 'tqpack --help'.\n", message.c_str());
    return kUsage;
}

// Like Usage, but for a correct command line whose work failed. Loops over several names assign
// the result to their status and carry on.
int Fail(const std::string& message) {
    std::fprintf(stderr, "tqpack: %s\n", message.c_str());
    return kFailure;
}

// Parses the command line; an error text on wrong usage.
std::string Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument whatever it looks like, so a value may begin with a dash. At the
        // end of the line it returns false and leaves the target as it was.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--slash") {
            o.names.slash = true;
        } else if (a == "--prefix") {
            if (!value(o.names.prefix))
                return "--prefix needs a text";
        } else if (a == "--codepage") {
            if (!value(v))
                return "--codepage needs a number";
            // strtoul stops at the first character that is not a digit, so "936x" leaves end at
            // the "x" and is refused. An empty value needs its own test, because there end already
            // points at the terminator. Zero and numbers above 65535 are refused as well.
            char* end = nullptr;
            unsigned long cp = std::strtoul(v.c_str(), &end, 10);
            if (v.empty() || *end != 0 || cp == 0 || cp > 65535)
                return "--codepage needs a number, not \"" + v + "\"";
            o.names.codePage = static_cast<unsigned>(cp);
        } else if (a == "--names-from") {
            if (!value(o.namesFrom))
                return "--names-from needs a folder";
        } else if (a == "--name-list") {
            if (!value(o.nameList))
                return "--name-list needs a file";
        } else if (a == "-o") {
            if (!value(o.outDir))
                return "-o needs a folder or a file";
            o.outGiven = true;
        } else if (a == "--list") {
            if (!value(v))
                return "--list needs the name of a script list";
            // Collected, not replaced, so --list can be repeated.
            o.lists.push_back(v);
        } else if (a == "--") {
            // Everything after "--" is an argument, even with a leading dash: "tqpack id -- -x"
            // hashes the name "-x". The command itself must come before it, as these words go
            // straight to args.
            for (++i; i < argc; ++i)
                o.args.emplace_back(argv[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            // A single "-" does not get here, since the test asks for more than one character; it
            // counts as an ordinary word.
            return "unknown option " + a;
        } else if (o.command.empty()) {
            // The first plain word is the command and later ones are its arguments, so options may
            // stand before, between or after them.
            o.command = a;
        } else {
            o.args.push_back(a);
        }
    }
    // An empty text means success.
    return {};
}

// Eight upper-case digits with leading zeros, so 255 becomes 0x000000FF and the ids line up in
// columns. That is 10 characters and the terminator, within the 16 reserved.
std::string Hex(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
}

// Reports a failure itself, so callers only return their status.
bool OpenPackage(const std::string& path, CTQPackageFile& package) {
    if (package.Open(path))
        return true;
    std::fprintf(stderr, "tqpack: %s: %s\n", path.c_str(), package.GetError().c_str());
    return false;
}

// id -> name, from a folder or a list; the first name of an id is kept.
bool LoadNames(const Options& o, std::unordered_map<uint32_t, std::string>& names) {
    // The folder is read before the list, and emplace does not overwrite, so when both give a name
    // for the same id the folder's name is shown.
    if (!o.namesFrom.empty()) {
        std::vector<PackageSourceFile> files;
        std::string error;
        if (!CollectPackageFiles(o.namesFrom, o.names, "", files, error)) {
            Fail(error);
            return false;
        }
        // The id is computed from the code page bytes, while the UTF-8 form is what gets printed.
        for (const auto& f : files)
            names.emplace(CStrConvert::StringToId(f.ansiName.c_str()), f.name);
    }
    if (!o.nameList.empty()) {
        std::ifstream in(o.nameList, std::ios::binary);
        if (!in) {
            Fail("cannot read " + o.nameList);
            return false;
        }
        std::string line;
        while (std::getline(in, line)) {
            // getline removes the \n, but the file is opened in binary mode, so lines ending in
            // \r\n still carry the \r. Left in place, it would change the hash and the name would
            // match nothing.
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.pop_back();
            std::string ansi;
            if (line.empty())
                continue;
            if (!NameToCodePage(line, o.names.codePage, ansi)) {
                // Only a warning: a name that cannot be converted costs its own label in the
                // listing, not the whole command.
                std::fprintf(stderr, "tqpack: warning: \"%s\" has no form in code page %u\n", line.c_str(),
                             o.names.codePage);
                continue;
            }
            names.emplace(CStrConvert::StringToId(ansi.c_str()), line);
        }
    }
    return true;
}

int Create(const Options& o) {
    if (o.args.size() != 2)
        return Usage("create needs OUT and ROOT");
    const std::string& out = o.args[0];
    const std::string& root = o.args[1];
    std::vector<PackageSourceFile> files;
    std::string error;
    // The output is passed as the file to skip, so that a package lying inside ROOT from an
    // earlier run is not packed into the new one.
    if (!CollectPackageFiles(root, o.names, out, files, error))
        return Fail(error);
    CTQPackageWriter writer;
    // Only names and paths are handed over here; the writer reads the contents when it writes the
    // package. A clash of two names with one id is reported here, with the path of the later file.
    for (const auto& f : files)
        if (!writer.AddFile(f.ansiName, f.diskPath, error))
            return Fail(f.diskPath + ": " + error);
    if (!writer.Write(out, error))
        return Fail(error);
    std::printf("%s: %zu files\n", out.c_str(), writer.GetCount());
    return kOk;
}

int Build(const Options& o) {
    if (o.args.size() != 1 || !o.outGiven)
        return Usage("build needs a hall folder and -o OUT");
    // A copy, because the options are const and the default prefix is filled in below.
    PackageNameOptions names = o.names;
    // The default prefix has to use the same separator as the rest of the name, since "Hall/" and
    // "Hall\" hash differently. A prefix from the command line is used as given.
    if (names.prefix.empty())
        names.prefix = names.slash ? "Hall/" : "Hall\\";
    size_t stored = 0;
    std::string error;
    if (!BuildHallPackage(o.args[0], names, o.outDir, stored, error))
        return Fail(error);
    std::printf("%s: %zu files\n", o.outDir.c_str(), stored);
    return kOk;
}

int List(const Options& o) {
    if (o.args.size() != 1)
        return Usage("list needs one package");
    std::unordered_map<uint32_t, std::string> names;
    // Names are loaded first, so a bad folder or list stops the command before any output.
    if (!LoadNames(o, names))
        return kFailure;
    CTQPackageFile package;
    if (!OpenPackage(o.args[0], package))
        return kFailure;
    std::printf("# %zu entries, data at 48 + base %u + offset\n", package.GetEntries().size(),
                package.GetBase());
    // The lines starting with # keep these remarks apart from the entry rows. The entries cut off
    // get no rows of their own.
    if (package.MissingEntries() > 0)
        std::printf("# the header counts %u entries; the directory is cut short by the end of the file, "
                    "the other %llu read as zero entries (id 0, size 0, offset 0)\n",
                    package.GetCount(), static_cast<unsigned long long>(package.MissingEntries()));
    std::printf("# id        size        offset      name\n");
    for (const TQPEntry& e : package.GetEntries()) {
        // The package holds only hashes, so a name can be shown only when a supplied one has the
        // same id. Otherwise the column stays blank and the entry is still listed.
        auto name = names.find(e.id);
        std::string shown = name != names.end() ? name->second : "";
        if (!package.Contains(e))
            shown += shown.empty() ? "(outside the file)" : " (outside the file)";
        std::printf("%s  %-10u  %-10u  %s\n", Hex(e.id).c_str(), e.size, e.offset, shown.c_str());
    }
    return kOk;
}

// The relative path a stored name is extracted to; false for names that would
// leave the output folder.
bool ExtractPath(const std::string& name, std::filesystem::path& out) {
    // Works on a copy with every backslash turned into a slash, so stored names split into folders
    // on any platform: "Hall\Script\a.luac" becomes Hall/Script/a.luac.
    std::string relative = name;
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    // Refuses an empty name, one starting at the root, and one with a drive such as "C:x". Joining
    // an absolute path to the output folder would drop the folder and keep the path alone.
    if (relative.empty() || relative[0] == '/' || (relative.size() > 1 && relative[1] == ':'))
        return false;
    std::filesystem::path path(relative);
    // Compares whole path parts, so "a\..\b" is refused while "a..b" passes as a plain file name.
    for (const auto& part : path)
        if (part == ".." || part == ".")
            return false;
    out = path;
    return true;
}

int Extract(const Options& o) {
    if (o.args.size() < 2)
        return Usage("extract needs a package and at least one name");
    CTQPackageFile package;
    if (!OpenPackage(o.args[0], package))
        return kFailure;
    std::unordered_map<uint32_t, TQPEntry> directory;
    for (const TQPEntry& e : package.GetEntries())
        directory.emplace(e.id, e); // the first entry of an id is the one readers find
    // A name that fails sets this to failure and the loop goes on with the next. Later successes
    // do not reset it, so one bad name among many still shows in the exit status.
    int status = kOk;
    for (size_t i = 1; i < o.args.size(); ++i) {
        const std::string& name = o.args[i];
        std::string ansi;
        std::filesystem::path relative;
        // The name is used in two forms: its code page bytes for the lookup, and the text as typed
        // for the path on disk. As the hash ignores ASCII case, the file written gets the letter
        // case of the command line.
        if (!NameToCodePage(name, o.names.codePage, ansi)) {
            status = Fail("\"" + name + "\" has no form in code page " + std::to_string(o.names.codePage));
            continue;
        }
        if (!ExtractPath(name, relative)) {
            status = Fail("\"" + name + "\" does not name a place inside the output folder");
            continue;
        }
        auto found = directory.find(CStrConvert::StringToId(ansi.c_str()));
        if (found == directory.end()) {
            status = Fail(name + ": not in the package");
            continue;
        }
        std::string bytes(found->second.size, '\0');
        if (!package.Read(found->second, bytes.data())) {
            status = Fail(name + ": its bytes lie outside the package file");
            continue;
        }
        std::filesystem::path target = std::filesystem::path(o.outDir) / relative;
        std::error_code ec;
        // The error code is not examined here. If the folder could not be made, opening the file
        // below fails and the check after close reports it.
        std::filesystem::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check because buffered bytes may reach the disk only now; a full disk
        // can show up as late as this.
        out.close();
        if (!out) {
            status = Fail("cannot write " + target.string());
            continue;
        }
        std::printf("%s\n", target.string().c_str());
    }
    return status;
}

// What the package's script lists name that it does not hold; the number of
// such names (and of lists given but missing).
size_t VerifyScriptLists(const Options& o, CTQPackageFile& package, const std::map<uint32_t, size_t>& ids) {
    // Names in the code page, as a list inside the package holds them.
    auto findAnsi = [&](const std::string& ansi) -> const TQPEntry* {
        // ids gives the position of the first entry with an id, so the result points into the
        // package's own entry list and nothing is copied.
        auto found = ids.find(CStrConvert::StringToId(ansi.c_str()));
        return found != ids.end() ? &package.GetEntries()[found->second] : nullptr;
    };
    // Names from the command line (UTF-8).
    auto find = [&](const std::string& name) -> const TQPEntry* {
        std::string ansi;
        // A name without a form in the code page is treated like one the package does not hold.
        return NameToCodePage(name, o.names.codePage, ansi) ? findAnsi(ansi) : nullptr;
    };
    std::vector<std::string> lists = o.lists;
    bool given = !lists.empty();
    // The default list is checked only when it is there, so a package without it can still pass. A
    // list asked for with --list must exist, and its absence counts as a problem.
    if (!given && find("Hall\\Script\\GameWnd.ll") != nullptr)
        lists.push_back("Hall\\Script\\GameWnd.ll");
    size_t problems = 0;
    for (const std::string& listName : lists) {
        const TQPEntry* entry = find(listName);
        // Without an entry the buffer is empty, and the test below stops at the null check before
        // the entry is used.
        std::string bytes(entry != nullptr ? entry->size : 0, '\0');
        if (entry == nullptr || !package.Read(*entry, bytes.data())) {
            std::printf("script list %s: not in the package\n", listName.c_str());
            ++problems;
            continue;
        }
        size_t missing = 0;
        // The names come back as the client looks them up, so a listed "x.lua" is searched for as
        // "x.luac". They are already code page bytes and go to findAnsi without conversion.
        std::vector<std::string> names = ScriptListNames(bytes);
        for (const std::string& name : names)
            if (findAnsi(name) == nullptr) {
                std::printf("script list %s names %s: not in the package\n", listName.c_str(), name.c_str());
                ++missing;
            }
        std::printf("script list %s: %zu names, %zu missing\n", listName.c_str(), names.size(), missing);
        // Each missing name weighs as one problem: a list of 12 names with 2 missing adds 2.
        problems += missing;
    }
    return problems;
}

int Verify(const Options& o) {
    if (o.args.size() != 1)
        return Usage("verify needs one package");
    CTQPackageFile package;
    if (!OpenPackage(o.args[0], package))
        return kFailure;
    // Problems are counted and printed as they are found instead of ending the check, so one run
    // shows them all. An entry that lies outside the file and also repeats an id counts twice.
    size_t problems = 0;
    std::map<uint32_t, size_t> seen;
    const auto& entries = package.GetEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const TQPEntry& e = entries[i];
        if (!package.Contains(e)) {
            std::printf("entry %zu (id %s): %u bytes at %llu reach past the end of the file (%llu bytes)\n",
                        i, Hex(e.id).c_str(), e.size,
                        static_cast<unsigned long long>(package.DataPosition(e)),
                        static_cast<unsigned long long>(package.GetFileSize()));
            ++problems;
        }
        // emplace keeps the first position of an id. If entries 0 and 3 share one, the insertion
        // at 3 fails, fresh is false and first->second is 0, the entry named in the message.
        auto [first, fresh] = seen.emplace(e.id, i);
        if (!fresh) {
            std::printf("entry %zu (id %s): same id as entry %zu; readers find only the first\n", i,
                        Hex(e.id).c_str(), first->second);
            ++problems;
        }
    }
    // One problem, however many entries are cut off.
    if (package.MissingEntries() > 0) {
        std::printf("directory cut short: the header counts %u entries, the file holds %zu\n",
                    package.GetCount(), entries.size());
        ++problems;
    }
    // Has to follow the loop, since the script lists are looked up in the finished map of ids.
    problems += VerifyScriptLists(o, package, seen);
    if (problems > 0) {
        std::printf("%s: %zu problems in %zu entries\n", o.args[0].c_str(), problems, entries.size());
        return kFailure;
    }
    std::printf("%s: ok, %zu entries\n", o.args[0].c_str(), entries.size());
    return kOk;
}

// Needs no package: it prints the hash each name would be stored under, which depends on
// --codepage for names outside ASCII.
int Id(const Options& o) {
    if (o.args.empty())
        return Usage("id needs a name");
    int status = kOk;
    for (const std::string& name : o.args) {
        std::string ansi;
        if (!NameToCodePage(name, o.names.codePage, ansi)) {
            status = Fail("\"" + name + "\" has no form in code page " + std::to_string(o.names.codePage));
            continue;
        }
        std::printf("%s  %s\n", Hex(CStrConvert::StringToId(ansi.c_str())).c_str(), name.c_str());
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error = Parse(argc, argv, o);
    if (!error.empty())
        return Usage(error);
    // Tested before the check for a command, so "tqpack --help" works alone. A mistake elsewhere
    // on the line has already been reported above and wins over the help text.
    if (o.help || o.command == "help") {
        std::fputs(kHelp, stdout);
        return kOk;
    }
    if (o.command.empty())
        return Usage("no command given");
    // Command names are compared exactly, including letter case; a word that matches none of them
    // falls through to the usage error at the end.
    if (o.command == "create")
        return Create(o);
    if (o.command == "build")
        return Build(o);
    if (o.command == "list")
        return List(o);
    if (o.command == "extract")
        return Extract(o);
    if (o.command == "verify")
        return Verify(o);
    if (o.command == "id")
        return Id(o);
    return Usage("unknown command " + o.command);
}
