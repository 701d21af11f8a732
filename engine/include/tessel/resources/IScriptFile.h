/*
 * Lets the engine drive a Lua state as configuration data without including Lua's own headers. A
 * script is first opened or loaded, which fills the state. It is then read either by global name
 * or by bringing a table onto the Lua stack and reading its fields or elements from there. That
 * stack is what the calls share, so what one call leaves on it decides what the next one reads.
 * CTQScriptFile implements the interface, and the GUI environment hands out such objects as skin
 * scripts.
 */
#pragma once

#include <string>

#include "tessel/Export.h"
#include "tessel/core/IReferenceCounted.h"

struct lua_State;
// Forward declarations are enough because these types are only passed by reference here; a caller
// that reads one includes its foundation header itself.
class CTQRect;
class CTQVector;
class CTQSize;
class CTQColor;

// How the data given to Load or Open is taken.
enum SCRIPTFILE_MODE {
    // CTQScriptFile's Open takes every mode other than SCRIPTFILE_LIST as a single chunk.
    SCRIPTFILE_CHUNK = 1, // one chunk
    // The text "a.lua", line end, "b.lua" names two chunks that run in that order in one state, so
    // the second sees the globals of the first and may replace them.
    SCRIPTFILE_LIST = 2,  // a list of chunk names, one a line
};

