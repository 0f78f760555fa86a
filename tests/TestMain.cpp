// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's message manager and desktop must exist for parameters, components and images; the window
// manager's atoms must exist before JUCE connects to the display.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    TestEnvironment::createWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
