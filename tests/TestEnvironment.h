// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the test programs need from the machine around them.
namespace TestEnvironment
{
// A bare virtual X display runs no window manager, so the atoms a window manager would define do
// not exist, and JUCE's windows fail on X errors when they name them. Defining them before JUCE
// opens its own connection lets real windows open there. Does nothing without a display.
void createWindowManagerAtoms();

// Maps or unmaps a native window (a ComponentPeer's handle) on a connection of the test's own, as a
// host does with the window it embeds an editor in: JUCE is not told. Does nothing without a display.
void setWindowMapped (void* nativeWindow, bool mapped);

// Runs the message loop of this (the message) thread for the given time: posted calls, timers,
// clicks triggered with triggerClick.
void pumpMessages (int milliseconds);
} // namespace TestEnvironment
