// The single-instance lock: an flock on a lock file named after the product, in $XDG_RUNTIME_DIR
// (else /tmp, the name then carrying the user id). The kernel frees the lock when its holder
// ends, so a crash never blocks the next start.
#pragma once

namespace adv::os {

enum : int { kInstanceHeldElsewhere = -2 };

// A lock descriptor (>= 0); kInstanceHeldElsewhere when another process holds the lock; -1 when
// the lock file cannot be made (the caller may go on without it). The product name is CP932.
int instance_lock_acquire(const char* product);
void instance_lock_release(int lock);

}  // namespace adv::os
