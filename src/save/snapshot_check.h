// The checking pass of the snapshot reader.
#pragma once
#include <cstddef>
#include <cstdint>

struct AdvContext;

struct AdvSnapshotCheckResult {
  bool ok;
  size_t windowOffset;  // where the message-window block starts (when ok)
  const char* reason;   // what failed (when not ok)
  size_t failedAt;      // the byte at which it failed
};

// Walks the header and pieces 1 to 27 of DATA.
AdvSnapshotCheckResult AdvSnapshotCheckFront(AdvContext* context, const uint8_t* data, size_t size);
