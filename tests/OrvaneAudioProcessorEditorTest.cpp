// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/OrvaneAudioProcessorEditor.h"

#include "EngineTestSupport.h"
#include "RenderTesting.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>

// The editor's children by the names its header gives them.
struct OrvaneAudioProcessorEditorTestAccess
{
    using Editor = OrvaneAudioProcessorEditor;

    // The table pairs each name with the component's address in the editor passed in, and is built
    // anew on every call, since the pointers belong to that one editor. Members held by smart
    // pointer go in through get(), the others by address. Tests that name a child, such as the
    // layout table and the value label cases, come through here, so a child renamed in the editor
    // needs a change only on the right-hand side.
    static juce::Component* child (Editor& e, const std::string& name)
    {
        const std::pair<const char*, juce::Component*> children[] {
            { "waveformDisplay", e.waveformDisplay.get() },
            { "leftMeter", e.leftMeter.get() },
            { "rightMeter", e.rightMeter.get() },
            { "waveTab", e.waveTab.get() },
            { "rmsTab", e.rmsTab.get() },
            { "peakTab", e.peakTab.get() },
            { "lissaTab", e.lissaTab.get() },
            { "clipButton", &e.clipButton },
            { "freezeButton", e.freezeButton.get() },
            { "resetButton", &e.resetButton },
            { "windowSlider", &e.windowSlider },
            { "zoomSlider", &e.zoomSlider },
            { "floorSlider", &e.floorSlider },
            { "ceilingSlider", &e.ceilingSlider },
            { "headroomPresetBar", e.headroomPresetBar.get() },
            { "headroomSlider", &e.headroomSlider },
            { "gridToggle", e.gridToggle.get() },
            { "fillToggle", e.fillToggle.get() },
            { "peakHoldToggle", e.peakHoldToggle.get() },
            { "stereoLinkToggle", e.stereoLinkToggle.get() },
            { "attackSlider", &e.attackSlider },
            { "releaseSlider", &e.releaseSlider },
            { "holdTimeSlider", &e.holdTimeSlider },
            { "holdTimeValueLabel", &e.holdTimeValueLabel },
            { "loudnessValueLabel", &e.loudnessValueLabel },
            { "loudnessTitleLabel", &e.loudnessTitleLabel },
            { "leftDbLabel", &e.leftDbLabel },
            { "rightDbLabel", &e.rightDbLabel },
            { "windowValueLabel", &e.windowValueLabel },
            { "zoomValueLabel", &e.zoomValueLabel },
            { "floorValueLabel", &e.floorValueLabel },
            { "ceilingValueLabel", &e.ceilingValueLabel },
            { "headroomValueLabel", &e.headroomValueLabel },
            { "attackValueLabel", &e.attackValueLabel },
            { "releaseValueLabel", &e.releaseValueLabel },
            { "sampleRateLabel", &e.sampleRateLabel },
            { "blockSizeLabel", &e.blockSizeLabel },
            { "inputChannelsLabel", &e.inputChannelsLabel },
            { "elapsedTimeLabel", &e.elapsedTimeLabel },
        };

        for (const auto& [childName, component] : children)
            if (name == childName)
                return component;

        // A name missing from the table gives null, which get() turns into a failed expectation
        // that prints the name.
        return nullptr;
    }

    // Const, so that a test can read whether the timer runs and at what interval but cannot start
    // or stop it.
    static const juce::Timer& renderTimer (Editor& e) { return e.renderTimer; }
};

namespace
{
using Access = OrvaneAudioProcessorEditorTestAccess;

// Counts the repaint requests a component receives while the counter lives, whether or not the
// component is on screen. Installing it repaints the component once; the count starts after that.
class RepaintCounter
{
public:
    explicit RepaintCounter (juce::Component& componentToWatch) : component (componentToWatch)
    {
        // The component takes ownership of the image, so there is no delete here.
        component.setCachedComponentImage (new CountingImage (count));
        count = 0;
    }

    // Passing null makes the component delete its CountingImage, so no reference to `count` is
    // left behind when the counter goes. The watched component must still exist at this point; in
    // these tests the editor belongs to the fixture and outlives the local counters.
    ~RepaintCounter() { component.setCachedComponentImage (nullptr); }

    int count = 0;

private:
    struct CountingImage : juce::CachedComponentImage
    {
        explicit CountingImage (int& counter) : counted (counter) {}

        // JUCE calls this in place of drawing the component when its parent is painted, so a
        // watched component leaves its area blank in a snapshot of the editor.
        void paint (juce::Graphics&) override {}
        // The increment does the counting and the comparison makes the result true. JUCE drops a
        // repaint request when this returns false, so true lets the request travel on to the
        // parents as it would without the counter.
        bool invalidateAll() override { return ++counted > 0; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++counted > 0; }
        void releaseResources() override {}

        int& counted;
    };

    juce::Component& component;
};

// Counts the change gestures the processor announces, whichever parameter they belong to. A host
// takes the span between begin and end as the user holding a control, so a click should give one
// pair and automation none. The processor keeps a plain pointer to the listener, so a test must
// remove it before it goes out of scope.
class GestureCounter : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }

    int begins = 0, ends = 0;
};