// A Lua state used as a data file: the chunks define globals (numbers, strings,
// tables, or functions that return them) and the engine reads them back through
// typed getters. Any value may be a function; the getters call it (protected,
// no arguments, one result) and use what it returns. Rectangles, vectors, sizes
// and colours are comma-separated text. The order of the operations is the
// interface's slot order.
class TQ_API IScriptFile : public virtual IReferenceCounted {
public:
    // CTQScriptFile holds one state at a time and owns it, so the caller must not close a state
    // while it is attached here.
    virtual void Attach(lua_State* L) = 0;                                                               // 0
    virtual lua_State* Detach() = 0;                                                                     // 1
    // The variables become string globals of the states the object creates. Add them before Open
    // or Load when a chunk reads them while it runs, since a later value cannot change what the
    // chunk has already computed.
    virtual void AddEnvVar(const char* name, const char* value) = 0;                                     // 2
    // True does not prove that the script ran to its end: a chunk that fails halfway still counts
    // as opened, and the globals it set before the error stay readable.
    virtual bool Open(const char16_t* path, SCRIPTFILE_MODE mode) = 0;                                   // 3
    // The length is passed separately because a compiled chunk may contain zero bytes, which would
    // end a C string early.
    virtual bool Load(const char* chunkName, const char* data, unsigned size, SCRIPTFILE_MODE mode) = 0; // 4
    virtual void Close() = 0;                                                                            // 5
    virtual bool IsNull() = 0;                                                                           // 6
    // The pointer is borrowed and is of no use after Close. Code that pushes values through it
    // must pop them again, or the calls that work on the stack will meet the wrong value.
    virtual lua_State* GetLua() = 0;                                                                     // 7
    virtual int GetTop() = 0;                                                                            // 8
    // Taking GetTop before a group of reads and giving the number back here drops whatever they
    // left on the stack.
    virtual void SetTop(int top) = 0;                                                                    // 9
    // Indices follow Lua's stack: 1 is the bottom value and -1 the top one.
    virtual bool IsNil(int index) = 0;                                                                   // 10
    virtual bool IsString(int index) = 0;                                                                // 11
    virtual bool IsTable(int index) = 0;                                                                 // 12
    virtual bool IsNumber(int index) = 0;                                                                // 13
    virtual bool IsBool(int index) = 0;                                                                  // 14
    virtual bool IsFunc(int index) = 0;                                                                  // 15
    // The result alone cannot tell a missing global from one that equals the default: with def 0,
    // an answer of 0 may mean either. Since a value may be a function, a read can run script code,
    // and two reads of one name can differ.
    virtual int Getglobalint(const char* name, int def) = 0;                                             // 16
    // Serves values above the int range, such as 4294967295.
    virtual unsigned GetglobalUint(const char* name, unsigned def) = 0;                                  // 17
    virtual float Getglobalfloat(const char* name, float def) = 0;                                       // 18
    virtual bool Getglobalbool(const char* name, bool def) = 0;                                          // 19
    // Returned as a string object, so the text stays valid after Lua drops or collects its own
    // copy.
    virtual std::string Getglobalchar(const char* name, const char* def) = 0;                            // 20
    virtual std::u16string Getglobalwchar(const char* name, const char16_t* def) = 0;                    // 21
    // Set the output before the call: with the text "10,20" only x and y are written, and width
    // and height keep what they held.
    virtual bool GetglobalRect(const char* name, CTQRect& out) = 0;                                      // 22
    virtual bool GetglobalVector(const char* name, CTQVector& out) = 0;                                  // 23
    virtual bool GetglobalSize(const char* name, CTQSize& out) = 0;                                      // 24
    // Unlike the other text forms, missing numbers count as 0: "255,128" gives alpha 255, red 128,
    // green 0 and blue 0.
    virtual bool GetglobalColor(const char* name, CTQColor& out) = 0;                                    // 25
    // The table is not a parameter; it has to be on the Lua stack already.
    virtual int Getfieldint(const char* name, int def) = 0;                                              // 26
    virtual unsigned GetfieldUint(const char* name, unsigned def) = 0;                                   // 27
    virtual float Getfieldfloat(const char* name, float def) = 0;                                        // 28
    virtual bool Getfieldbool(const char* name, bool def) = 0;                                           // 29
    virtual std::string Getfieldchar(const char* name, const char* def) = 0;                             // 30
    virtual std::u16string Getfieldwchar(const char* name, const char16_t* def) = 0;                     // 31
    virtual bool GetfieldRect(const char* name, CTQRect& out) = 0;                                       // 32
    virtual bool GetfieldVector(const char* name, CTQVector& out) = 0;                                   // 33
    virtual bool GetfieldSize(const char* name, CTQSize& out) = 0;                                       // 34
    virtual bool GetfieldColor(const char* name, CTQColor& out) = 0;                                     // 35
    virtual bool GetArraywchar(int index, std::u16string& out) = 0;                                      // 36
    virtual bool GetArraychar(int index, std::string& out) = 0;                                          // 37
    // Reports success separately from the value, so no default is needed and a stored 0 can be
    // told from a missing element.
    virtual bool GetArrayint(int index, int& out) = 0;                                                   // 38
    virtual bool GetArrayUint(int index, unsigned& out) = 0;                                             // 39
    virtual bool GetArrayfloat(int index, float& out) = 0;                                               // 40
    virtual bool GetArraybool(int index, bool& out) = 0;                                                 // 41
    virtual bool GetArrayRect(int index, CTQRect& out) = 0;                                              // 42
    virtual bool GetArrayVector(int index, CTQVector& out) = 0;                                          // 43
    virtual bool GetArraySize(int index, CTQSize& out) = 0;                                              // 44
    virtual bool GetArrayColor(int index, CTQColor& out) = 0;                                            // 45
    virtual bool Findglobal(const char* name) = 0;                                                       // 46
    virtual bool Findfield(const char* name) = 0;                                                        // 47
    virtual void Freeglobal() = 0;                                                                       // 48
    virtual void Freefield() = 0;                                                                        // 49
    // CTQScriptFile keeps no cursor member, so the place of an iteration lives on the Lua stack.
    // Leave the stack as it was found between this call and each GetglobalNext, or the iteration
    // loses its place.
    virtual bool GetglobalFirst(const char* name) = 0;                                                   // 50
    virtual bool GetglobalNext() = 0;                                                                    // 51
    virtual bool GetfieldFirst(const char* name) = 0;                                                    // 52
    virtual bool GetfieldNext() = 0;                                                                     // 53
    virtual int GetArrayCount() = 0;                                                                     // 54
    virtual bool GetArrayItem(int index) = 0;                                                            // 55
    virtual void FreeArrayItem() = 0;                                                                    // 56
    // This group takes neither name nor index: it reads the value that an iteration step or
    // GetArrayItem has made current.
    virtual bool GetValuewchar(std::u16string& out) = 0;                                                 // 57
    virtual bool GetValuechar(std::string& out) = 0;                                                     // 58
    virtual bool GetValueint(int& out) = 0;                                                              // 59
    virtual bool GetValueUint(unsigned& out) = 0;                                                        // 60
    virtual bool GetValuefloat(float& out) = 0;                                                          // 61
    virtual bool GetValuebool(bool& out) = 0;                                                            // 62
    virtual bool GetValueRect(CTQRect& out) = 0;                                                         // 63
    virtual bool GetValueVector(CTQVector& out) = 0;                                                     // 64
    virtual bool GetValueSize(CTQSize& out) = 0;                                                         // 65
    virtual bool GetValueColor(CTQColor& out) = 0;                                                       // 66
    virtual bool Create(lua_State* L) = 0;                                                               // 67
};
