-- bench/interpreter.lua for LuaJIT, which has no integer operators: the same loops, run by
-- `luajit -joff` (interpreted, not compiled) as the interpreter benchmark's second reference.
-- Prints the seconds the loop took and the two results.
--   luajit -joff interpreter_luajit.lua [iterations] [loop|call]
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
print(string.format("%.6f %d %d", seconds, v0, memory[1] % 4294967296))