// A stereo processor prepared for playing, with an editor built on it that is neither visible nor
// on the desktop. The refresh timer is therefore idle, and tests call renderTick() themselves to
// decide exactly when the readouts are updated.
class EditorTest : public testing::Test
{
protected:
    EditorTest()
    {
        // prepareToPlay alone does not record rate, block size and channel count in the JUCE base
        // class; this call does, as a host would. The sample rate, block size and input channel
        // labels are later expected to read 48000, 480 and 2.
        processor.setPlayConfigDetails (2, 2, engine_test::sampleRate, engine_test::blockSize);
        processor.prepareToPlay (engine_test::sampleRate, engine_test::blockSize);
        editor = std::make_unique<OrvaneAudioProcessorEditor> (processor);
    }

    template <typename ComponentType>
    ComponentType& get (const char* name)
    {
        // The cast checks name and type together: an unknown name and a component of another class
        // both give null and fail the expectation below.
        auto* component = dynamic_cast<ComponentType*> (Access::child (*editor, name));
        EXPECT_NE (component, nullptr) << name;
        return *component;
    }

    juce::String text (const char* labelName) { return get<juce::Label> (labelName).getText(); }

    juce::uint32 colour (const char* labelName)
    {
        return get<juce::Label> (labelName).findColour (juce::Label::textColourId).getARGB();
    }

    // The tabs stand in the order of the display_mode index, so the place of the single true is
    // the mode: wave 0, rms 1, peak 2, lissa 3.
    std::array<bool, 4> litTabs()
    {
        return { get<juce::Button> ("waveTab").getToggleState(), get<juce::Button> ("rmsTab").getToggleState(),
                 get<juce::Button> ("peakTab").getToggleState(), get<juce::Button> ("lissaTab").getToggleState() };
    }

    int displayMode()
    {
        // The cast to a reference throws when the parameter is not a choice, so a changed
        // parameter type ends the test instead of giving a wrong index.
        return dynamic_cast<juce::AudioParameterChoice&> (*processor.apvts.getParameter ("display_mode")).getIndex();
    }

    void click (const char* buttonName)
    {
        // triggerClick only posts a message; the button's click handler runs while the messages
        // are pumped. Without the pump the expectations after a click would see the state from
        // before it.
        get<juce::Button> (buttonName).triggerClick();
        TestEnvironment::pumpMessages (30);
    }

    OrvanePeakMeter& leftMeter() { return get<OrvanePeakMeter> ("leftMeter"); }
    OrvaneClipButton& clipButton() { return get<OrvaneClipButton> ("clipButton"); }

    OrvaneAudioProcessor processor;
    // Declared after the processor so that it is destroyed first, as the editor is built on a
    // reference to the processor.
    std::unique_ptr<OrvaneAudioProcessorEditor> editor;
};

//==============================================================================
struct Placement
{
    // Must be one of the names that Access::child() knows; the position is relative to the
    // editor's top left corner.
    const char* name;
    int x, y, width, height;
};

// In the order they are stacked, bottom first.
const Placement childrenInZOrder[] {
    { "waveformDisplay", 160, 44, 560, 418 }, { "leftMeter", 730, 90, 26, 286 },
    { "rightMeter", 762, 90, 26, 286 },       { "waveTab", 200, 10, 52, 24 },
    { "rmsTab", 252, 10, 44, 24 },            { "peakTab", 296, 10, 52, 24 },
    { "lissaTab", 348, 10, 52, 24 },          { "clipButton", 608, 10, 54, 24 },
    { "freezeButton", 665, 10, 54, 24 },      { "resetButton", 723, 10, 50, 24 },
    { "windowSlider", 14, 90, 132, 24 },      { "zoomSlider", 14, 116, 132, 24 },
    { "floorSlider", 14, 173, 132, 24 },      { "ceilingSlider", 14, 197, 132, 24 },
    { "headroomPresetBar", 14, 240, 132, 16 }, { "headroomSlider", 14, 274, 132, 24 },
    { "gridToggle", 14, 314, 132, 20 },       { "fillToggle", 14, 332, 132, 20 },
    { "peakHoldToggle", 406, 10, 90, 24 },    { "stereoLinkToggle", 14, 350, 132, 20 },
    { "attackSlider", 14, 403, 132, 24 },     { "releaseSlider", 14, 425, 132, 24 },
    { "holdTimeSlider", 500, 16, 58, 12 },    { "holdTimeValueLabel", 562, 16, 42, 14 },
    { "loudnessValueLabel", 720, 402, 80, 16 }, { "loudnessTitleLabel", 720, 416, 80, 14 },
    { "leftDbLabel", 727, 379, 32, 13 },      { "rightDbLabel", 759, 379, 32, 13 },
    { "windowValueLabel", 94, 77, 52, 14 },   { "zoomValueLabel", 94, 103, 52, 14 },
    { "floorValueLabel", 94, 161, 52, 14 },   { "ceilingValueLabel", 94, 187, 52, 14 },
    { "headroomValueLabel", 94, 267, 52, 14 }, { "attackValueLabel", 94, 390, 52, 14 },
    { "releaseValueLabel", 94, 412, 52, 14 }, { "sampleRateLabel", 20, 465, 35, 12 },
    { "blockSizeLabel", 100, 465, 36, 12 },   { "inputChannelsLabel", 150, 465, 44, 12 },
    { "elapsedTimeLabel", 688, 465, 100, 12 },
};

