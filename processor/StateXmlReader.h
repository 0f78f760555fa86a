// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reads the XML a host hands back in a state blob. The blob is framed as
// juce::AudioProcessor::copyXmlToBinary writes it; the text inside comes from outside, so it is parsed
// by expat, which checks its UTF-8 and its well-formedness, rather than by JUCE's XmlDocument.
namespace StateXmlReader
{
// The most a saved state can hold. The plug-in writes a root with one child per parameter, each with
// two attributes; the rest is room for a later version's additions. A larger document is refused whole
// as it is parsed, so a damaged project costs the host's thread and memory no more than the largest
// state loaded. XmlElement::setAttribute looks for the name among those already set, a time growing
// with the square of an element's attributes that their limit keeps small; an element's children are
// built in time proportional to their number, whatever their limit.
constexpr int mostElements = 512;
constexpr int mostAttributesOnAnElement = 16;
constexpr int deepestNesting = 256;

// The document's root element, or nullptr for a blob that is not framed XML, whose text is not valid
// UTF-8 or not well-formed, that exceeds the limits above, that declares a document type, or that
// holds an attribute ValueTree would decode as binary ("base64:..."). Text content, comments and
// processing instructions are left out: a ValueTree has no place for them.
std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);
} // namespace StateXmlReader
