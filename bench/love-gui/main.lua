-- The text workloads of bench/gui.sh in LÖVE, with the font file and size the
-- engine draws 宋体 14 with (BENCH_FONT, BENCH_SIZE):
--   text   the same page of 2,000 glyphs (Chinese and Latin, 50 lines of 40)
--          printed each frame with every glyph already made
--   first  a frame that prints 200 CJK glyphs for the first time (a fresh
--          font each time, the same code points as the engine's), 5 times
-- Prints the lines bench_gui prints:
--   love text glyphs=2000 ms/frame=<t> drawcalls=<c>
--   love first glyphs=200 ms/frame=<mean> worst=<t>
local utf8 = require("utf8")

local function chars(s)
    local list = {}
    for _, c in utf8.codes(s) do
        list[#list + 1] = utf8.char(c)
    end
    return list
end

local function page()
    local chinese = chars("欢迎来到游戏大厅今日推荐象棋围棋斗地主在线玩家祝您游戏愉快")
    local latin = chars("The quick brown fox jumps over the lazy dog 0123456789")
    local out, count, ci, li = {}, 0, 0, 0
    while count < 2000 do
        for i = 0, 39 do
            if count >= 2000 then break end
            if i % 2 == 0 then
                out[#out + 1] = chinese[ci % #chinese + 1]
                ci = ci + 1
            else
                out[#out + 1] = latin[li % #latin + 1]
                li = li + 1
            end
            count = count + 1
        end
        if count < 2000 then out[#out + 1] = "\n" end
    end
    return table.concat(out)
end

local function frame(draw, capture)
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    draw()
    local calls = love.graphics.getStats().drawcalls
    if capture then
        -- Read back at present: everything drawn is finished.
        love.graphics.captureScreenshot(function() end)
    end
    love.graphics.present()
    return calls
end

function love.run()
    return function()
        love.graphics.setBlendMode("alpha")
        love.graphics.setColor(1, 1, 1, 1)
        local file = os.getenv("BENCH_FONT")
        local size = tonumber(os.getenv("BENCH_SIZE") or "14")
        local frames = tonumber(os.getenv("BENCH_FRAMES") or "100")

        -- LÖVE reads only its own folders: the font comes in as file data.
        local handle = assert(io.open(file, "rb"))
        local data = love.filesystem.newFileData(handle:read("*a"), "face.ttf")
        handle:close()
        local font = love.graphics.newFont(data, size)
        -- The engine steps lines of Draw by size + 6 pixels: the same step
        -- here puts the same lines of the page on the screen.
        font:setLineHeight((size + 6) / font:getHeight())
        io.write(string.format("love font height=%d line=%d\n", font:getHeight(),
            math.floor(font:getHeight() * font:getLineHeight() + 0.5)))
        local text = page()
        local print = love.graphics.print
        local draw = function() print(text, font, 0, 0) end
        frame(draw, true) -- every glyph made once
        for _ = 1, 9 do frame(draw, false) end
        frame(draw, true)
        local calls = 0
        local start = love.timer.getTime()
        for f = 1, frames do calls = frame(draw, f == frames) end
        local ms = (love.timer.getTime() - start) * 1000 / frames
        if os.getenv("BENCH_SHOT") then
            -- The page's last frame as a PNG, to compare with bench_gui --shot.
            local shot = os.getenv("BENCH_SHOT")
            frame(function()
                draw()
                love.graphics.captureScreenshot(function(image)
                    local out = assert(io.open(shot, "wb"))
                    out:write(image:encode("png"):getString())
                    out:close()
                end)
            end, false)
        end
        io.write(string.format("love text glyphs=2000 ms/frame=%.3f drawcalls=%d\n", ms, calls))

        local total, worst = 0, 0
        for run = 0, 4 do
            local fresh = {}
            for i = 0, 199 do fresh[#fresh + 1] = utf8.char(0x4E00 + run * 400 + i * 2) end
            fresh = table.concat(fresh)
            local f = love.graphics.newFont(data, size)
            local t0 = love.timer.getTime()
            frame(function() love.graphics.print(fresh, f, 0, 0) end, true)
            local t = (love.timer.getTime() - t0) * 1000
            total = total + t
            worst = math.max(worst, t)
        end
        io.write(string.format("love first glyphs=200 ms/frame=%.3f worst=%.3f\n", total / 5, worst))
        io.stdout:flush()
        return 0
    end
end