// The order matters because some children overlap. zoomValueLabel covers y 103 to 117 and
// windowSlider 90 to 114, so they share eleven rows, and the label is readable there only because
// it is stacked above the slider.
TEST_F (EditorTest, HoldsTheThirtyNineChildrenInZOrderAtTheirPlaces)
{
    // A different count stops the test here, because the loop below uses the child's index to read
    // the table.
    ASSERT_EQ (editor->getNumChildComponents(), (int) std::size (childrenInZOrder));

    for (int i = 0; i < editor->getNumChildComponents(); ++i)
    {
        const auto& expected = childrenInZOrder[i];
        SCOPED_TRACE (expected.name);
        EXPECT_EQ (editor->getChildComponent (i), Access::child (*editor, expected.name));
        EXPECT_EQ (editor->getChildComponent (i)->getBounds(),
                   juce::Rectangle<int> (expected.x, expected.y, expected.width, expected.height));
        // This is the child's own visible flag, which holds even though the editor itself is not
        // on screen.
        EXPECT_TRUE (editor->getChildComponent (i)->isVisible());
    }
}

TEST_F (EditorTest, IsAFixedPanelThatASecondLayoutLeavesAlone)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 800, 480));
    EXPECT_FALSE (editor->isResizable());
    // An opaque component promises JUCE that it fills its whole area, so that nothing behind it
    // needs to be drawn.
    EXPECT_TRUE (editor->isOpaque());

    std::vector<juce::Rectangle<int>> before;
    for (auto* child : editor->getChildren())
        before.push_back (child->getBounds());

    // Runs the layout again at an unchanged size. A layout that moved children relative to where
    // they already stand, or went on carving up a stored rectangle, would shift them here.
    editor->resized();

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (editor->getChildComponent ((int) i)->getBounds(), before[i]);
}

//==============================================================================
struct ValueLabelCase
{
    // The value is in the parameter's own unit, such as seconds, decibels or milliseconds, not in
    // the 0 to 1 range a host uses.
    const char* parameterId;
    float value;
    const char* label;
    const char* text;
};

TEST_F (EditorTest, ValueLabelsShowTheirParametersInTheirOwnFormats)
{
    // The cases fix the less obvious parts of the formats: zero gets a plus sign on the ceiling,
    // and -14.5 rounds away from zero to -15. Parameters listed twice show that the label follows
    // the value and does not merely hold a matching initial text.
    const ValueLabelCase cases[] {
        { "window_sec", 2.0f, "windowValueLabel", "2.0s" },      { "window_sec", 0.5f, "windowValueLabel", "0.5s" },
        { "zoom", 0.1f, "zoomValueLabel", "0.1x" },              { "floor_db", -60.0f, "floorValueLabel", "-60dB" },
        { "floor_db", -120.0f, "floorValueLabel", "-120dB" },    { "ceil_db", 0.0f, "ceilingValueLabel", "+0dB" },
        { "ceil_db", 12.0f, "ceilingValueLabel", "+12dB" },      { "headroom_db", -14.5f, "headroomValueLabel", "-15dB" },
        { "attack_ms", 10.0f, "attackValueLabel", "10ms" },      { "release_ms", 50.0f, "releaseValueLabel", "50ms" },
        { "hold_time_sec", 1.5f, "holdTimeValueLabel", "1.5s" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.parameterId) + " " + std::to_string (c.value));
        engine_test::setParameter (processor, c.parameterId, c.value);
        // No messages are pumped before this, so the change must have reached the label by the
        // time setParameter returns.
        EXPECT_EQ (text (c.label), c.text);
    }
}

TEST_F (EditorTest, ClickingATabSetsTheModeInOneGestureAndLightsOnlyThatTab)
{
    GestureCounter gestures;
    processor.addListener (&gestures);

    click ("lissaTab");

    // Taken off before the local counter goes out of scope, since the processor would otherwise
    // keep a pointer to it.
    processor.removeListener (&gestures);
    EXPECT_EQ (displayMode(), 3);
    // A second pair would mean that lighting the tab had been treated as another user edit of the
    // parameter.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (litTabs(), (std::array<bool, 4> { false, false, false, true }));
}

TEST_F (EditorTest, AutomationOfTheModeFromAnotherThreadLightsItsTabOnceMessagesRun)
{
    ASSERT_EQ (litTabs(), (std::array<bool, 4> { false, true, false, false }));
    GestureCounter gestures;
    processor.addListener (&gestures);

    std::thread automation ([this] { engine_test::setParameter (processor, "display_mode", 2.0f); });
    automation.join();
    // The join guarantees that the parameter has changed, and no message has been handled since,
    // so the tabs must still show the old mode. JUCE components may be changed only on the message
    // thread, and a host may automate from another one.
    EXPECT_EQ (litTabs(), (std::array<bool, 4> { false, true, false, false }));

    TestEnvironment::pumpMessages (30);

    processor.removeListener (&gestures);
    EXPECT_EQ (litTabs(), (std::array<bool, 4> { false, false, true, false }));
    // Following automation must not write back as a user edit, which a host could record over its
    // own automation.
    EXPECT_EQ (gestures.begins, 0);
}

