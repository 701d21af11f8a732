Hall\Script\hall.lua
Hall\Script\input.lua
Hall\Script\sound.lua
Hall\Script\guipage.lua
Hall\Script\particles.lua
Hall\Script\hallbuttons.lua
Hall\Script\hallscene.lua
Hall\Script\chat.lua
