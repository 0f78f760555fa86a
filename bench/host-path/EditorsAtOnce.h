// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One, two and four of ORVANE's editors open at once, each of its own instance, with a busy signal: how
// often each updates and what each update costs beside one editor open alone. Needs a display of
// 1600 x 960 at least, where the editors lie side by side.
int runEditorsAtOnce();