// A NaN with payload bits, which a host can set, snaps to an index outside the modes; the tabs then
// light the mode the host shows, which JUCE clamps into the choices, as the engine and the display read it.
TEST_F (EditorTest, AModeOutsideTheChoicesLightsTheTabTheHostShows)
{
    // JUCE rounds by reading the low 32 bits of a double. Widening a float to a double moves its
    // payload up by 29 bits, so payload 4 becomes 0x80000000, the lowest int, which clamps to the
    // first mode. Payload 1 becomes 0x20000000, a large positive number, which clamps to the last.
    const struct { juce::uint32 bits; std::array<bool, 4> lit; } cases[] = {
        { 0x7fc00004u, { true, false, false, false } },
        { 0x7fc00001u, { false, false, false, true } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << std::hex << c.bits);
        // Lights the tab of index 2 first. Neither case expects that one, so the test cannot pass
        // on a state left over from the start or from the case before.
        click ("peakTab");
        float payloadNaN;
        // Copies the bit pattern; converting the integer to a float would give an ordinary large
        // number instead of the NaN.
        std::memcpy (&payloadNaN, &c.bits, sizeof payloadNaN);
        processor.apvts.getParameter ("display_mode")->setValueNotifyingHost (payloadNaN);
        TestEnvironment::pumpMessages (30);

        EXPECT_EQ (litTabs(), c.lit);
    }
}

// Without a display_mode choice there is no mode to show: building the editor, a sync, a click on
// a tab and a change of the parameter of that name all leave the tabs as they are.
TEST (EditorWithoutAModeChoice, LeavesTheTabsAsTheyAre)
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
    // Neither layout holds any other parameter, so the processor and the editor must also cope
    // with the rest being absent.
    const auto withoutMode = [] { return Layout(); };
    const auto withModeAsSwitch = [] {
        Layout layout;
        // Here a lookup by name succeeds but the parameter has the wrong type, so checking the
        // pointer for null is not enough to recognise a usable mode.
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "display_mode", 1 }, "Display Mode", true));
        return layout;
    };
    const struct { const char* what; std::function<Layout()> layout; } cases[] {
        { "missing", withoutMode },
        { "a bool", withModeAsSwitch },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OrvaneAudioProcessor processor (c.layout());
        OrvaneAudioProcessorEditor editor (processor);
        const auto tab = [&editor] (const char* name) -> juce::Button& {
            return dynamic_cast<juce::Button&> (*Access::child (editor, name));
        };
        const auto litTabs = [&tab] {
            return std::array<bool, 4> { tab ("waveTab").getToggleState(), tab ("rmsTab").getToggleState(),
                                         tab ("peakTab").getToggleState(), tab ("lissaTab").getToggleState() };
        };
        EXPECT_EQ (litTabs(), (std::array<bool, 4> { false, false, false, false }));

        // One tab is lit by hand so that leaving the tabs alone can be told from switching them
        // all off. Without a notification no click handler runs, and the sync that follows is the
        // only thing that could change the tabs.
        tab ("peakTab").setToggleState (true, juce::dontSendNotification);
        editor.syncDisplayModeTabs();
        EXPECT_EQ (litTabs(), (std::array<bool, 4> { false, false, true, false }));

        tab ("waveTab").triggerClick();
        // Null in the "missing" case, where only the click is tried. In the other case the switch
        // starts as true, so 0 is a real change that listeners are told about.
        if (auto* mode = processor.apvts.getParameter ("display_mode"))
            mode->setValueNotifyingHost (0.0f);
        TestEnvironment::pumpMessages (30);
        EXPECT_EQ (litTabs(), (std::array<bool, 4> { false, false, true, false }));
    }
}

TEST_F (EditorTest, PeakHoldSwitchesTheHoldTimeSliderAndItsThumb)
{
    // Off comes before on, so the slider has to be both greyed out and brought back to its enabled
    // state and colour.
    const struct
    {
        bool holding;
        juce::uint32 thumb;
    } cases[] { { false, 0xff8a939c }, { true, 0xffff5555 } };

    auto& holdTime = get<juce::Slider> ("holdTimeSlider");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.holding);
        engine_test::setParameter (processor, "show_peak_hold", c.holding ? 1.0f : 0.0f);
        TestEnvironment::pumpMessages (30);
        EXPECT_EQ (holdTime.isEnabled(), c.holding);
        EXPECT_EQ (holdTime.findColour (juce::Slider::thumbColourId).getARGB(), c.thumb);
    }
}

