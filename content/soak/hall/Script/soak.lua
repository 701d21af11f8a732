-- The soak hall: the hall script of a long run against the development
-- server's traffic mode (devserver --traffic, bench/soak.sh). It checks every
-- numbered message of the hall and game streams (number, length, filler bytes,
-- checksum), echoes every tenth hall message unchanged, keeps both connections
-- up (reconnecting a second after each close), sends pictures to the picture
-- server ten times a second, and every second creates and releases GUI
-- elements, scene nodes, textures, sprites, animations and a sound. Once a
-- second it reports its counters to the hall server, which prints the figures.

l_GameWnd = {}

local HALL, GAME, PIC = 1, 4, 7
local TRAFFIC_HALL, TRAFFIC_GAME, HELLO, REPORT, PICTURE = 300, 310, 301, 302, 303
local CONNECTED, CLOSED = 1, 3

local function log(text)
    io.stderr:write("[soak] " .. text .. "\n")
end

local function now()
    return TQEngine.TimerGetMilliseconds()
end

-- ---- the streams ----------------------------------------------------------------

local function newStream()
    return {expected = 0, received = 0, duplicated = 0, corrupted = 0, gaps = 0}
end
local streams = {[TRAFFIC_HALL] = newStream(), [TRAFFIC_GAME] = newStream()}
local echoed = 0

local U8, U32 = TQPacket.UINT8, TQPacket.UINT32
local read = TQPacket.Read

-- Adler-32 over the bytes of a little-endian u32.
local function adlerWord(a, b, value)
    for _ = 1, 4 do
        local byte = value % 256
        value = (value - byte) / 256
        a = (a + byte) % 65521
        b = (b + a) % 65521
    end
    return a, b
end

-- Whether a traffic message is whole and right: its number, length, filler
-- bytes and checksum.
local function intact(packet)
    local size = TQPacket.Size(packet)
    local seq = read(packet, U32, 0)
    local length = read(packet, U32, 0)
    if seq == nil or length == nil or size ~= 12 + length then
        return nil
    end
    local a, b = adlerWord(1, 0, seq)
    a, b = adlerWord(a, b, length)
    local base = 31 * seq + 13
    for i = 0, length - 1 do
        local byte = read(packet, U8, 0)
        if byte ~= (base + 7 * i) % 256 then
            return nil
        end
        a = (a + byte) % 65521
        b = (b + a) % 65521
    end
    local checksum = read(packet, U32, 0)
    if checksum == nil then
        return nil
    end
    if checksum < 0 then
        checksum = checksum + 4294967296
    end
    if checksum ~= b * 65536 + a then
        return nil
    end
    return seq
end

local function take(command, packet)
    local stream = streams[command]
    local seq = intact(packet)
    if seq == nil then
        stream.corrupted = stream.corrupted + 1
        return
    end
    if seq == stream.expected then
        stream.received = stream.received + 1
        stream.expected = seq + 1
    elseif seq > stream.expected then
        stream.gaps = stream.gaps + (seq - stream.expected)
        stream.received = stream.received + 1
        stream.expected = seq + 1
    else
        stream.duplicated = stream.duplicated + 1
    end
    if command == TRAFFIC_HALL and seq % 10 == 0 then
        TQSocket.TCPSend(HALL, packet)
        echoed = echoed + 1
    end
end

-- ---- the connections ------------------------------------------------------------

local gamePort = nil
local connected = {[HALL] = true, [GAME] = false}
local retryAt = {}
local reconnects = {[HALL] = 0, [GAME] = 0}

local function connectGame()
    if gamePort and not connected[GAME] then
        if reconnects[GAME] == 0 and not retryAt.gameStarted then
            retryAt.gameStarted = true
            TQGame.ConnectServer(4, GAME, gamePort, "127.0.0.1")
        else
            TQSocket.ReConnectGame()
        end
    end
end

function l_GameWnd:lf_SystemMessage(param1, code, kind, state, text)
    if code ~= 4 then
        return true
    end
    if state == CONNECTED then
        connected[kind] = true
        retryAt[kind] = nil
    elseif kind == HALL or kind == GAME then
        -- Closed, or the connect failed: again in a second.
        connected[kind] = false
        retryAt[kind] = now() + 1000
    end
    return true
end

local function reconnectDue()
    local t = now()
    for _, kind in ipairs({HALL, GAME}) do
        if retryAt[kind] and t >= retryAt[kind] then
            retryAt[kind] = nil
            reconnects[kind] = reconnects[kind] + 1
            if kind == HALL then
                TQSocket.ReConnectHall()
            else
                connectGame()
            end
        end
    end
end

function l_GameWnd:lf_PacketMessage(command, packet)
    if command == TRAFFIC_HALL or command == TRAFFIC_GAME then
        take(command, packet)
    elseif command == HELLO then
        local port = read(packet, TQPacket.UINT16, 0)
        if port and port > 0 and gamePort == nil then
            gamePort = port
            connectGame()
        end
    end
    return true
end

-- ---- pictures: the picture server may stop reading for a while -------------------

