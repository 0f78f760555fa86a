// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's hosting code loads and talks to plug-ins on the message thread, which this main thread becomes.
// The plug-in's editor opens in a real window, so the window manager's atoms must exist first.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    TestEnvironment::createWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