TEST_F (EditorTest, MovingTheHeadroomSliderRelightsThePresetsOnTheNextTick)
{
    auto& bar = get<juce::Component> ("headroomPresetBar");
    const auto litPresets = [&bar] {
        // The bar's children are its preset buttons in order, so index i of the result is the i-th
        // preset.
        std::array<bool, OrvaneHeadroomPresetBar::numPresets> lit {};
        for (size_t i = 0; i < lit.size(); ++i)
            lit[i] = dynamic_cast<OrvaneHeadroomPresetButton&> (*bar.getChildComponent ((int) i)).selected;
        return lit;
    };
    using Lit = std::array<bool, OrvaneHeadroomPresetBar::numPresets>;
    ASSERT_EQ (litPresets(), (Lit { true, false, false, false, false }));

    // No preset stands for -10 dB, so the one lit at the start must go dark with nothing in its
    // place; -12 dB then lights the third alone.
    const struct { double valueDb; Lit lit; } cases[] {
        { -10.0, { false, false, false, false, false } },
        { -12.0, { false, false, true, false, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.valueDb);
        // The synchronous notification runs the slider's listeners inside the call, so the
        // parameter already has the new value at the check below. The presets are read only after
        // the tick, which is what relights them.
        get<juce::Slider> ("headroomSlider").setValue (c.valueDb, juce::sendNotificationSync);
        ASSERT_FLOAT_EQ (processor.apvts.getRawParameterValue ("headroom_db")->load(), (float) c.valueDb);

        editor->renderTick();
        EXPECT_EQ (litPresets(), c.lit);
    }
}

TEST_F (EditorTest, AClickWhereAValueLabelOverlapsASliderMovesTheSlider)
{
    // Each point lies on a value label that is stacked above the slider it names.
    const struct { juce::Point<int> point; const char* label; const char* slider; const char* parameterId; } cases[] {
        { { 100, 112 }, "zoomValueLabel", "windowSlider", "window_sec" },
        { { 100, 278 }, "headroomValueLabel", "headroomSlider", "headroom_db" },
        { { 100, 420 }, "releaseValueLabel", "attackSlider", "attack_ms" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slider);
        auto& slider = get<juce::Slider> (c.slider);
        // These two checks keep the points honest if the layout changes: a point outside the
        // overlap would hit the slider without showing anything about the label.
        ASSERT_TRUE (get<juce::Label> (c.label).getBounds().contains (c.point));
        ASSERT_TRUE (slider.getBounds().contains (c.point));

        editor->setVisible (true); // only a visible component is hit
        // getComponentAt returns the topmost child that accepts the mouse at this point. The label
        // lies above the slider, so getting the slider means that the label lets clicks through.
        ASSERT_EQ (editor->getComponentAt (c.point), &slider);

        const double before = slider.getValue();
        // The event must be in the slider's own coordinates: 100, 112 in the editor is 86, 22 in
        // windowSlider, whose corner is at 14, 90. That is about two thirds along its 132 pixels,
        // away from the current value, so the press moves it.
        const auto local = slider.getLocalPoint (editor.get(), c.point).toFloat();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), local,
                                      juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                      juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                      &slider, &slider, now, local, now, 1, false);
        slider.mouseDown (press);
        slider.mouseUp (press);

        EXPECT_NE (slider.getValue(), before);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (c.parameterId)->load(), (float) slider.getValue());
    }
}

TEST_F (EditorTest, ParametersAHostSetsToNaNReadAsDefaultsOrSwitchedOffInEngineDisplayAndEditor)
{
    // A NaN float reads as its default; a NaN switch as off, as JUCE's button attachment shows it.
    OrvaneAudioProcessor reference;
    reference.setPlayConfigDetails (2, 2, engine_test::sampleRate, engine_test::blockSize);
    reference.prepareToPlay (engine_test::sampleRate, engine_test::blockSize);
    // Set explicitly because a NaN switch is expected to read as off whatever its default is,
    // while the float parameters of the reference simply keep their defaults.
    for (const char* id : { "show_grid", "show_fill", "show_peak_hold", "stereo_link" })
        engine_test::setParameter (reference, id, 0.0f);
    OrvaneAudioProcessorEditor referenceEditor (reference);

    // JUCE itself rounds a NaN handed to a choice to an index; every other parameter keeps it.
    for (auto* parameter : processor.getParameters())
        if (dynamic_cast<juce::AudioParameterChoice*> (parameter) == nullptr)
            parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    TestEnvironment::pumpMessages (30);

    // A peak held for its time and released, then a level the RMS envelope follows.
    for (auto* p : { &processor, &reference })
    {
        engine_test::processConstant (*p, 0.9f, 0.6f);
        engine_test::processConstant (*p, 0.0f, 0.0f, 250);
        engine_test::processConstant (*p, 0.5f, 0.25f, 60);
    }

    std::vector<float> left, right, referenceLeft, referenceRight;
    processor.copyHistory (400, left, right);
    reference.copyHistory (400, referenceLeft, referenceRight);
    // Comparing with a reference avoids spelling out the defaults here. It also catches a NaN that
    // got through to the history, since a NaN is equal to nothing, not even to another NaN.
    EXPECT_EQ (left, referenceLeft);
    EXPECT_EQ (right, referenceRight);
    EXPECT_EQ (processor.peakHoldLeft.load(), reference.peakHoldLeft.load());
    // Shows that the held peak of 0.9 was really let go. If both processors still held it, their
    // equality would say nothing about how a NaN hold time or release is read.
    EXPECT_LT (processor.peakHoldLeft.load(), 0.9f);

    // Calls the component's paint directly on an image in memory, so no window is needed and the
    // two displays can be compared pixel by pixel.
    const auto paintedDisplay = [] (juce::Component& display) {
        juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        display.paint (g);
        return image;
    };
    EXPECT_TRUE (sameImages (paintedDisplay (get<juce::Component> ("waveformDisplay")),
                             paintedDisplay (*Access::child (referenceEditor, "waveformDisplay"))));

    editor->renderTick();
    referenceEditor.renderTick();
    for (const char* name : { "windowSlider", "zoomSlider", "floorSlider", "ceilingSlider", "headroomSlider",
                              "attackSlider", "releaseSlider", "holdTimeSlider" })
        EXPECT_EQ (get<juce::Slider> (name).getValue(),
                   dynamic_cast<juce::Slider&> (*Access::child (referenceEditor, name)).getValue()) << name;
    for (const char* name : { "windowValueLabel", "zoomValueLabel", "floorValueLabel", "ceilingValueLabel",
                              "headroomValueLabel", "attackValueLabel", "releaseValueLabel", "holdTimeValueLabel" })
        EXPECT_EQ (text (name), dynamic_cast<juce::Label&> (*Access::child (referenceEditor, name)).getText()) << name;
    for (const char* name : { "gridToggle", "fillToggle", "peakHoldToggle", "stereoLinkToggle" })
        EXPECT_FALSE (get<juce::Button> (name).getToggleState()) << name;
    EXPECT_FALSE (get<juce::Slider> ("holdTimeSlider").isEnabled());
    // The mode was skipped when the NaNs were handed out, so the RMS tab it starts with stays lit.
    EXPECT_EQ (litTabs(), (std::array<bool, 4> { false, true, false, false }));
}

