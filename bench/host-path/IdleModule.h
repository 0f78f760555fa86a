// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the loaded module costs while nothing is asked of it, how long unloading it takes, and its editor
// driven by the module's own message thread. Needs a display.
int runIdleModule();
