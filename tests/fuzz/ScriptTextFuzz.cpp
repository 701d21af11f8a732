// The script files' text: the list files of chunk names (".ll") read from disk
// and from a buffer, and the comma-separated forms of the engine's getters
// (rectangles, vectors, sizes, colours), also through a script's globals.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzTempDir.h"
#include "platform/Os.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/foundation/TQSize.h"
#include "tessel/foundation/TQVector.h"
#include "tessel/resources/TQPackageList.h"
#include "tessel/resources/TQScriptFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        platform::SetProgramDirectory(FuzzTempDir());
        return true;
    }();
    (void)once;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The getters' parsers, straight and through a global of a script.
    std::string terminated = text.substr(0, text.find('\0'));
    CTQRect rect(0, 0, 0, 0);
    CTQVector vector(0, 0);
    CTQSize sizeValue(0, 0);
    CTQColor colour;
    CTQScriptFile::GetRect(terminated.c_str(), rect);
    CTQScriptFile::GetVector(terminated.c_str(), vector);
    CTQScriptFile::GetSize(terminated.c_str(), sizeValue);
    CTQScriptFile::GetColor(terminated.c_str(), colour);
    (void)static_cast<RECT>(rect);

    CTQScriptFile script;
    if (script.Load("fuzz", "X = 1", 5, SCRIPTFILE_CHUNK)) {
        lua_State* L = script.GetLua();
        lua_pushlstring(L, text.data(), text.size());
        lua_setglobal(L, "V");
        script.GetglobalRect("V", rect);
        script.GetglobalVector("V", vector);
        script.GetglobalSize("V", sizeValue);
        script.GetglobalColor("V", colour);
    }

    // The list, as a file and as a buffer; the names it holds resolve to
    // nothing in the empty program directory and empty packages.
    const std::string path = FuzzTempDir() + "fuzz.ll";
    if (FuzzWriteFile(path, data, size)) {
        std::vector<std::string> names;
        CTQScriptFile::ReadListFile(path.c_str(), names);
    }
    lua_State* L = luaL_newstate();
    if (L != nullptr) {
        CTQPackageList packages;
        CTQScriptFile::LoadListBuffer(L, text.data(), static_cast<unsigned>(text.size()), packages);
        lua_close(L);
    }
    return 0;
}