//==============================================================================
TEST_F (EditorTest, TickShowsThePeakOfTheBlocksSinceTheLastTick)
{
    // Silence reads -120 dB on the meter, but its text stops at -99.9. An amplitude of 0.5 is 20 *
    // log10 (0.5) = -6.02 dB. Each side has its own normal colour while the warning colours are
    // shared, and a full-scale 1.0 turns the text red without counting as a clip.
    const struct
    {
        float amplitude;
        float meterDb;
        const char* text;
        juce::uint32 leftColour, rightColour;
    } cases[] {
        { 0.0f, -120.0f, "-99.9", 0xff378add, 0xff5ba8e0 },
        { 1.0f, 0.0f, "0.0", 0xffe84b3d, 0xffe84b3d },
        { 0.5f, -6.0206f, "-6.0", 0xffe8c03d, 0xffe8c03d },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amplitude);
        auto block = engine_test::constantBlock (c.amplitude, c.amplitude);
        engine_test::process (processor, block, 3);

        // The tick must also start a new peak: the last case falls from 1.0 to 0.5, and would
        // still read 0.0 if the louder peak of the case before were kept.
        editor->renderTick();

        EXPECT_NEAR (leftMeter().levelDb, c.meterDb, 1.0e-4f);
        EXPECT_NEAR (get<OrvanePeakMeter> ("rightMeter").levelDb, c.meterDb, 1.0e-4f);
        EXPECT_EQ (text ("leftDbLabel"), c.text);
        EXPECT_EQ (text ("rightDbLabel"), c.text);
        EXPECT_EQ (colour ("leftDbLabel"), c.leftColour);
        EXPECT_EQ (colour ("rightDbLabel"), c.rightColour);
        EXPECT_FALSE (clipButton().latched);
    }
}

TEST_F (EditorTest, ANotANumberPeakReadsTheFloorInTheNormalColourAndLeavesTheMeterEmpty)
{
    const auto painted = [] (juce::Component& meter) {
        juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        meter.paint (g);
        return image;
    };

    // What an empty left meter looks like, at the same size, to compare pixels with.
    OrvanePeakMeter silent (false);
    silent.setSize (leftMeter().getWidth(), leftMeter().getHeight());
    silent.levelDb = -120.0f;

    processor.peakMaxLeft = 0.5f; // a lit meter first, so that an empty one shows
    editor->renderTick();
    ASSERT_FALSE (sameImages (painted (leftMeter()), painted (silent)));

    // Comparisons with a NaN are false, so a plain test for a large enough change would leave the
    // meter standing at -6 dB. The images below show that it empties instead.
    processor.peakMaxLeft = std::numeric_limits<float>::quiet_NaN();
    processor.peakMaxRight = std::numeric_limits<float>::quiet_NaN();
    editor->renderTick();

    EXPECT_EQ (text ("leftDbLabel"), "-99.9");
    EXPECT_EQ (text ("rightDbLabel"), "-99.9");
    EXPECT_EQ (colour ("leftDbLabel"), 0xff378addu);
    EXPECT_EQ (colour ("rightDbLabel"), 0xff5ba8e0u);
    EXPECT_TRUE (sameImages (painted (leftMeter()), painted (silent)));
}

