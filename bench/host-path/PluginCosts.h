// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// ORVANE, a do-nothing VST3, the LV2 meters and a do-nothing LV2 timed per frame and per block at every
// block size, as Google Benchmark runs; the arguments are the benchmark library's.
int runPluginCosts (int argc, char** argv);
