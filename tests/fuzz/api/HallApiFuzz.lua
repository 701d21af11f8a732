-- Calls every function of every Lua table of the hall's state with hostile
-- argument lists, spread over the hall's frames so that drawing runs too.
--
-- The host program sets, before this chunk runs:
--   FUZZ_SEED             the seed of the run (the same seed calls the same functions
--                         with the same arguments, as far as the functions' results agree)
--   FUZZ_CALLS            how many calls in all (the host may raise it and clear
--                         fuzz_done to go on)
--   FUZZ_CALLS_PER_FRAME  how many calls each frame makes (half in lf_FrameUpdate,
--                         half in lf_BeginRender, inside the frame's drawing)
--   FUZZ_ONLY             (optional) only functions whose "Table.Name" begins with it
--                         (or with one of its comma-separated prefixes)
-- sets fuzz_paused while it measures, and reads back fuzz_done, fuzz_calls, fuzz_error, fuzz_functions, fuzz_tables and
-- fuzz_denied; fuzz_release_all() releases what the run created.
--
-- The tables are found at run time: every global table (other than Lua's own
-- libraries) and the tables inside them, so tables that are registered later need
-- no code here. Only functions on the deny list below are left out.

local deny = {
    OpenURL = "opens a web page in the user's browser",
    RegisterHomeEvent = "opens the installation's home page in the user's browser",
    OpenEXE = "starts a program",
    WaitEXE = "starts a program and blocks until it ends",
    Sleep = "blocks the main thread for as long as it is asked",
    MainMessage = "code 1 ends the game phase and code 3 restarts the client",
    AppMessage = "the same as MainMessage",
    ConnectServer = "connects to whatever address the arguments name; tests stay on loopback",
    OpenFileDialog = "waits for a user in a modal dialog",
    SaveFileDialog = "waits for a user in a modal dialog",
    Wnd_Close = "closes the main window, which ends the game phase",
}
local libraries = {
    string = true, table = true, math = true, io = true, os = true, debug = true,
    package = true, coroutine = true, _G = true, l_GameWnd = true,
}

-- ---- the functions ----------------------------------------------------------------

local functions = {}
fuzz_denied = {}
local function chosen(name)
    if not FUZZ_ONLY then return true end
    for prefix in FUZZ_ONLY:gmatch("[^,]+") do
        if name:find(prefix, 1, true) == 1 then return true end
    end
    return false
end
do
    local seen = {}
    local function collect(prefix, t, depth)
        if seen[t] then return end
        seen[t] = true
        local names = {}
        for k in pairs(t) do
            if type(k) == "string" then names[#names + 1] = k end
        end
        table.sort(names)
        for _, k in ipairs(names) do
            local v = rawget(t, k)
            if type(v) == "function" then
                if not chosen(prefix .. k) then
                    -- a run narrowed to some functions by hand
                elseif deny[k] then
                    fuzz_denied[#fuzz_denied + 1] = prefix .. k .. ": " .. deny[k]
                else
                    functions[#functions + 1] = {name = prefix .. k, f = v}
                end
            elseif type(v) == "table" and depth < 2 then
                collect(prefix .. k .. ".", v, depth + 1)
            end
        end
    end
    local globals = {}
    for k, v in pairs(_G) do
        if type(k) == "string" and type(v) == "table" and not libraries[k] and not k:match("^fuzz") then
            globals[#globals + 1] = k
        end
    end
    table.sort(globals)
    fuzz_tables = table.concat(globals, " ")
    for _, k in ipairs(globals) do collect(k .. ".", _G[k], 1) end
end
fuzz_functions = #functions

-- ---- the arguments -----------------------------------------------------------------

math.randomseed(FUZZ_SEED or 1)
local random = math.random

local function rep(s, n) return string.rep(s, n) end

local numbers = {
    0, 1, -1, 2, 7, 16, 255, 256, 65535, 65536,
    2^31 - 1, 2^31, -2^31, -2^31 - 1, 2^32 - 1, 2^32, 2^32 + 1, 2^32 - 2,
    2^53, 2^53 + 1, -2^53, 2^63, 2^64, 1e308, -1e308, 1e-308,
    0 / 0, 1 / 0, -1 / 0, 0.5, -0.5, 1073741822,
}
-- No absolute names, drive letters or climbs of more than two folders that the
-- system could act on: the installation lies three folders deep in its temporary
-- folder, and names longer than the system's path limit are refused whole.
local strings = {
    "", "x", "0", "123", "-5", "0x10", "1e400", "nan",
    rep("a", 300), rep("b", 1100), rep("c", 4097), rep("d", 70000),
    "a\0b", "\0", rep("\0", 64), "\0\0abc",
    "\180\243\204\252", "\255\254\253", "%s%s%n%d", "\27[2J",
    "Texture", "Sprite", "Animation", "GUIElement", "SceneNode", "Textures",
    "UINT8", "UINT16", "UINT32", "INT8", "INT16", "INT32", "NUMBER", "ACHAR", "WCHAR",
    "GAMECODE", "DOUBLE", "TIME",
    "pic.bmp", "PIC.BMP", "Pic\\pic.bmp", "anim.gif", "fuzz.tqp", "FUZZ.TQP", "list.ll",
    "hall\\Script\\script.tqp", "Hall\\Script\\GameWnd.ll", "Hall\\Script\\main.luac",
    "missing.png", "a\\b\\c.gif", "Fuzz\\new.bin", "..\\x.bin", "..\\..\\y.bin",
    rep("..\\", 1400) .. "x.cur", rep("..\\", 33000) .. "x.cur", rep("a\\", 3000),
    "0,0,10,10", "255,255,0,0", "1,2", "10,20,30,40", "<a><b>1</b></a>", "<a>",
    "l_GameWnd", "return 1", "error('x')",
}
local forged = {}
for i = 1, 64 do forged[i] = random(1, 2^30) * 16 end

local raising = {
    __index = function() error("fuzz: __index") end,
    __newindex = function() error("fuzz: __newindex") end,
    __len = function() error("fuzz: __len") end,
    __tostring = function() error("fuzz: __tostring") end,
    __call = function() error("fuzz: __call") end,
    __eq = function() error("fuzz: __eq") end,
    __lt = function() error("fuzz: __lt") end,
    __concat = function() error("fuzz: __concat") end,
}
local proxy = newproxy(true)
for k, v in pairs(raising) do getmetatable(proxy)[k] = v end
local cyclic = {}
cyclic.self = cyclic
cyclic[1] = cyclic

-- Values that functions gave back: live handles, which turn stale once released.
local pool, poolSize, poolNext = {}, 512, 1
local function remember(v)
    pool[poolNext] = v
    poolNext = poolNext % poolSize + 1
end

local function raisingTable(fields)
    return setmetatable(fields or {}, raising)
end

local function handleFrom(v)
    if type(v) == "table" then return rawget(v, "Pointer") end
    return v
end

local makers = {}
makers[#makers + 1] = function() return numbers[random(#numbers)] end
makers[#makers + 1] = function() return random(0, 1000) end
makers[#makers + 1] = function() return (random() - 0.5) * 2 ^ random(0, 70) end
makers[#makers + 1] = function() return strings[random(#strings)] end
makers[#makers + 1] = function() return strings[random(#strings)] end
makers[#makers + 1] = function() return random(2) == 1 end
makers[#makers + 1] = function() return nil end
makers[#makers + 1] = function()
    local r = random(12)
    if r == 1 then return {} end
    if r == 2 then return {1, 2, 3, 4} end
    if r == 3 then return {2008, 5, 1, 20, 13, 45, 30, 0} end
    if r == 4 then return {{T = "UINT8", V = 1}, 5, {T = "ACHAR", L = 5, V = "abc"}, {T = "GAMECODE", V = {1, 2}}} end
    if r == 5 then return raisingTable() end
    if r == 6 then return {raisingTable(), {T = "UINT8", V = raisingTable()}, raisingTable({T = "ACHAR"})} end
    if r == 7 then return cyclic end
    if r == 8 then return proxy end
    if r == 9 then return function() error("fuzz: called") end end
    if r == 10 then return {"a", "b", "c", Pointer = forged[random(#forged)]} end
    if r == 11 then return {T = "TIME", L = 2^31, V = rep("e", 5000)} end
    return coroutine.create(function() end)
end
-- Handles: live and stale ones from the pool, forged numbers and tables, handles
-- of the engine and the game object, and live handles a little off.
makers[#makers + 1] = function()
    local r = random(8)
    local v = pool[random(poolSize)]
    if r <= 3 and v ~= nil then return v end
    if r == 4 and v ~= nil then
        local h = handleFrom(v)
        if type(h) == "number" then return h + random(1, 64) end
    end
    if r == 5 then return forged[random(#forged)] end
    if r == 6 then return {Pointer = forged[random(#forged)]} end
    if r == 7 then return type(TQEngine) == "table" and rawget(TQEngine, "Pointer") or TQEngine end
    if r == 8 then return v ~= nil and handleFrom(v) or 0 end
    return forged[1]
end
makers[#makers + 1] = makers[#makers]
makers[#makers + 1] = makers[#makers]

local function argument() return makers[random(#makers)]() end

-- ---- what the run created ----------------------------------------------------------

local createdTables, createdNumbers = {}, {}
local cleanupByName = {
    ["TQPacket.New"] = true, ["TQGame.AllocBuffer"] = true, ["TQGUI.ENV.CreateSkinScript"] = true,
    ["TQGame.CreateFile"] = true,
}
local openedPackages = {}
-- Handles by the type name a script releases them under, from the names of the
-- functions that gave them (live or stale).
local typedPools = {Texture = {}, Sprite = {}, Animation = {}, GUIElement = {}, SceneNode = {}}
local function typeOfResult(name)
    if name:find("^TQEngine%.Texture") then return "Texture" end
    if name:find("^TQEngine%.Sprite") or name == "TQAnim.GetSprite" then return "Sprite" end
    if name:find("^TQEngine%.Animation") then return "Animation" end
    if name:find("^TQGUI%.") then return "GUIElement" end
    if name:find("^TQScene%.") then return "SceneNode" end
    return nil
end
local function rememberTyped(name, v)
    local kind = typeOfResult(name)
    if kind then
        local typed = typedPools[kind]
        typed[random(64)] = v
    end
end

local function record(name, lastArgument, n, ...)
    if name == "TQEngine.PacketOpen" and (...) == true then
        openedPackages[#openedPackages + 1] = lastArgument
    end
    for i = 1, n do
        local v = select(i, ...)
        if type(v) == "table" and type(rawget(v, "Pointer")) == "number" then
            createdTables[rawget(v, "Pointer")] = v
            remember(v)
            rememberTyped(name, v)
        elseif type(v) == "number" then
            if cleanupByName[name] and v ~= 0 then
                createdNumbers[#createdNumbers + 1] = {v = v, name = name, size = lastArgument}
            end
            remember(v)
        end
    end
end

local typeNames = {"Texture", "Sprite", "Animation", "GUIElement", "SceneNode"}
function fuzz_release_all(keepPool)
    -- GUI elements belong to their parents: the ones the calls made leave the
    -- tree first (a handle of anything else reads as no element and does nothing).
    local gui = rawget(_G, "TQGUI")
    local remove = type(gui) == "table" and type(rawget(gui, "ELEM")) == "table" and rawget(gui.ELEM, "Remove")
    if type(remove) == "function" then
        for _, v in pairs(createdTables) do pcall(remove, v) end
    end
    if TQEngine and TQEngine.ObjRelease then
        for _, v in pairs(createdTables) do
            for _, t in ipairs(typeNames) do
                -- Each release takes one of the script's references; once none is
                -- left the count comes back unchanged.
                local last = nil
                for _ = 1, 10000 do
                    local r = TQEngine.ObjRelease(t, v)
                    if r == 0 or r == last then break end
                    last = r
                end
            end
        end
    end
    createdTables = {}
    for _, c in ipairs(createdNumbers) do
        if c.name == "TQPacket.New" then
            TQPacket.Delete(c.v)
        elseif c.name == "TQGame.AllocBuffer" and TQGame.FreeBuffer then
            pcall(TQGame.FreeBuffer, c.v, c.size)
        elseif c.name == "TQGame.CreateFile" and TQGame.CloseFile then
            pcall(TQGame.CloseFile, c.v)
        elseif c.name == "TQGUI.ENV.CreateSkinScript" then
            -- The environment keeps skin scripts by name until they are removed.
            pcall(TQGUI.ENV.RemoveSkinScript, c.v)
        end
    end
    createdNumbers = {}
    if not keepPool then
        for i = 1, poolSize do pool[i] = nil end
        for _, typed in pairs(typedPools) do
            for i = 1, 64 do typed[i] = nil end
        end
    end
    if TQEngine then
        -- The packages the run opened (each open adds one, by the name given).
        if TQEngine.PacketRemove then
            for _, path in ipairs(openedPackages) do TQEngine.PacketRemove(path) end
        end
        openedPackages = {}
        if TQEngine.TextureAllFree then TQEngine.TextureAllFree() end
        if TQEngine.GfxSetClipping then TQEngine.GfxSetClipping(0, 0, 0, 0) end
        if TQEngine.GfxSetTransform then TQEngine.GfxSetTransform(0, 0, 0, 0, 0, 0, 0) end
    end
    collectgarbage("collect")
    collectgarbage("collect")
end

-- ---- the calls ---------------------------------------------------------------------

-- Calls of the right shape that a script makes on what it was handed: objects
-- made from pictures that load, owners that hold them (sprites, animation
-- frames, GUI images, scene nodes), references added and dropped under the
-- right type name (on live and stale handles), and textures freed by their
-- name or all at once, so that what scripts may release is released in every
-- order against the engine's own owners.
local referenceCalls = {}
local function typed(kind)
    local v = typedPools[kind][random(64)]
    if v == nil then v = pool[random(poolSize)] end
    return v
end
local function textureName()
    local t = typed("Texture")
    return type(t) == "table" and rawget(t, "Name") or "pic.bmp"
end
local shapes = {
    {"TQEngine.TextureLoad", 1, function() return {random(2) == 1 and "pic.bmp" or "Pic.bmp"} end},
    {"TQEngine.TextureCreate", 2, function() return {random(1, 16), random(1, 16)} end},
    {"TQEngine.SpriteCreate", 5, function() return {typed("Texture"), 0, 0, 4, 4} end},
    {"TQEngine.SpriteLoad", 5, function() return {textureName(), 0, 0, 4, 4} end},
    {"TQEngine.AnimationCreate", 7, function()
        return {"fz" .. random(4), random(1, 3), {textureName(), textureName(), textureName()}, 1, 1, 50, random(2) == 1}
    end},
    {"TQGUI.IMG.DYTAddImage", 5, function() return {nil, random(100), "0,0,4,4", typed("Texture"), nil} end},
    {"TQGUI.IMG.SetImage", 3, function() return {typed("GUIElement"), typed("Texture"), nil} end},
    {"TQScene.AddTextureSceneNode", 5, function() return {typed("Texture"), "0,0,4,4", nil, nil, random(100)} end},
    {"TQScene.AddSpriteNode", 4, function() return {typed("Sprite"), "0,0,4,4", nil, random(100)} end},
    {"TQScene.AddAnimSceneNode", 4, function() return {typed("Animation"), "0,0,4,4", nil, random(100)} end},
    {"TQEngine.ObjAddRef", 2, function() local k = typeNames[random(#typeNames)] return {k, typed(k)} end},
    {"TQEngine.ObjRelease", 2, function() local k = typeNames[random(#typeNames)] return {k, typed(k)} end},
    {"TQEngine.ObjRelease", 2, function() local k = typeNames[random(#typeNames)] return {k, typed(k)} end},
    {"TQEngine.TextureFree", 1, function() return {textureName()} end},
    {"TQEngine.TextureAllFree", 0, function() return {} end, 8},
}
for _, shape in ipairs(shapes) do
    local tableName, functionName = shape[1]:match("^(.*)%.([^.]+)$")
    local t = _G
    for part in tableName:gmatch("[^.]+") do t = type(t) == "table" and rawget(t, part) or nil end
    local f = type(t) == "table" and rawget(t, functionName) or nil
    if type(f) == "function" and chosen(shape[1]) and not deny[functionName] then
        referenceCalls[#referenceCalls + 1] = {name = shape[1], f = f, arity = shape[2], args = shape[3],
                                               rarity = shape[4]}
    end
end
local function referenceCall()
    local entry = referenceCalls[random(#referenceCalls)]
    if entry.rarity and random(entry.rarity) ~= 1 then
        entry = referenceCalls[1]
    end
    return entry, entry.arity, entry.args()
end

fuzz_calls = 0
fuzz_done = false
fuzz_error = nil
local perFrame = FUZZ_CALLS_PER_FRAME or 200
local releaseEvery = 20000

local function callSome(count)
    if #functions == 0 then
        fuzz_error = "no functions found"
        fuzz_done = true
        return
    end
    if fuzz_paused then return end
    for _ = 1, count do
        if fuzz_calls >= (FUZZ_CALLS or 1000) then
            fuzz_done = true
            return
        end
        fuzz_calls = fuzz_calls + 1
        -- Now and then what the calls made is released (its handles stay in the
        -- pool, stale), so that live objects do not pile up over a long run.
        if fuzz_calls % releaseEvery == 0 then
            local ok, message = pcall(fuzz_release_all, true)
            if not ok then fuzz_error = "release: " .. tostring(message) end
        end
        local entry = functions[random(#functions)]
        local n = random(0, 13)
        local args = {}
        for i = 1, n do args[i] = argument() end
        if random(4) == 1 and #referenceCalls > 0 then
            entry, n, args = referenceCall()
        end
        local function finish(ok, ...)
            if ok then record(entry.name, args[n], select("#", ...), ...) end
        end
        finish(pcall(entry.f, unpack(args, 1, n)))
        -- A call may run the hall's own scripts again (TQGame.DoPacketScript of
        -- its list), which makes l_GameWnd anew: the harness hooks in again.
        fuzz_hook()
    end
end

local function frameUpdate()
    callSome(math.floor(perFrame / 2))
    return false
end
local function beginRender()
    callSome(perFrame - math.floor(perFrame / 2))
    return false
end
local function endRender() return false end
function fuzz_hook()
    if type(l_GameWnd) ~= "table" then l_GameWnd = {} end
    if rawget(l_GameWnd, "lf_FrameUpdate") ~= frameUpdate then
        rawset(l_GameWnd, "lf_FrameUpdate", frameUpdate)
        rawset(l_GameWnd, "lf_BeginRender", beginRender)
        rawset(l_GameWnd, "lf_EndRender", endRender)
    end
end
fuzz_hook()