TEST_F (EditorTest, MeterMovesOnlyForAChangeOfAtLeastATwentiethOfADecibel)
{
    // The two steps lie on either side of the 0.05 dB limit: 0.04 dB from -20 must leave the meter
    // as it is, and 0.06 dB must move it.
    const struct
    {
        float nextDb;
        bool moves;
    } cases[] { { -20.04f, false }, { -20.06f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.nextDb);
        processor.peakMaxLeft = juce::Decibels::decibelsToGain (-20.0f);
        editor->renderTick();
        const float shown = leftMeter().levelDb;
        ASSERT_NEAR (shown, -20.0f, 1.0e-4f);

        // Created after the first tick, so that the repaint for reaching -20 dB is not counted,
        // and gone at the end of each case.
        const RepaintCounter repaints (leftMeter());
        processor.peakMaxLeft = juce::Decibels::decibelsToGain (c.nextDb);
        editor->renderTick();

        // An exact comparison, because a meter that does not move keeps its very value instead of
        // taking on the slightly different one.
        EXPECT_EQ (leftMeter().levelDb != shown, c.moves);
        EXPECT_EQ (repaints.count > 0, c.moves);
    }
}

TEST_F (EditorTest, ElapsedTimeReadsInMinutesSecondsAndMilliseconds)
{
    // The time is rounded to whole milliseconds before it is split: 59.9996 s becomes 60000 ms and
    // reads 01:00.000, not 59 seconds and a thousand milliseconds. Minutes do not carry into
    // hours, so 3725.25 s is 62 * 60 + 5.25 and reads 62:05.250, and a negative time reads as
    // zero.
    const struct
    {
        double seconds;
        const char* text;
    } cases[] {
        { 0.0004, "00:00.000" },  { 0.0005, "00:00.001" },  { 59.9996, "01:00.000" }, { 3599.999, "59:59.999" },
        { 3600.0, "60:00.000" },  { 3725.25, "62:05.250" }, { 6000.0, "100:00.000" }, { -1.5, "00:00.000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        processor.elapsedSeconds = c.seconds;
        editor->renderTick();
        EXPECT_EQ (text ("elapsedTimeLabel"), c.text);
    }
}

TEST_F (EditorTest, FirstTickReplacesTheInitialReadoutsWithTheProcessorsValues)
{
    EXPECT_EQ (text ("loudnessValueLabel"), "---");
    EXPECT_EQ (text ("sampleRateLabel"), "0");

    editor->renderTick();

    // No audio has been processed yet, so this is the loudness the processor reports before any
    // signal.
    EXPECT_EQ (text ("loudnessValueLabel"), "-70.0");
    EXPECT_EQ (text ("sampleRateLabel"), "48000");
    EXPECT_EQ (text ("blockSizeLabel"), "480");
    EXPECT_EQ (text ("inputChannelsLabel"), "2");
}

TEST_F (EditorTest, ClipLightsFromALatchAndOnlyClipOrResetClearIt)
{
    processor.clipLeft = true;
    editor->renderTick();
    EXPECT_TRUE (clipButton().latched);

    click ("clipButton");
    EXPECT_FALSE (clipButton().latched);
    // The processor's latch has to go as well as the button's light, since the next tick would
    // light the button from it again.
    EXPECT_FALSE (processor.clipLeft.load());

    processor.clipRight = true;
    processor.peakHoldLeft = 0.7f;
    processor.peakHoldRight = 0.6f;
    editor->renderTick();
    EXPECT_TRUE (clipButton().latched);

    click ("resetButton");
    EXPECT_FALSE (clipButton().latched);
    EXPECT_FALSE (processor.clipRight.load());
    EXPECT_EQ (processor.peakHoldLeft.load(), 0.0f);
    EXPECT_EQ (processor.peakHoldRight.load(), 0.0f);

    // A reset clears the latch but does not disable it: a later clip lights the button as before.
    processor.clipLeft = true;
    editor->renderTick();
    EXPECT_TRUE (clipButton().latched);
}

TEST_F (EditorTest, FreezeStopsOnlyTheDisplaysRepaint)
{
    RepaintCounter displayRepaints (get<juce::Component> ("waveformDisplay"));
    RepaintCounter meterRepaints (leftMeter());

    // Each call supplies a new peak far from the last one, so the meter has a reason to repaint on
    // every tick and its count shows whether the tick still did its work.
    const auto tickWithPeak = [this] (float peak) {
        processor.peakMaxLeft = peak;
        editor->renderTick();
    };

    tickWithPeak (0.1f);
    EXPECT_EQ (displayRepaints.count, 1);

    click ("freezeButton");
    // Set to zero after the click, so that repaints caused by the click or by the tick before it
    // are left out.
    displayRepaints.count = meterRepaints.count = 0;
    tickWithPeak (0.9f);
    EXPECT_EQ (displayRepaints.count, 0);
    EXPECT_GT (meterRepaints.count, 0);
    EXPECT_EQ (text ("leftDbLabel"), "-0.9");

    click ("freezeButton");
    tickWithPeak (0.2f);
    // The count was still 0 after the frozen tick, so exactly 1 means that the display repaints
    // with the first tick after unfreezing and not already on the click.
    EXPECT_EQ (displayRepaints.count, 1);
}

//==============================================================================
// These open real windows on the (virtual) display.
using EditorLifecycleTest = EditorTest;

TEST_F (EditorLifecycleTest, TimerRunsAtThirtyHertzOnlyWhileTheEditorIsShowing)
{
    const auto& timer = Access::renderTimer (*editor);
    TestEnvironment::pumpMessages (30);
    // Pumping first gives a timer started by a queued message the chance to show itself; an editor
    // that is not on the desktop must not have one.
    EXPECT_FALSE (timer.isTimerRunning());

    editor->addToDesktop (0);
    editor->setVisible (true);
    EXPECT_TRUE (timer.isTimerRunning());
    // Thirty ticks a second as whole milliseconds: 1000 / 30 is 33.
    EXPECT_EQ (timer.getTimerInterval(), 33);

    editor->setVisible (false);
    EXPECT_FALSE (timer.isTimerRunning());

    editor->setVisible (true);
    EXPECT_TRUE (timer.isTimerRunning());
}

// A host may hide the window without telling JUCE, which goes on reporting the editor as showing.
TEST_F (EditorLifecycleTest, RefreshWaitsWhileTheWindowIsUnmappedAndThePaintThatShowsItAgainReadsWhatItMissed)
{
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_NE (editor->getPeer(), nullptr);
    // The window system's own handle, needed to hide the window without going through JUCE, which
    // therefore does not notice.
    auto* const window = editor->getPeer()->getNativeHandle();
    // Draws the editor and its children into an image at once, so the test decides when a paint
    // happens without waiting for the window system.
    const auto paint = [this] { editor->createComponentSnapshot (editor->getLocalBounds()); };

    TestEnvironment::setWindowMapped (window, false);
    RepaintCounter displayRepaints (get<juce::Component> ("waveformDisplay"));
    processor.peakMaxLeft = 0.9f;
    processor.peakMaxRight = 0.3f;
    editor->renderTick();
    // A control the host automates repaints part of the editor while its window is hidden.
    paint();

    EXPECT_TRUE (editor->isShowing());
    EXPECT_EQ (displayRepaints.count, 0);
    // The peaks must stay in the processor while nobody can see them. Taking them out here would
    // lose the loudest moment of the hidden time.
    EXPECT_EQ (processor.peakMaxLeft.load(), 0.9f);
    EXPECT_EQ (processor.peakMaxRight.load(), 0.3f);
    EXPECT_EQ (text ("leftDbLabel"), "-99.9");
    EXPECT_EQ (leftMeter().levelDb, -120.0f);

    // Shown again: the paint comes first, before any tick.
    TestEnvironment::setWindowMapped (window, true);
    paint();

    EXPECT_EQ (text ("leftDbLabel"), "-0.9");
    EXPECT_EQ (text ("rightDbLabel"), "-10.5");
    EXPECT_NEAR (leftMeter().levelDb, -0.915f, 1.0e-3f);
    // The paint has taken the peak out, just as a tick does, so the next tick shows only what came
    // after it.
    EXPECT_EQ (processor.peakMaxLeft.load(), 0.0f);

    processor.peakMaxLeft = 0.5f;
    editor->renderTick();
    EXPECT_EQ (text ("leftDbLabel"), "-6.0");
    // One request in all: the tick while hidden and the catching-up paint asked for none, and the
    // tick just above asked for one.
    EXPECT_EQ (displayRepaints.count, 1);
}

TEST_F (EditorLifecycleTest, CallsStillQueuedWhenTheEditorIsDestroyedDoNothing)
{
    engine_test::setParameter (processor, "display_mode", 3.0f);
    engine_test::setParameter (processor, "show_peak_hold", 0.0f);
    // Destroys the editor before any message is handled, so whatever the two changes queued for it
    // is still waiting.
    editor.reset();

    bool laterCallRan = false;
    // Posted after the others and handled in order, so once it has run, the calls queued before it
    // have had their turn too.
    juce::MessageManager::callAsync ([&laterCallRan] { laterCallRan = true; });
    TestEnvironment::pumpMessages (30);

    EXPECT_TRUE (laterCallRan);
}

TEST_F (EditorLifecycleTest, OpensAndClosesFiftyTimesWhileAudioIsProcessed)
{
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        auto block = engine_test::constantBlock (0.5f, -0.25f);
        while (! stop)
        {
            engine_test::process (processor, block);
            ++blocks;
        }
    });

    // Closes the fixture's editor, leaving the loop's window as the only one while the audio
    // thread keeps processing.
    editor.reset();
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        auto window = std::make_unique<OrvaneAudioProcessorEditor> (processor);
        window->addToDesktop (0);
        window->setVisible (true);
        // Every fifth window is given longer than the rest, so that editors are closed both soon
        // after opening and after more of their messages have been handled.
        TestEnvironment::pumpMessages (cycle % 5 == 0 ? 40 : 5);
        EXPECT_TRUE (Access::renderTimer (*window).isTimerRunning());
    }

    // Must come before the join, which otherwise would wait for a loop that does not end.
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
}
} // namespace
