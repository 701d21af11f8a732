-- The text workload of bench/gui.sh, for LÖVE 11.4: an 800 × 600 window
-- without vertical sync, and nothing the workload does not use.
function love.conf(t)
    t.identity = "tessel-gui-bench"
    t.window.title = "bench"
    t.window.width = 800
    t.window.height = 600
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
