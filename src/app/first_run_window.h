// The first-start window: windowed or full screen for the first run.
#pragma once

namespace adv {

// Shows the choice in a window (headless: --answer "full" chooses full screen); 1 full screen,
// 0 a window. The choice is written to the log as one line.
int first_run_choice(const char* product_name);

}  // namespace adv
