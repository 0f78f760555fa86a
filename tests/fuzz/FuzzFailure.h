// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

// A broken check, or a host step that could not be taken, aborts with its reason, so that libFuzzer
// reports the input that led there.
[[noreturn]] inline void fail (const juce::String& what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what.toRawUTF8());
    std::abort();
}
