-- The demo hall: the main window's script table and its frame callbacks.
-- It logs what it sees so that a run of the client shows the hall at work.

l_GameWnd = {}

local frames = 0
local started = false

local function log(text)
    io.stderr:write("[hall] " .. text .. "\n")
end
hall_log = log

function l_GameWnd:lf_InitWindow()
    started = true
    log("lf_InitWindow: the hall is running")
    if hall_sound then hall_sound.start() end
    if hall_gui_page then hall_gui_page() end
    if hall_particles then hall_particles.init() end
    if hall_buttons then hall_buttons() end
    if hall_games then hall_games() end
    if hall_room_list then hall_room_list() end
    if hall_window then hall_window() end
    if hall_scene then hall_scene_shown = hall_scene.init() end
    if hall_chat then hall_chat.init() end
    if hall_players then hall_players() end
end

function l_GameWnd:lf_FrameUpdate()
    frames = frames + 1
    if frames == 1 or frames % 250 == 0 then
        log("lf_FrameUpdate: frame " .. frames)
    end
    if hall_particles then hall_particles.frame(frames) end
    if hall_scene then hall_scene.frame() end
    return false
end

function l_GameWnd:lf_SystemMessage(param1, code, param2, param3, text)
    log("lf_SystemMessage: code " .. code .. " (" .. param2 .. ", " .. param3 .. ") " .. text)
    return true
end

function l_GameWnd:lf_PacketMessage(command, packet)
    log("lf_PacketMessage: command " .. command)
    return false
end

function hall_frames()
    return frames
end

-- The hall's picture: its backdrop, drawn by the scene when there is one (the
-- scene is drawn first, so the hall's other nodes lie over it), else here.
local backdrop
function l_GameWnd:lf_BeginRender()
    if hall_scene_shown then
        return false
    end
    if backdrop == nil then
        backdrop = TQEngine.TextureLoad("hall\\Image\\hall_bg.png") or false
        if not backdrop then
            log("lf_BeginRender: no backdrop hall\\Image\\hall_bg.png")
        end
    end
    if backdrop then
        TQEngine.TextureRenderStretch(backdrop, 0, 0, 1024, 724, 0.5, 0xFFFFFFFF)
    end
    return false
end
