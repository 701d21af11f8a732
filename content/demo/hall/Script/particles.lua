-- Particle effects of the demo hall: sparks where the player clicks, a
-- fountain that a timer fires every two seconds, and the local player's name
-- and money from the client.

hall_particles = {}

local TEXTURE = "hall\\Image\\particle.png"
local RECT = "0,0,16,16"
local SPARKS = "hall\\Particle\\spark.psi"
local FOUNTAIN = "hall\\Particle\\fountain.psi"

-- The timer: frames come 25 a second, so 50 frames are two seconds. The first
-- fountain rises soon after the hall opens.
local PERIOD = 50
local FIRST = 30

local function fire(file, x, y)
    local id = WBParticle.AddPS(file, TEXTURE, RECT)
    if id < 0 then
        hall_log("particles: cannot make " .. file)
        return nil
    end
    -- Placed while stopped, so the first particles start here and not at 0, 0.
    WBParticle.SetPos(id, x, y, false)
    WBParticle.Fire(id)
    return id
end

function hall_particles.init()
    local player = TQGame.LocalPlayer()
    hall_particles.nickname = player.NickName
    hall_particles.money = player.Money
    hall_log(string.format("player %s, money %d", player.NickName, player.Money))
end

function hall_particles.frame(frame)
    if frame >= FIRST and (frame - FIRST) % PERIOD == 0 then
        fire(FOUNTAIN, 512, 620)
    end
end

function hall_particles.mouse(kind, x, y)
    if kind == 0 then -- left button pressed
        fire(SPARKS, x, y)
    end
end
