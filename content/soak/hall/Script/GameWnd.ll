Hall\Script\soak.lua