local picture = nil
local picturesSent = 0
local function sendPicture()
    if picture == nil then
        picture = TQPacket.New(PICTURE, 0)
        local block = string.rep("p", 4096)
        for _ = 1, 8 do
            TQPacket.Write(picture, TQPacket.ACHAR, 4096, block)
        end
    end
    TQSocket.TCPSend(PIC, picture)
    picturesSent = picturesSent + 1
end

-- ---- creating and releasing -----------------------------------------------------

local cycles, cycleErrors = 0, 0
local kept = nil

local function release(set)
    for _, e in ipairs(set.elements) do
        TQGUI.ELEM.Remove(e)
    end
    for _, n in ipairs(set.nodes) do
        TQScene.Node.Remove(n)
    end
    if set.sprite then TQEngine.ObjRelease("Sprite", set.sprite) end
    if set.animation then TQEngine.ObjRelease("Animation", set.animation) end
    if set.named then TQEngine.ObjRelease("Texture", set.named) end
    if set.texture then TQEngine.ObjRelease("Texture", set.texture) end
    if set.sound then TQSound.Remove("hall\\sound\\click.wav") end
end

local function createAndRelease()
    cycles = cycles + 1
    -- The set made a second ago goes first (a sound of the same name would
    -- otherwise be the one just made); every tenth cycle the named textures too.
    if kept then release(kept) end
    kept = nil
    if cycles % 10 == 0 then
        TQEngine.TextureAllFree()
    end
    local set = {elements = {}, nodes = {}}
    set.texture = TQEngine.TextureCreate(64, 64)
    set.named = TQEngine.TextureLoad("hall\\Image\\particle.png")
    set.sprite = set.texture and TQEngine.SpriteCreate(set.texture, 0, 0, 32, 32)
    set.animation = TQEngine.AnimationCreate("soak" .. cycles % 3, 1, "hall\\Image\\particle.png", 2, 2, 50, true)
    local elements, nodes = set.elements, set.nodes
    elements[#elements + 1] = TQGUI.STX.DYTAddStaticText(nil, 9000, "10,10,300,20", "soak cycle " .. cycles, nil)
    elements[#elements + 1] = TQGUI.IMG.DYTAddImage(nil, 9001, "10,40,64,64", set.texture, nil)
    elements[#elements + 1] = TQGUI.BTN.DYTAddButton(nil, 9002, "80,40,80,24")
    if set.texture then
        nodes[#nodes + 1] = TQScene.AddTextureSceneNode(set.texture, "100,100,64,64", nil, nil, 9003)
    end
    if set.sprite then
        nodes[#nodes + 1] = TQScene.AddSpriteNode(set.sprite, "200,100,32,32", nil, 9004)
    end
    if set.animation then
        nodes[#nodes + 1] = TQScene.AddAnimSceneNode(set.animation, "300,100,32,32", nil, 9005)
    end
    nodes[#nodes + 1] = TQScene.AddTextSceneNode("soak " .. cycles, "400,100,200,24", nil, nil, nil, 9006)
    if TQSound then
        set.sound = TQSound.CreateMemory("hall\\sound\\click.wav")
        if set.sound then TQSound.Play(set.sound) end
    end
    if not (set.texture and set.named and set.sprite and set.animation and #elements == 3 and #nodes == 4) then
        cycleErrors = cycleErrors + 1
    end
    kept = set
end

-- ---- the frame ------------------------------------------------------------------

local lastFrame, longestFrame = nil, 0
local started = nil
local nextSecond, nextPicture = 0, 0

local function report()
    local function u32(v) return {T = "UINT32", V = v} end
    local h, g = streams[TRAFFIC_HALL], streams[TRAFFIC_GAME]
    TQSocket.SendHall(REPORT, 0, {
        u32(h.received), u32(h.duplicated), u32(h.corrupted), u32(h.gaps), u32(echoed),
        u32(g.received), u32(g.duplicated), u32(g.corrupted), u32(g.gaps),
        u32(picturesSent), u32(0), u32(longestFrame),
        u32(reconnects[HALL]), u32(reconnects[GAME]), u32(cycles), u32(cycleErrors),
    })
end

function l_GameWnd:lf_InitWindow()
    log("the soak hall is running")
    started = now()
end

function l_GameWnd:lf_FrameUpdate()
    local t = now()
    -- The longest gap between two frames, once the hall is up.
    if lastFrame and started and t - started > 5000 then
        local gap = t - lastFrame
        if gap > longestFrame then longestFrame = gap end
        if gap > 250 then
            log(string.format("a frame of %d ms at %.1f s", gap, (t - started) / 1000))
        end
    end
    lastFrame = t
    reconnectDue()
    if t >= nextPicture then
        nextPicture = t + 100
        sendPicture()
    end
    if t >= nextSecond then
        nextSecond = t + 1000
        local ok, message = pcall(createAndRelease)
        if not ok then
            cycleErrors = cycleErrors + 1
            log("create and release: " .. tostring(message))
        end
        report()
    end
    return false
end

function l_GameWnd:lf_BeginRender()
    return false
end

function l_GameWnd:lf_EndRender()
    return false
end
