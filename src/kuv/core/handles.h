// A table of objects reached through 32-bit handles: the low 16 bits are the slot, the high 16
// bits a nonzero generation, so a stale handle never reaches a newer object in the same slot.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace kuv {

template <typename T>
class HandleTable {
 public:
  // Stores OBJECT and returns its handle (0 when the table is full).
  uint32_t add(std::unique_ptr<T> object) {
    size_t slot = 0;
    while (slot < slots_.size() && slots_[slot].object) ++slot;
    if (slot == slots_.size()) {
      if (slots_.size() >= 0xFFFF) return 0;
      slots_.push_back(Slot{});
    }
    Slot& s = slots_[slot];
    s.generation = static_cast<uint16_t>(s.generation + 1);
    if (s.generation == 0) s.generation = 1;
    s.object = std::move(object);
    return (static_cast<uint32_t>(s.generation) << 16) | static_cast<uint32_t>(slot + 1);
  }

  // The object of HANDLE, or null for 0, stale and unknown handles.
  T* get(uint32_t handle) const {
    const size_t slot = (handle & 0xFFFF);
    if (slot == 0 || slot > slots_.size()) return nullptr;
    const Slot& s = slots_[slot - 1];
    if (!s.object || s.generation != (handle >> 16)) return nullptr;
    return s.object.get();
  }

  // Takes the object of HANDLE out of the table (null when there is none).
  std::unique_ptr<T> remove(uint32_t handle) {
    if (!get(handle)) return nullptr;
    return std::move(slots_[(handle & 0xFFFF) - 1].object);
  }

  void clear() { slots_.clear(); }

  template <typename F>
  void for_each(F f) const {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].object)
        f((static_cast<uint32_t>(slots_[i].generation) << 16) | static_cast<uint32_t>(i + 1),
          *slots_[i].object);
  }

 private:
  struct Slot {
    uint16_t generation = 0;
    std::unique_ptr<T> object;
  };
  std::vector<Slot> slots_;
};

}  // namespace kuv
