// SPDX-License-Identifier: GPL-3.0-or-later
// States from outside as the processor loads them: every input is either ignored whole, or loads, and
// then what is saved restores exactly the values that were applied.
#include "processor/OrvaneAudioProcessor.h"
#include "processor/StateXmlReader.h"
#include "LargeStates.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace state_test;

void load (OrvaneAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// The values in the order of getParameters(), so two processors of the same layout compare index
// by index, and exactly, without a conversion to parameter units in between.
std::vector<float> normalisedValues (OrvaneAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// The text of a state holding savedValues, as the plug-in writes it.
std::string savedText()
{
    OrvaneAudioProcessor donor;
    setAll (donor, savedValues);
    const auto blob = stateOf (donor);
    // The frame is four bytes of magic number, four of little-endian length, then the text from
    // byte 8. The length leaves out the closing zero byte, so the string returned has none either
    // and can be framed again.
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
    return { static_cast<const char*> (blob.getData()) + 8, length };
}

// Changes the first occurrence alone. Text that is not found fails the test but comes back
// unchanged, so a case cannot pass unnoticed because its fault was never put in.
std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace (at, from.size(), to);
}

// The saved text with the element of one parameter, whatever digits its value was written with,
// replaced by other text.
std::string withParameterElement (std::string text, const std::string& id, const std::string& replacement)
{
    // Relies on id being the first attribute, as the plug-in writes it. The closing quote in the
    // search keeps one id from matching a longer one that starts the same way; end + 2 takes in
    // the "/>" itself.
    const auto start = text.find ("<PARAM id=\"" + id + "\"");
    const auto end = text.find ("/>", start);
    EXPECT_NE (start, std::string::npos) << id;
    return start == std::string::npos ? text : text.replace (start, end + 2 - start, replacement);
}

// The saved text with extra text just before the root's end tag, after every parameter, so that a
// loader that applied what came before a fault would show it.
std::string savedTextEndingWith (const std::string& extra)
{
    return replaced (savedText(), "</PARAMETERS>", extra + "</PARAMETERS>");
}

// Elements X, the outermost with the note "deep", each inside the one before, around the innermost.
std::string nested (int levels, const std::string& innermost)
{
    // For example, nested (2, "<Y/>") gives <X note="deep"><X><Y/></X></X>, so the innermost
    // element lies levels + 1 below the root's own level once it is put into a saved text.
    std::string text;
    for (int level = 0; level < levels; ++level)
        text += level == 0 ? "<X note=\"deep\">" : "<X>";
    text += innermost;
    for (int level = 0; level < levels; ++level)
        text += "</X>";
    return text;
}

// Starts from currentValues rather than the defaults, so that a blob that reset the parameters
// would show as well as one that applied its own values.
void expectIgnored (const juce::MemoryBlock& blob)
{
    OrvaneAudioProcessor processor;
    setAll (processor, currentValues);
    const auto before = stateOf (processor);

    load (processor, blob);

    // Comparing the whole saved block also catches an extra element or attribute that was taken
    // into the state without changing a parameter; the loop below then names the parameter that
    // moved.
    EXPECT_EQ (stateOf (processor), before);
    for (const auto& [id, value] : currentValues)
        EXPECT_FLOAT_EQ (valueOf (processor, id), value) << id;
}

// Loads the blob and returns the processor's state; the values in effect must survive saving it.
juce::MemoryBlock expectLoadedAndSavedAsApplied (OrvaneAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    // Passing this does not show that the blob was loaded: an ignored one would leave
    // currentValues, which survive the round trip too. Callers therefore check the values
    // afterwards, mostly with expectSavedValues().
    setAll (processor, currentValues);
    load (processor, blob);

    const auto saved = stateOf (processor);
    OrvaneAudioProcessor restored;
    load (restored, saved);
    // The second processor starts from the defaults and sees nothing but the saved bytes, so any
    // difference between the values in effect and the values written appears here.
    EXPECT_EQ (normalisedValues (restored), normalisedValues (processor));
    return saved;
}

void expectSavedValues (OrvaneAudioProcessor& processor)
{
    for (const auto& [id, value] : savedValues)
        EXPECT_FLOAT_EQ (valueOf (processor, id), value) << id;
}

juce::MemoryBlock fromBase64 (const char* text)
{
    juce::MemoryOutputStream blob;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (blob, text));
    return blob.getMemoryBlock();
}
} // namespace

