// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvaneHeadroomPresetBar.h"

#include "processor/OrvaneAudioProcessor.h"
#include "style/OrvaneLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// The order matters: a text's position is also its button's child index in the bar and the index
// that expectSelection takes.
const juce::StringArray presetTexts { "-18", "-14", "-12", "-9", "-6" };
// No loop index equals -1, so expectSelection (noPreset) requires every button to be unselected
// and dim.
constexpr int noPreset = -1;

struct PresetBarFixture : public testing::Test
{
    // The processor is declared first because the bar and the headroom reference are both built
    // from its apvts. Members are destroyed in reverse order, so the bar goes while the processor
    // still exists.
    OrvaneAudioProcessor processor;
    OrvaneHeadroomPresetBar bar { processor.apvts };
    juce::RangedAudioParameter& headroom = *processor.apvts.getParameter ("headroom_db");

    // The index must be that of an existing child, since getChildComponent returns null otherwise.
    // A child of another type makes the reference cast throw, which fails the test.
    OrvaneHeadroomPresetButton& button (int index)
    {
        return dynamic_cast<OrvaneHeadroomPresetButton&> (*bar.getChildComponent (index));
    }

    // Hosts see parameters as values from 0 to 1, so decibels are converted on the way in and back
    // again in headroomDb.
    void setHeadroom (float valueDb) { headroom.setValueNotifyingHost (headroom.convertTo0to1 (valueDb)); }

    float headroomDb() const { return headroom.convertFrom0to1 (headroom.getValue()); }

    // Checks that exactly the given preset (or none) is selected and gold, and the others dim.
    void expectSelection (int selectedIndex)
    {
        for (int i = 0; i < OrvaneHeadroomPresetBar::numPresets; ++i)
        {
            const auto isSelected = i == selectedIndex;
            const auto colour = isSelected ? Palette::headroomGold : Palette::textDim;
            EXPECT_EQ (button (i).selected, isSelected) << presetTexts[i];
            // The off and on text colours must agree, so the look doesn't depend on the button's
            // toggle state.
            EXPECT_EQ (button (i).findColour (juce::TextButton::textColourOffId), colour) << presetTexts[i];
            EXPECT_EQ (button (i).findColour (juce::TextButton::textColourOnId), colour) << presetTexts[i];
        }
    }
};

// Counts what the host would see of the parameter.
struct ParameterWatcher : public juce::AudioProcessorParameter::Listener
{
    // The watcher is registered for its own lifetime and must be destroyed before the parameter,
    // which holds as a local in a test whose fixture owns the processor.
    explicit ParameterWatcher (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterWatcher() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool) override { ++gestureChanges; }

    juce::AudioProcessorParameter& parameter;
    int valueChanges = 0;
    int gestureChanges = 0;
};
} // namespace

TEST_F (PresetBarFixture, ButtonsCarryThePresetTextsInOrder)
{
    ASSERT_EQ (bar.getNumChildComponents(), OrvaneHeadroomPresetBar::numPresets);

    for (int i = 0; i < OrvaneHeadroomPresetBar::numPresets; ++i)
        EXPECT_EQ (button (i).getButtonText(), presetTexts[i]);
}

TEST_F (PresetBarFixture, SelectsThePresetWithinATenthOfADecibel)
{
    // The pairs sit on either side of the limit: -14.1 is a tenth from -14 and selects index 1,
    // while -14.2 is too far and selects nothing. -8.9 shows that the tolerance works upwards too.
    const struct
    {
        float headroomDb;
        int selected;
    } cases[] = { { -18.0f, 0 }, { -14.1f, 1 }, { -14.2f, noPreset }, { -12.0f, 2 },
                  { -10.0f, noPreset }, { -8.9f, 3 }, { -6.0f, 4 }, { 0.0f, noPreset } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.headroomDb);
        setHeadroom (c.headroomDb);
        bar.refreshSelection();
        expectSelection (c.selected);
    }
}

TEST_F (PresetBarFixture, AClickSetsTheValueInOneChangeAndLightsAtOnce)
{
    // With no value set yet, the parameter starts at -18 dB, so preset 0 is lit and the later move
    // to preset 3 is a real change.
    bar.refreshSelection();
    expectSelection (0);
    const ParameterWatcher watcher (headroom);

    // The callback is invoked directly, without a mouse event. refreshSelection isn't called
    // afterwards, so the new selection has to come from the click itself.
    button (3).onClick();

    EXPECT_NEAR (headroomDb(), -9.0f, 1.0e-4f);
    EXPECT_EQ (watcher.valueChanges, 1);
    EXPECT_EQ (watcher.gestureChanges, 0);
    expectSelection (3);
}

TEST_F (PresetBarFixture, ButtonsKeepTheirPlacesWhateverTheBarsWidth)
{
    // Buttons 24 wide start every 26 pixels, so the fifth runs from 104 to 128 and the first width
    // fits exactly. At 60 the third, from 52 to 76, is already cut off, yet its bounds must not
    // shrink.
    for (auto width : { 128, 132, 60, 300 })
    {
        bar.setSize (width, 16);

        for (int i = 0; i < OrvaneHeadroomPresetBar::numPresets; ++i)
            EXPECT_EQ (button (i).getBounds(), juce::Rectangle<int> (i * 26, 0, 24, 16)) << width;
    }
}
