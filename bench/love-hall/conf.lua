-- The hall-like scene of bench/memory.sh, for LÖVE 11.4: a window of the demo
-- hall's size without vertical sync, and nothing the scene does not use.
function love.conf(t)
    t.identity = "tessel-hall-bench"
    t.window.title = "hall"
    t.window.width = 1024
    t.window.height = 724
    t.window.vsync = 0
    t.window.msaa = 0
    t.window.highdpi = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
