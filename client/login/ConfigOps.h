#pragma once

// The application object's operations on "config.db" in the program directory,
// behind the script functions "SaveOpation", "IsAutoLogin" and "SetAutoLogin".
// Each one reads the file into a fresh CTQLoginEvent (which loads the stored
// option block and the stored account), puts the option block that was in
// memory before back, and writes the file again; nothing is written when the
// file cannot be read.

// Stores the option block in memory. True when the file was written.
bool AppSaveOptions();
// The stored auto-login flag (false when the file cannot be read); the file is
// written back as it is.
bool AppIsAutoLoginStored();
// Stores the auto-login flag. True when the file was written.
bool AppSetAutoLoginStored(bool flag);
