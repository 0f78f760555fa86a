// SPDX-License-Identifier: GPL-3.0-or-later
// The bundle's Contents/Resources/moduleinfo.json, which hosts read to list the plug-in without loading
// it, must describe the module they meet once they do load it.
#include "ModuleUnderTest.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <memory>

namespace
{
using namespace Steinberg;

juce::File moduleInfoFile()
{
    return juce::File { ModuleUnderTest::bundlePath() }.getChildFile ("Contents/Resources/moduleinfo.json");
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

// The SDK's moduleinfotool -validate compares the file's factory and class fields with the loaded
// factory (Vst3ModuleInfo.AcceptedByTheSdkTool for the built bundle, DebianPackage.ModuleInfo for the
// packaged one). It reads neither the name nor the version at the file's top, which hosts list the
// plug-in by before they load it.
TEST_F (Vst3ModuleInfo, NamesTheBundleAndGivesTheVersionOfEveryClass)
{
    EXPECT_EQ (info["Name"].toString(), juce::File { ModuleUnderTest::bundlePath() }.getFileNameWithoutExtension());

    const auto factory2 = queryAs<IPluginFactory2> (*factory());
    ASSERT_NE (factory2, nullptr);
    ASSERT_GT (factory2->countClasses(), 0);
    for (int32 index = 0; index < factory2->countClasses(); ++index)
    {
        PClassInfo2 loaded;
        ASSERT_EQ (factory2->getClassInfo2 (index, &loaded), kResultOk);
        EXPECT_EQ (info["Version"].toString(), juce::String { loaded.version }) << loaded.name;
    }
}
} // namespace
