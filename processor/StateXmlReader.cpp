// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/StateXmlReader.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// copyXmlToBinary's framing: "VC2!" as a little-endian number, the text's length in bytes, the text.
constexpr juce::uint32 magicXmlNumber = 0x21324356;
constexpr int headerBytes = 8;

// ValueTree::fromXml decodes an attribute with this prefix as binary data sized by a number in the
// text itself, so one short attribute could ask for any amount of memory. The plug-in never writes it.
constexpr const char* binaryAttributePrefix = "base64:";

bool isBinaryAttribute (const XML_Char* name)
{
    return std::strncmp (name, binaryAttributePrefix, std::strlen (binaryAttributePrefix)) == 0;
}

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
            self.close();
    }

    // A document type declaration can give attributes default values that the text does not hold, and
    // declare entities. The plug-in never writes one, so a document that has one is refused whole.
    static void XMLCALL startDoctype (void* builder, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (builder)->stop();
    }

    std::unique_ptr<juce::XmlElement> takeRoot() { return std::move (root); }

private:
    void stop()
    {
        stopped = true;
        XML_StopParser (parser, XML_FALSE);
    }

    // Counts the attributes as far as one past the limit, so that a hostile count costs no more.
    static bool hasTooManyOrBinaryAttributes (const XML_Char** attributes)
    {
        int count = 0;
        for (auto* attribute = attributes; *attribute != nullptr; attribute += 2)
            if (++count > StateXmlReader::mostAttributesOnAnElement || isBinaryAttribute (attribute[0]))
                return true;
        return false;
    }

    // The tree is destroyed and turned into a ValueTree recursively, so a hostile nesting depth would
    // overflow the stack.
    bool isBeyondLimits (const XML_Char** attributes) const
    {
        return elementCount >= StateXmlReader::mostElements
            || openElements.size() >= (size_t) StateXmlReader::deepestNesting
            || hasTooManyOrBinaryAttributes (attributes);
    }

    void open (const XML_Char* name, const XML_Char** attributes)
    {
        if (isBeyondLimits (attributes))
        {
            stop();
            return;
        }
        ++elementCount;

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
        // expat has already refused a repeated attribute, so each name is set once, in document order.
        for (auto* attribute = attributes; *attribute != nullptr; attribute += 2)
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attribute[0])),
                                   juce::String::fromUTF8 (attribute[1]));

        auto* opened = element.get();
        if (openElements.empty())
            root = std::move (element);
        else
            openElements.back().children.push_back (std::move (element));
        openElements.push_back ({ opened, {} });
    }

    // XmlElement::addChildElement walks the list of children to its end, which would make building an
    // element's children take time growing with the square of their number; prepending takes none, so
    // the children are kept until their parent closes and then prepended, the last first. The limit
    // on elements does not make that walk negligible: with it alone, a state at the limit loads a fifth
    // slower per byte than one of ten kilobytes.
    void close()
    {
        auto& closed = openElements.back();
        for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
            closed.element->prependChildElement (child->release());
        openElements.pop_back();
    }

    struct OpenElement
    {
        juce::XmlElement* element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    XML_Parser parser;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<OpenElement> openElements;
    int elementCount = 0;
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
    XML_SetStartDoctypeDeclHandler (parser.get(), TreeBuilder::startDoctype);

    if (XML_Parse (parser.get(), text, numBytes, XML_TRUE) != XML_STATUS_OK)
        return {};

    return builder.takeRoot();
}
} // namespace

namespace StateXmlReader
{
std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes)
{
    // The same bounds as getXmlFromBinary: the length field is a signed number, and a negative one
    // refuses the blob; it is cut to the bytes present, and the text ends at its first zero byte. A
    // length of zero leaves no text, which is no document.
    if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto declaredLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength > (juce::uint32) std::numeric_limits<int>::max())
        return {};

    const auto* text = static_cast<const char*> (data) + headerBytes;
    const auto* end = std::find (text, text + std::min ((juce::uint32) (sizeInBytes - headerBytes), declaredLength), '\0');
    return parse (text, (int) (end - text));
}
} // namespace StateXmlReader
