-- The interpreter benchmark's reference: the same loop as bench/interpreter.cpp runs in the
-- script machine (add to a register, add to a memory cell, compare, branch), here in Lua 5.4.
-- Prints the seconds the loop took and the two results.
local n = tonumber(arg[1]) or 10000000
local memory = {}
for i = 1, 1024 do memory[i] = 0 end
local limit = n - 1
local start = os.clock()
local v0 = 0
repeat
  v0 = v0 + 1
  memory[1] = memory[1] + v0
  local stop = limit < v0
until stop
local seconds = os.clock() - start
print(string.format("%.6f %d %d", seconds, v0, memory[1] & 0xFFFFFFFF))
