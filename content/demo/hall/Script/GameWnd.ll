Hall\Script\hall.lua
Hall\Script\input.lua
