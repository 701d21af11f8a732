-- The drawing workload of bench/draw.sh in LÖVE: N textured, alpha-blended
-- 16 × 16 quads per frame (a 32 × 32 image drawn at half size; BENCH_QUAD sets
-- another side in pixels), at the same places as the engine's, for a number of
-- frames. Prints one line per N:
--   love N=<n> quad=<side> ms/frame=<t> drawcalls=<c>
-- N values come from BENCH_N (comma-separated), the frame count from BENCH_FRAMES.

local function texture()
    local data = love.image.newImageData(32, 32)
    data:mapPixel(function(x, y)
        local dx, dy = x - 16, y - 16
        local alpha = (dx * dx + dy * dy < 15 * 15) and 200 / 255 or 0
        return x * 8 / 255, y * 8 / 255, 0x80 / 255, alpha
    end)
    local image = love.graphics.newImage(data)
    image:setFilter("linear", "linear")
    return image
end

local function run(image, n, side, frames, warmup)
    local xs, ys = {}, {}
    for i = 0, n - 1 do
        xs[i + 1] = (i * 37) % 784
        ys[i + 1] = (i * 91) % 584
    end
    local draw = love.graphics.draw
    local scale = side / 32
    local calls = 0
    local function frame(capture)
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        for i = 1, n do
            draw(image, xs[i], ys[i], 0, scale, scale)
        end
        calls = love.graphics.getStats().drawcalls
        if capture then
            -- Read back at present: everything drawn is finished.
            love.graphics.captureScreenshot(function() end)
        end
        love.graphics.present()
    end
    for _ = 1, warmup - 1 do
        frame(false)
    end
    frame(true)
    local start = love.timer.getTime()
    for f = 1, frames do
        frame(f == frames)
    end
    local ms = (love.timer.getTime() - start) * 1000 / frames
    print(string.format("love N=%d quad=%d ms/frame=%.3f drawcalls=%d", n, side, ms, calls))
    io.stdout:flush()
end

function love.run()
    return function()
        love.graphics.setBlendMode("alpha")
        local image = texture()
        local frames = tonumber(os.getenv("BENCH_FRAMES") or "100")
        local side = tonumber(os.getenv("BENCH_QUAD") or "16")
        for value in string.gmatch(os.getenv("BENCH_N") or "1000,10000", "[^,]+") do
            run(image, tonumber(value), side, frames, 10)
        end
        return 0
    end
end
