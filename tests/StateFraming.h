// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace state_framing
{
// A saved state as JUCE frames XML: its magic number ("VC2!"), the text's length in bytes, the text and
// a zero byte. The length is given apart so that a test can make it lie.
constexpr juce::uint32 xmlMagicNumber = 0x21324356;

inline juce::MemoryBlock framed (const std::string& text, juce::uint32 length)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) xmlMagicNumber);
    out.writeInt ((int) length);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock framed (const std::string& text)
{
    return framed (text, (juce::uint32) text.size());
}
} // namespace state_framing
