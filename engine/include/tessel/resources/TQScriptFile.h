#pragma once

#include <map>
#include <string>
#include <vector>

#include "tessel/Export.h"
#include "tessel/resources/IScriptFile.h"

class CTQPackageList;

// The script file: one owned Lua state (none while closed) and the environment
// variables that every state it creates receives as string globals. It also
// holds the loaders that every Lua state of the system uses.
class TQ_API CTQScriptFile : public IScriptFile {
public:
    CTQScriptFile();
    ~CTQScriptFile() override;

    void Attach(lua_State* L) override;
    lua_State* Detach() override;
    void AddEnvVar(const char* name, const char* value) override;
    // Mode SCRIPTFILE_LIST: `path` names a text file of chunk names, one a line,
    // each run from the program directory. Otherwise `path` names one chunk,
    // relative to the program directory; false when it cannot be read or is not a
    // chunk. A chunk that fails while running still counts as opened, since the
    // globals it set before failing remain readable.
    bool Open(const char16_t* path, SCRIPTFILE_MODE mode) override;
    bool Load(const char* chunkName, const char* data, unsigned size, SCRIPTFILE_MODE mode) override;
    void Close() override;
    bool IsNull() override { return m_L == nullptr; }
    lua_State* GetLua() override { return m_L; }
    int GetTop() override;
    void SetTop(int top) override;
    bool IsNil(int index) override;
    bool IsString(int index) override;
    bool IsTable(int index) override;
    bool IsNumber(int index) override;
    bool IsBool(int index) override;
    bool IsFunc(int index) override;
    int Getglobalint(const char* name, int def) override;
    unsigned GetglobalUint(const char* name, unsigned def) override;
    float Getglobalfloat(const char* name, float def) override;
    bool Getglobalbool(const char* name, bool def) override;
    std::string Getglobalchar(const char* name, const char* def) override;
    std::u16string Getglobalwchar(const char* name, const char16_t* def) override;
    bool GetglobalRect(const char* name, CTQRect& out) override;
    bool GetglobalVector(const char* name, CTQVector& out) override;
    bool GetglobalSize(const char* name, CTQSize& out) override;
    bool GetglobalColor(const char* name, CTQColor& out) override;
    int Getfieldint(const char* name, int def) override;
    unsigned GetfieldUint(const char* name, unsigned def) override;
    float Getfieldfloat(const char* name, float def) override;
    bool Getfieldbool(const char* name, bool def) override;
    std::string Getfieldchar(const char* name, const char* def) override;
    std::u16string Getfieldwchar(const char* name, const char16_t* def) override;
    bool GetfieldRect(const char* name, CTQRect& out) override;
    bool GetfieldVector(const char* name, CTQVector& out) override;
    bool GetfieldSize(const char* name, CTQSize& out) override;
    bool GetfieldColor(const char* name, CTQColor& out) override;
    bool GetArraywchar(int index, std::u16string& out) override;
    bool GetArraychar(int index, std::string& out) override;
    bool GetArrayint(int index, int& out) override;
    bool GetArrayUint(int index, unsigned& out) override;
    bool GetArrayfloat(int index, float& out) override;
    bool GetArraybool(int index, bool& out) override;
    bool GetArrayRect(int index, CTQRect& out) override;
    bool GetArrayVector(int index, CTQVector& out) override;
    bool GetArraySize(int index, CTQSize& out) override;
    bool GetArrayColor(int index, CTQColor& out) override;
    bool Findglobal(const char* name) override;
    bool Findfield(const char* name) override;
    void Freeglobal() override;
    void Freefield() override;
    bool GetglobalFirst(const char* name) override;
    bool GetglobalNext() override;
    bool GetfieldFirst(const char* name) override;
    bool GetfieldNext() override;
    int GetArrayCount() override;
    bool GetArrayItem(int index) override;
    void FreeArrayItem() override;
    bool GetValuewchar(std::u16string& out) override;
    bool GetValuechar(std::string& out) override;
    bool GetValueint(int& out) override;
    bool GetValueUint(unsigned& out) override;
    bool GetValuefloat(float& out) override;
    bool GetValuebool(bool& out) override;
    bool GetValueRect(CTQRect& out) override;
    bool GetValueVector(CTQVector& out) override;
    bool GetValueSize(CTQSize& out) override;
    bool GetValueColor(CTQColor& out) override;
    bool Create(lua_State* L) override;

    // Loads a chunk and runs it (protected, no arguments, all results stay on
    // the stack). False when either fails; the error value is left on the stack.
    static bool LoadBuffer(lua_State* L, const char* chunkName, const char* data, unsigned size);
    // Loads a chunk from a file of the system (ANSI, Windows form, relative to
    // the program directory or absolute) and runs it. While the engine exists,
    // the GUI environment's variables are first set as string globals.
    static bool LoadFile(lua_State* L, const char* path);
    // Runs every chunk named in a list (one name a line; a name containing
    // ".lua" stands for its compiled ".luac"), each from the engine's packages
    // when one holds it and from the disk otherwise. Errors of single chunks are
    // ignored; false only for a null state or an empty list.
    static bool LoadListBuffer(lua_State* L, const char* list, unsigned size);
    // The same with the given packages in place of the engine's.
    static bool LoadListBuffer(lua_State* L, const char* list, unsigned size, CTQPackageList& packages);
    // The same as the engine's list loader, also handing back the message of
    // every chunk that did not compile or run (each is logged as well).
    static bool LoadListBuffer(lua_State* L, const char* list, unsigned size,
                               std::vector<std::string>& errors);
    // The chunk a line of a list names: a listed source name stands for its
    // compiled chunk (the first ".lua" goes and ".luac" ends the name); a name
    // of a compiled chunk, or of anything else, stays as it is.
    static std::string ListedChunkName(std::string name);
    // Reads a list file of the system (ANSI, Windows form, resolved like
    // LoadFile): one name a line, line ends removed, empty lines skipped, lines
    // longer than a list allows reported and skipped. False when the file
    // cannot be opened.
    static bool ReadListFile(const char* path, std::vector<std::string>& names);

    // Parsers of the comma-separated forms: rectangle "x,y,w,h", vector "x,y",
    // size "w,h", colour "a,r,g,b" (integers 0..255). Missing trailing numbers
    // leave their outputs unchanged (the colour counts them as 0). The text is
    // not modified.
    static void GetRect(const char* text, CTQRect& out);
    static void GetVector(const char* text, CTQVector& out);
    static void GetSize(const char* text, CTQSize& out);
    static void GetColor(const char* text, CTQColor& out);

private:
    bool Recreate();
    template <class T, class Read> T GlobalValue(const char* name, T def, Read read);
    template <class T, class Read> T FieldValue(const char* name, T def, Read read);
    template <class T, class Read> bool TopValue(T& out, Read read);
    template <class T> bool ValueText(T& out, void (*parse)(const char*, T&));
    template <class T> bool ArrayValue(int index, T& out, bool (CTQScriptFile::*get)(T&));
    bool Step();

    lua_State* m_L = nullptr;
    std::map<std::string, std::string> m_envVars;
};