TEST (StateXmlReader, FaultyStatesFoundByFuzzingAreIgnored)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    // The first two blobs go in as decoded, without framed(). The third is the saved text with a
    // correct length, so the two values for show_grid, 300.0 and 0.1, are its one fault.
    const Case cases[] = {
        { "a processing instruction and text in a stray element (endless loop)", fromBase64 ("VkMyIRkCACA8LT48Pz8+LQ==") },
        { "a run of 0xff bytes (read past the buffer)",
          fromBase64 ("VkMyIRkCAAA8P3htbCB2ZXJzaW9uPSIxLjAi//////////////////////////////////////////////////////////////"
                      "//////////////////////////////////////////////////////////////////////////////////////////////////"
                      "////////////////////////////////////IGVuY29kaW5nPSJVVEYtOCI/PiA8UEFSQU1FVEVSUz48UEFSQU0gaWQ9c2lv"
                      "fj0iMS4wIiBlbmNvZGU9IjNpbmc9IlVURjAwLjAi") },
        { "a repeated attribute (applied one copy, saved the other)",
          framed (withParameterElement (savedText(), "show_grid", "<PARAM id=\"show_grid\" value=\"300.0\" value=\"0.1\"/>")) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectIgnored (c.blob);
    }
}

TEST (StateXmlReader, IllFormedTextOrInvalidUtf8IsIgnoredWhole)
{
    struct Case
    {
        const char* what;
        std::string text;
    };
    // Each text is framed with its true length, so a refusal comes from the text and not from the
    // header. Most faults follow a full set of valid parameters, which a loader working piece by
    // piece would already have applied. In the entity case l1 to l9 each repeat the one before ten
    // times, so l9 stands for 10^9 copies of the 12 letters in l0. In the last case the root is
    // level 1, the 255 X elements are levels 2 to 256, and Y is at 257.
    const Case cases[] = {
        { "a lone 0xff in a value", withParameterElement (savedText(), "zoom", "<PARAM id=\"zoom\" value=\"2.5\xff\"/>") },
        { "a lead byte as the last byte", savedText() + "\xc3" },
        { "an overlong form of '/'", savedTextEndingWith ("<X note=\"\xc0\xaf\"/>") },
        { "a surrogate", savedTextEndingWith ("<X note=\"\xed\xa0\x80\"/>") },
        { "an unterminated comment", savedTextEndingWith ("<!-- <PARAM id=\"zoom\" value=\"3.0\"/>") },
        { "a stray element with a processing instruction and text", "<a><?p?>x</a>" },
        { "an unclosed element", savedTextEndingWith ("<X>") },
        { "junk after the root", savedText() + "<PARAMETERS/>" },
        { "a character no XML may hold", savedTextEndingWith ("<X note=\"&#1;\"/>") },
        { "an undeclared entity", savedTextEndingWith ("<X note=\"&zoom;\"/>") },
        { "an external entity in a value",
          replaced (savedTextEndingWith ("<X note=\"&outside;\"/>"), "<PARAMETERS>",
                    "<!DOCTYPE PARAMETERS [<!ENTITY outside SYSTEM \"/etc/hostname\">]><PARAMETERS>") },
        { "entities that grow a billionfold",
          replaced (savedTextEndingWith ("<X note=\"&l9;\"/>"), "<PARAMETERS>",
                    "<!DOCTYPE PARAMETERS [<!ENTITY l0 \"lollollollol\">"
                    "<!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\"><!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">"
                    "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\"><!ENTITY l4 \"&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;\">"
                    "<!ENTITY l5 \"&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;\"><!ENTITY l6 \"&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;\">"
                    "<!ENTITY l7 \"&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;\"><!ENTITY l8 \"&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;\">"
                    "<!ENTITY l9 \"&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;\">]><PARAMETERS>") },
        { "elements nested deeper than the loader follows", savedTextEndingWith (nested (300, "<Y>x</Y>")) },
        { "an empty element one level too deep", savedTextEndingWith (nested (255, "<Y/>")) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectIgnored (framed (c.text));
    }
}

// Well-formed, but never written by the plug-in, and each a way to make JUCE's ValueTree take what the
// text does not say: binary attributes that size their own memory, values a DTD supplies by default.
TEST (StateXmlReader, WhatThePlugInNeverWritesIsRefusedWhole)
{
    struct Case
    {
        const char* what;
        std::string text;
    };
    // The DTD default case leaves the value off the zoom element and lets the ATTLIST supply 2.5;
    // since savedValues has 0.257 and currentValues 2.0, applying the default would show. The last
    // two cases declare nothing harmful, so they pin down that a DOCTYPE is refused for being
    // there, whatever it holds.
    const Case cases[] = {
        { "a binary attribute asking for SIZE_MAX bytes",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS base64:a=\"-1.\"/>" },
        { "a binary attribute asking for 2 GB", savedTextEndingWith ("<X base64:a=\"2000000000.\"/>") },
        { "a binary value beside a plain one",
          withParameterElement (savedText(), "zoom", "<PARAM id=\"zoom\" base64:value=\"0.\" value=\"2.5\"/>") },
        { "a binary attribute on the root", replaced (savedText(), "<PARAMETERS>", "<PARAMETERS base64:x=\"1.AA\">") },
        { "a value supplied by a DTD's default",
          replaced (withParameterElement (savedText(), "zoom", "<PARAM id=\"zoom\"/>"), "<PARAMETERS>",
                    "<!DOCTYPE PARAMETERS [<!ATTLIST PARAM value CDATA \"2.5\">]><PARAMETERS>") },
        { "an internal entity declared in a DOCTYPE",
          replaced (savedTextEndingWith ("<X note=\"&who;\"/>"), "<PARAMETERS>",
                    "<!DOCTYPE PARAMETERS [<!ENTITY who \"me\">]><PARAMETERS>") },
        { "an empty DOCTYPE", replaced (savedText(), "<PARAMETERS>", "<!DOCTYPE PARAMETERS><PARAMETERS>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto blob = framed (c.text);
        // Asks the reader directly as well, so that the refusal is known to happen there, before a
        // ValueTree is made from the XML, and not in a later step of the processor.
        EXPECT_EQ (StateXmlReader::read (blob.getData(), (int) blob.getSize()), nullptr);
        expectIgnored (blob);
    }

    // Only the prefix is refused: a name that merely contains it is an ordinary attribute.
    OrvaneAudioProcessor processor;
    expectLoadedAndSavedAsApplied (processor, framed (savedTextEndingWith ("<X note.base64:=\"n\"/>")));
    expectSavedValues (processor);
}

TEST (StateXmlReader, WellFormedVariantsLoadAndSaveWhatTheyApplied)
{
    // The literal is split before the "e" because a hex escape takes in as many hex digits as
    // follow it: "\x9fe" would be read as one escape.
    const std::string multiByte = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x98\x83 \xf0\x9f\x8e\x9a";
    struct Case
    {
        const char* what;
        std::string text;
        // Points into a literal or into multiByte, which is declared first and so outlives the
        // cases. Null means that no X element is expected at all.
        const char* note; // the note attribute on the extra element, as the processor must keep it
    };
    // The bytes c3 a9 are one character in UTF-8 but would be two in ISO-8859-1, so the note tells
    // which encoding was used whatever the declaration says. The deepest case has the root at
    // level 1, 254 X elements at 2 to 255 and Y at 256, one level less than the text refused
    // above.
    const Case cases[] = {
        { "as written", savedText(), nullptr },
        { "multi-byte characters of two, three and four bytes", savedTextEndingWith ("<X note=\"" + multiByte + "\"/>"),
          multiByte.c_str() },
        { "another encoding declared, the text still read as UTF-8",
          replaced (savedTextEndingWith ("<X note=\"\xc3\xa9\"/>"), "encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\""), "\xc3\xa9" },
        { "character and entity references", savedTextEndingWith ("<X note=\"&#x41;&#66;&amp;&lt;&gt;&quot;&apos;&#x2603;\"/>"),
          "AB&<>\"'\xe2\x98\x83" },
        { "white space in a value becomes spaces, a reference to it stays",
          savedTextEndingWith ("<X note=\"a\tb\nc&#10;d\"/>"), "a b c\nd" },
        { "an element with a processing instruction, text, CDATA and a comment",
          savedTextEndingWith ("<X note=\"n\"><?p?>x<![CDATA[<y>]]><!-- c --></X>"), "n" },
        { "elements nested as deep as the loader follows", savedTextEndingWith (nested (254, "<Y/>")), "deep" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OrvaneAudioProcessor processor;
        const auto saved = expectLoadedAndSavedAsApplied (processor, framed (c.text));
        expectSavedValues (processor);

        // Looks at what was saved after loading, not at the input, so it shows that the processor
        // carried the extra element through its state and wrote it out again.
        const auto xml = StateXmlReader::read (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        const auto* extra = xml->getChildByName ("X");
        if (c.note == nullptr)
            EXPECT_EQ (extra, nullptr);
        else if (extra == nullptr)
            ADD_FAILURE() << "the extra element was not kept";
        else
            EXPECT_EQ (extra->getStringAttribute ("note"), juce::String::fromUTF8 (c.note));
    }
}

TEST (StateXmlReader, AValueSetThroughAReferenceOrBesideAnInstructionApplies)
{
    // In the first text &#x7a; is z, &#111; is o and &#50; is 2, so the element reads as id "zoom"
    // with value "2.5". In the second an instruction and loose text stand before the element,
    // which must not hide it.
    const std::string cases[] = {
        withParameterElement (savedText(), "zoom", "<PARAM id=\"&#x7a;o&#111;m\" value=\"&#50;.5\"/>"),
        withParameterElement (savedText(), "zoom", "<?p?>x<PARAM id=\"zoom\" value=\"2.5\"/>"),
    };

    for (const auto& text : cases)
    {
        SCOPED_TRACE (text);
        OrvaneAudioProcessor processor;
        expectLoadedAndSavedAsApplied (processor, framed (text));
        // 2.5 is neither the saved 0.257 nor the current 2.0, and 880 differs from the current
        // 100, so the two checks show that the changed element and the rest of the state both
        // applied.
        EXPECT_FLOAT_EQ (valueOf (processor, "zoom"), 2.5f);
        EXPECT_FLOAT_EQ (valueOf (processor, "release_ms"), 880.0f);
    }
}

// getXmlFromBinary's reading of the length field: a positive signed number, cut to the bytes present;
// the text ends at its first zero byte.
TEST (StateXmlReader, LengthFieldIsBoundedAsJuceBoundsIt)
{
    const auto text = savedText();
    const auto length = (juce::uint32) text.size();
    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
        bool loads;
    };
    // framed() writes the text and one zero byte, so length + 1 just reaches that byte. The junk
    // case holds three bytes more than the text, a zero and two others, and length + 3 covers them
    // all, yet reading stops at the zero. One short drops the text's last byte, without which the
    // XML is incomplete. As signed numbers 0x80000000 is -2147483648 and 0xffffffff is -1.
    const Case cases[] = {
        { "the largest positive length", framed (text, 0x7fffffffu), true },
        { "a length one past the text, over its zero byte", framed (text, length + 1), true },
        { "junk after a zero byte within the length", framed (text + '\0' + "\xff<", length + 3), true },
        { "a length one short", framed (text, length - 1), false },
        { "a length that is negative as a signed number", framed (text, 0x80000000u), false },
        { "all bits set", framed (text, 0xffffffffu), false },
        { "zero", framed (text, 0), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (! c.loads)
        {
            expectIgnored (c.blob);
            continue;
        }
        OrvaneAudioProcessor processor;
        expectLoadedAndSavedAsApplied (processor, c.blob);
        expectSavedValues (processor);
    }

    auto wrongMagic = framed (text);
    // Byte 3 is the '!' that ends the magic number; the length and text stay valid, so the header
    // alone must cause the refusal.
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    expectIgnored (wrongMagic);
    // A null pointer must give null even when the size given with it claims 100 bytes.
    EXPECT_EQ (StateXmlReader::read (nullptr, 100), nullptr);
}

// A saved state holds the root and one element of two attributes per parameter. Up to the limits a
// state loads; one element or one attribute more refuses it whole, wherever the excess is.
TEST (StateXmlReader, StatesUpToTheLimitsLoadAndLargerOnesAreRefusedWhole)
{
    using namespace large_states;
    constexpr int mostElements = StateXmlReader::mostElements;
    constexpr int mostAttributes = StateXmlReader::mostAttributesOnAnElement;
    // What is left for extra elements once the root and the 13 parameter elements are counted,
    // that is mostElements - 14. It follows savedValues, so a parameter added there keeps the
    // cases exactly at the limit.
    const int extraElements = mostElements - 1 - (int) std::size (savedValues);
    // The element already has id and value, so it reaches the limit with mostAttributes - 2 extra
    // ones and passes it with mostAttributes - 1.
    const auto zoomWith = [] (int extraAttributes)
    { return withParameterElement (savedText(), "zoom", "<PARAM id=\"zoom\" value=\"0.257\"" + attributes (extraAttributes) + "/>"); };
    const auto rootWith = [] (int count) { return replaced (savedText(), "<PARAMETERS>", "<PARAMETERS" + attributes (count) + ">"); };

    struct Case
    {
        const char* what;
        std::string text;
        bool loads;
    };
    // The nested case has extraElements - 1 children plus X and Y, which makes extraElements + 1,
    // the same excess as the case before it but one level down; the count must therefore cover the
    // whole document and not just the root's children. The attribute limit is tried apart on the
    // root, on a parameter and on an extra element, as it holds for a single element.
    const Case cases[] = {
        { "the most elements", savedTextEndingWith (children (extraElements)), true },
        { "one element more", savedTextEndingWith (children (extraElements + 1)), false },
        { "one element more, nested in the last", savedTextEndingWith (children (extraElements - 1) + "<X><Y/></X>"), false },
        { "the most attributes on the root", rootWith (mostAttributes), true },
        { "one attribute more on the root", rootWith (mostAttributes + 1), false },
        { "the most attributes on a parameter's element", zoomWith (mostAttributes - 2), true },
        { "one attribute more on a parameter's element", zoomWith (mostAttributes - 1), false },
        { "the most attributes on an extra element", savedTextEndingWith ("<X" + attributes (mostAttributes) + "/>"), true },
        { "one attribute more on an extra element", savedTextEndingWith ("<X" + attributes (mostAttributes + 1) + "/>"), false },
        { "100,000 attributes on the root", rootWithAttributes (100000), false },
        { "100,000 children of the root", rootWithChildren (100000), false },
        { "a megabyte of attributes after the parameters", savedTextEndingWith ("<X" + attributes (100000) + "/>"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto blob = framed (c.text);
        if (! c.loads)
        {
            // Checks both the reader's own refusal and that the processor, given the same bytes,
            // keeps its state.
            EXPECT_EQ (StateXmlReader::read (blob.getData(), (int) blob.getSize()), nullptr);
            expectIgnored (blob);
            continue;
        }
        OrvaneAudioProcessor processor;
        expectLoadedAndSavedAsApplied (processor, blob);
        expectSavedValues (processor);
    }
}

// Elements keep their document order at every level, as JUCE's own parser reads the same text, so that
// what a later version adds is saved again as it came.
TEST (StateXmlReader, ElementsKeepTheirOrderAtEveryLevel)
{
    // Siblings share a name and differ by id, so swapping two of them changes the tree. The Z
    // elements test the order inside a nested element, and the 40 children after X a longer run
    // directly under the root.
    const auto text = savedTextEndingWith ("<X><Y id=\"1\"/><Y id=\"2\"><Z id=\"2a\"/><Z id=\"2b\"/><Z id=\"2c\"/></Y><Y id=\"3\"/></X>"
                                           + large_states::children (40));
    const auto blob = framed (text);

    const auto read = StateXmlReader::read (blob.getData(), (int) blob.getSize());
    const auto expected = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (read, nullptr);
    ASSERT_NE (expected, nullptr);
    // False means that the order of attributes counts too; the order of child elements is compared
    // in either case.
    EXPECT_TRUE (read->isEquivalentTo (expected.get(), false)) << read->toString();
}
