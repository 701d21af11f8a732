#pragma once

#include "platform/Ini.h"

// The settings the installation supplies in its INI files beside the program.
// The client only reads them; a missing file or key gives empty text (or 0).
// Each value is cut to its buffer: 1023 units for the two web pages that may
// carry long query strings, 255 for the others.
namespace LocalIni {

constexpr size_t kLongBufferUnits = 1024;
constexpr size_t kBufferUnits = 256;

// "local.ini" [Name] Name: the client's name; the window title is this name
// followed by the version, the login caption uses it as a template.
inline platform::WString Name() {
    return platform::IniGetString(u"Name", u"Name", u"", kBufferUnits, u"local.ini");
}
// "local.ini" [URL] home: the home page.
inline platform::WString HomeUrl() {
    return platform::IniGetString(u"URL", u"home", u"", kLongBufferUnits, u"local.ini");
}
// "local.ini" [URL] money: the top-up page.
inline platform::WString MoneyUrl() {
    return platform::IniGetString(u"URL", u"money", u"", kBufferUnits, u"local.ini");
}
// "local.ini" [Video] Http: the video relay host used when VideoType() is 1.
inline platform::WString VideoHttp() {
    return platform::IniGetString(u"Video", u"Http", u"", kBufferUnits, u"local.ini");
}
// "local.ini" [Video] Type: 0 relay from the server list, 1 relay from
// VideoHttp(), anything else no video login.
inline int VideoType() {
    return platform::IniGetInt(u"Video", u"Type", 0, u"local.ini");
}
// "local.ini" [Display] Scale: the windows' scale on large screens (1, 1.5,
// 2, ...); empty or "auto" follows the display.
inline platform::WString Scale() {
    return platform::IniGetString(u"Display", u"Scale", u"", kBufferUnits, u"local.ini");
}
// "game.ini" [VERSION] version: the version text.
inline platform::WString Version() {
    return platform::IniGetString(u"VERSION", u"version", u"", kBufferUnits, u"game.ini");
}
// "reg.ini" [reg] Http: the registration page.
inline platform::WString RegisterUrl() {
    return platform::IniGetString(u"reg", u"Http", u"", kLongBufferUnits, u"reg.ini");
}

} // namespace LocalIni
