// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace wrapper_private_section
{
// A state blob as JUCE's wrapper frames it: the plug-in's own bytes, a zero marker, the wrapper's private
// section, that section's size and the text "JUCEPrivateData".
inline juce::MemoryBlock withPrivateSection (const juce::MemoryBlock& pluginState, const juce::MemoryBlock& section)
{
    juce::MemoryOutputStream out;
    out << pluginState;
    out.writeInt64 (0);
    out << section;
    out.writeInt64 (static_cast<juce::int64> (section.getSize()));
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

// The private section JUCE's wrapper writes, as ValueTree::writeToStream wrote it when projects were
// saved: the tree's type, one property "Bypass" holding a bool (one byte: 2 for true, 3 for false) and
// no children, each count written as its number of bytes, then the bytes. Written out, so that a change
// of JUCE's format fails here instead of being compared with itself.
inline juce::MemoryBlock privateSectionWithBypass (bool bypassed)
{
    const char bypassedSection[] = "JUCEPrivateData\0" "\x01\x01" "Bypass\0" "\x01\x01" "\x02" "\x00";
    const char activeSection[] = "JUCEPrivateData\0" "\x01\x01" "Bypass\0" "\x01\x01" "\x03" "\x00";
    return bypassed ? juce::MemoryBlock (bypassedSection, sizeof (bypassedSection) - 1)
                    : juce::MemoryBlock (activeSection, sizeof (activeSection) - 1);
}
} // namespace wrapper_private_section
