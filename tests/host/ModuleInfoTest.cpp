// SPDX-License-Identifier: GPL-3.0-or-later
// The bundle's Contents/Resources/moduleinfo.json, which hosts read to list the plug-in without loading
// it, must describe the factory they meet once they do load it.
#include "ModuleUnderTest.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <algorithm>
#include <memory>

namespace
{
using namespace Steinberg;

juce::File moduleInfoFile()
{
    return juce::File { ModuleUnderTest::bundlePath() }.getChildFile ("Contents/Resources/moduleinfo.json");
}

// The ID as moduleinfo.json spells it: the four words in hexadecimal, most significant digit first.
juce::String hexOf (const TUID id)
{
    const auto fuid = FUID::fromTUID (id);
    juce::String hex;
    for (const auto word : { fuid.getLong1(), fuid.getLong2(), fuid.getLong3(), fuid.getLong4() })
        hex << juce::String::toHexString (static_cast<juce::int64> (word)).paddedLeft ('0', 8);
    return hex;
}

// The items of a JSON array, or nothing for anything else.
juce::String joined (const juce::var& list, const char* separator)
{
    juce::StringArray items;
    if (const auto* array = list.getArray())
        for (const auto& item : *array)
            items.add (item.toString());
    return items.joinIntoString (separator);
}

class Vst3ModuleInfo : public testing::Test
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<Vst3Module>(); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        ASSERT_NE (factory(), nullptr) << "no factory from " << ModuleUnderTest::binaryPath();
        ASSERT_TRUE (moduleInfoFile().existsAsFile()) << moduleInfoFile().getFullPathName();
        const auto parsed = juce::JSON::parse (moduleInfoFile().loadFileAsString(), info);
        ASSERT_TRUE (parsed.wasOk()) << parsed.getErrorMessage();
    }

    static IPluginFactory* factory() { return module->getFactory(); }

    juce::var info;

private:
    static inline std::unique_ptr<Vst3Module> module;
};

TEST_F (Vst3ModuleInfo, NamesTheBundleAndCarriesTheFactoryInfo)
{
    PFactoryInfo factoryInfo;
    ASSERT_EQ (factory()->getFactoryInfo (&factoryInfo), kResultOk);

    EXPECT_EQ (info["Name"].toString(), juce::File { ModuleUnderTest::bundlePath() }.getFileNameWithoutExtension());
    const auto& written = info["Factory Info"];
    EXPECT_EQ (written["Vendor"].toString(), factoryInfo.vendor);
    EXPECT_EQ (written["URL"].toString(), factoryInfo.url);
    EXPECT_EQ (written["E-Mail"].toString(), factoryInfo.email);

    const auto& flags = written["Flags"];
    EXPECT_EQ (static_cast<bool> (flags["Unicode"]), (factoryInfo.flags & PFactoryInfo::kUnicode) != 0);
    EXPECT_EQ (static_cast<bool> (flags["Classes Discardable"]), (factoryInfo.flags & PFactoryInfo::kClassesDiscardable) != 0);
    EXPECT_EQ (static_cast<bool> (flags["Component Non Discardable"]),
               (factoryInfo.flags & PFactoryInfo::kComponentNonDiscardable) != 0);
}

TEST_F (Vst3ModuleInfo, ListsEveryClassAsTheFactoryReportsIt)
{
    const auto factory2 = queryAs<IPluginFactory2> (*factory());
    ASSERT_NE (factory2, nullptr);
    const auto* classes = info["Classes"].getArray();
    ASSERT_NE (classes, nullptr);
    ASSERT_EQ (classes->size(), factory2->countClasses());

    for (int32 index = 0; index < factory2->countClasses(); ++index)
    {
        PClassInfo2 expected;
        ASSERT_EQ (factory2->getClassInfo2 (index, &expected), kResultOk);
        const auto id = hexOf (expected.cid);
        SCOPED_TRACE (id);

        const auto* written = std::find_if (classes->begin(), classes->end(),
                                            [&] (const auto& entry) { return entry["CID"].toString().equalsIgnoreCase (id); });
        ASSERT_NE (written, classes->end());
        EXPECT_EQ ((*written)["Category"].toString(), expected.category);
        EXPECT_EQ ((*written)["Name"].toString(), expected.name);
        EXPECT_EQ ((*written)["Vendor"].toString(), expected.vendor);
        EXPECT_EQ ((*written)["Version"].toString(), expected.version);
        EXPECT_EQ ((*written)["SDKVersion"].toString(), expected.sdkVersion);
        EXPECT_EQ (joined ((*written)["Sub Categories"], "|"), expected.subCategories);
        EXPECT_EQ (static_cast<juce::int64> ((*written)["Class Flags"]), expected.classFlags);
        EXPECT_EQ (static_cast<juce::int64> ((*written)["Cardinality"]), expected.cardinality);
    }
}
} // namespace
