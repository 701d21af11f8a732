#pragma once

#include <cstdint>
#include <string>

#include "tessel/Export.h"

class CTQRect;
class CTQVector;
class CTQSize;
class CTQColor;

// Static text helpers: conversion between wide (UTF-16) text and the ANSI code
// page, formatting, the program directory, file extensions, full-width folding and
// the package name hash.
class TQ_API CStrConvert {
public:
    virtual ~CStrConvert();

    // Full-width punctuation and the ASCII characters that replace it, in one order.
    static const uint32_t s_AllChar[28];
    static const uint32_t s_PostChar[28];

    static std::string GetWCharToAnsi(const char16_t* text);
    static std::u16string GetAnsiToWChar(const char* text);

    static std::u16string FormatString(const char16_t* format, ...);
    static std::string FormatString(const char* format, ...);

    static std::u16string ToDebugString(const CTQRect& rect);
    static std::u16string ToDebugString(const CTQVector& vector);
    static std::u16string ToDebugString(const CTQSize& size);
    static std::u16string ToDebugString(const CTQColor& color);

    // The program directory with its trailing separator, in the system's own form
    // ("Z:\\opt\\client\\": the drive letter stands for the root). File names
    // joined to it are resolved by the platform's path rule, which takes this
    // form back, so "Hall\Script\x" works after it.
    static std::u16string GetAppPathW();
    static std::string GetAppPathA();

    static std::u16string GetFileExtW(const char16_t* name);
    static std::string GetFileExtA(const char* name);

    static void AllCharToPost(char16_t* text);

    static uint32_t StringToId(const char* name);
};
