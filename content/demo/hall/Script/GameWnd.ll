Hall\Script\hall.lua
Hall\Script\input.lua
Hall\Script\particles.lua
