/*
 * Packs a folder of hall files into one package, compiling Lua sources on the way, and reads the
 * names out of a script list. The build gathers the files, sends each Lua source through the
 * compiler and hands the bytes to a package writer; the output is written only after every file
 * was added, so a source that does not compile leaves an existing package alone.
 */
#include "HallBuild.h"

#include <lua.hpp>

#include "PackageWriter.h"
#include "platform/Path.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

// Lua calls this once for each piece of the dumped chunk, so it appends; a nonzero result would
// abort the dump.
int AppendChunk(lua_State*, const void* data, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

bool CompileLuaChunk(const std::string& source, const std::string& chunkName, std::string& chunk,
                     std::string& error) {
    chunk.clear();
    lua_State* L = luaL_newstate();
    if (L == nullptr) {
        error = "no memory for a Lua state";
        return false;
    }
    // Loading only compiles; the script is not run.
    bool ok = luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) == 0;
    if (ok)
        ok = lua_dump(L, &AppendChunk, &chunk) == 0;
    else
        error = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "does not compile";
    // Closing frees Lua's message string, which error has copied by now.
    lua_close(L);
    return ok;
}

bool BuildHallPackage(const std::string& folder, const PackageNameOptions& options, const std::string& out,
                      size_t& stored, std::string& error) {
    stored = 0;
    std::vector<PackageSourceFile> files;
    // Passing out keeps a package from an earlier build out of the new one.
    if (!CollectPackageFiles(folder, options, out, files, error))
        return false;
    CTQPackageWriter writer;
    for (const PackageSourceFile& file : files) {
        std::string bytes;
        if (!platform::ReadWholeFile(file.diskPath, bytes)) {
            error = "cannot read " + file.diskPath;
            return false;
        }
        std::string name = file.ansiName;
        if (EndsWith(name, ".lua")) {
            std::string chunk;
            std::string why;
            if (!CompileLuaChunk(bytes, "@" + file.ansiName, chunk, why)) {
                error = why;
                return false;
            }
            bytes = std::move(chunk);
            name += "c";
        }
        if (!writer.AddData(name, std::move(bytes), error)) {
            error = file.diskPath + ": " + error;
            return false;
        }
    }
    if (!writer.Write(out, error))
        return false;
    stored = writer.GetCount();
    return true;
}

std::vector<std::string> ScriptListNames(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find_first_of("\r\n", start);
        std::string line = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // In "a\r\nb" the \r ends "a" and the \n ends an empty line, dropped below.
        start = end == std::string::npos ? list.size() : end + 1;
        line = line.substr(0, line.find('\0'));
        if (!line.empty())
            names.push_back(CTQScriptFile::ListedChunkName(line));
    }
    return names;
}
