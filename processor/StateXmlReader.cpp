// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/StateXmlReader.h"

#include <expat.h>

#include <algorithm>
#include <vector>

namespace
{
// copyXmlToBinary's framing: "VC2!" as a little-endian number, the text's length in bytes, the text.
constexpr juce::uint32 magicXmlNumber = 0x21324356;
constexpr int headerBytes = 8;

// The tree is destroyed and turned into a ValueTree recursively, so a hostile nesting depth would
// overflow the stack. A saved state nests two levels deep.
constexpr size_t deepestNesting = 256;

class TreeBuilder
{
public:
    explicit TreeBuilder (XML_Parser parserToStop) : parser (parserToStop) {}

    static void XMLCALL startElement (void* builder, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<TreeBuilder*> (builder)->open (name, attributes);
    }

    // expat may still report the end of an empty element whose start stopped the parser.
    static void XMLCALL endElement (void* builder, const XML_Char*)
    {
        auto& self = *static_cast<TreeBuilder*> (builder);
        if (! self.stopped)
            self.openElements.pop_back();
    }

    std::unique_ptr<juce::XmlElement> takeRoot() { return std::move (root); }

private:
    void open (const XML_Char* name, const XML_Char** attributes)
    {
        if (openElements.size() >= deepestNesting)
        {
            stopped = true;
            XML_StopParser (parser, XML_FALSE);
            return;
        }

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
        // expat has already refused a repeated attribute, so each name is set once, in document order.
        for (auto* attribute = attributes; *attribute != nullptr; attribute += 2)
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attribute[0])),
                                   juce::String::fromUTF8 (attribute[1]));

        auto* opened = element.get();
        if (openElements.empty())
            root = std::move (element);
        else
            openElements.back()->addChildElement (element.release());
        openElements.push_back (opened);
    }

    XML_Parser parser;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<juce::XmlElement*> openElements;
    bool stopped = false;
};

struct ParserDeleter
{
    void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
};

std::unique_ptr<juce::XmlElement> parse (const char* text, int numBytes)
{
    // Naming the encoding overrides the document's declaration: the framing says the text is UTF-8.
    // No handler for external entities is set, so none is ever loaded; expat limits the growth of
    // internal ones.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser { XML_ParserCreate ("UTF-8") };
    if (parser == nullptr)
        return {};

    TreeBuilder builder (parser.get());
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), TreeBuilder::startElement, TreeBuilder::endElement);

    if (XML_Parse (parser.get(), text, numBytes, XML_TRUE) != XML_STATUS_OK)
        return {};

    return builder.takeRoot();
}
} // namespace

namespace StateXmlReader
{
std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes)
{
    // The same bounds as getXmlFromBinary: a length field read as a signed number must be positive,
    // it is cut to the bytes present, and the text ends at its first zero byte.
    if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + headerBytes;
    const auto* end = std::find (text, text + std::min (sizeInBytes - headerBytes, declaredLength), '\0');
    return parse (text, (int) (end - text));
}
} // namespace StateXmlReader
