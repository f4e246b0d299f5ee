-- The interpreter benchmark's reference: the same loops as bench/interpreter.cpp runs in the
-- script machine, here in Lua 5.4. "loop" (the default): add to a register, add to a memory
-- cell, compare, branch. "call": a function of four arguments called and its result stored in a
-- memory cell each time round. Prints the seconds the loop took and the two results.
--   lua5.4 interpreter.lua [iterations] [loop|call]
local n = tonumber(arg[1]) or 10000000
local mode = arg[2] or "loop"
local memory = {}
for i = 1, 1024 do memory[i] = 0 end
local limit = n - 1
local function sum4(a, b, c, d) return a + b + c + d end
local start = os.clock()
local v0 = 0
if mode == "call" then
  repeat
    v0 = v0 + 1
    memory[1] = sum4(v0, 2, 3, 4)
    local stop = limit < v0
  until stop
else
  repeat
    v0 = v0 + 1
    memory[1] = memory[1] + v0
    local stop = limit < v0
  until stop
end
local seconds = os.clock() - start
print(string.format("%.6f %d %d", seconds, v0, memory[1] & 0xFFFFFFFF))
