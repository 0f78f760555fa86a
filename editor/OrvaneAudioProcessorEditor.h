// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/OrvaneWaveformDisplay.h"
#include "editor/WindowViewability.h"
#include "processor/OrvaneAudioProcessor.h"
#include "style/OrvaneClipButton.h"
#include "style/OrvaneHeadroomPresetBar.h"
#include "style/OrvaneLookAndFeel.h"
#include "style/OrvanePeakMeter.h"
#include "style/OrvaneTabButton.h"
#include "style/OrvaneToggleButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The texts the editor shows, apart from the components that show them, so that every format
// can be checked without building a window.
namespace OrvaneReadouts
{
// Linear peak to dB; silence reads -120 dB and a NaN peak stays NaN.
float peakToDb (float linearPeak);

// A peak readout: one decimal, never below -99.9, no unit.
juce::String peakText (float db);

// The loudness readout: one decimal, no clamp and no unit.
juce::String loudnessText (float db);

// Minutes, seconds and milliseconds ("62:05.250"); minutes never wrap into hours.
juce::String elapsedTimeText (double seconds);

// Value labels: "2.0s", "0.1x", "-60dB", "+6dB", "10ms" and so on.
juce::String oneDecimalText (double value, const char* unit);
juce::String wholeText (double value, const char* unit);
juce::String signedWholeText (double value, const char* unit);
} // namespace OrvaneReadouts

// The plug-in's window: a fixed 800 x 480 panel over the embedded panel image, with the main
// display, two meters, the display-mode tabs, the header buttons, the sidebar controls and the
// readouts. A 30 Hz timer polls the processor's readings while the window is showing.
class OrvaneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int editorWidth = 800;
    static constexpr int editorHeight = 480;
    static constexpr int refreshRateHz = 30;
    // How often a hidden window asks whether it is seen again.
    static constexpr int hiddenWindowPollRateHz = 4;

    explicit OrvaneAudioProcessorEditor (OrvaneAudioProcessor& orvaneProcessor);
    ~OrvaneAudioProcessorEditor() override;

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Runs the timer at 30 Hz while the editor is on screen and stops it otherwise.
    void updateTimerState();

    // One refresh: meters, readouts, clip indicator, status line, and the display unless frozen.
    // While no one can see the window, it does nothing, and the peaks keep rising until it is seen.
    void renderTick();

    void syncDisplayModeTabs();
    void updateValueLabels();
    void updatePeakHoldControls();

private:
    class RenderTimer : public juce::Timer
    {
    public:
        explicit RenderTimer (OrvaneAudioProcessorEditor& owner);
        ~RenderTimer() override;

        void timerCallback() override;

    private:
        juce::Component::SafePointer<OrvaneAudioProcessorEditor> editor;
    };

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void styleButtons();
    void styleLabels();
    void styleSliders();
    void addChildren();
    void attachControls();
    void installTabHandlers();
    void followAutomatedControls();

    // JUCE's slider attachment passes on a NaN a host sets, and a slider holding NaN re-posts its
    // value to itself for ever (NaN never equals itself), keeping the message thread busy. Such a
    // slider shows its parameter's default instead, the value the engine and the display read, until
    // the host sets a number again; without a notification, as the parameter itself is not changed.
    void replaceNonNumberSliderValues();

    // Everything a refresh shows but the display.
    void refreshReadouts();

    // The first paint after a hidden window is shown again would show what was read before it was
    // hidden: it takes the readings first.
    void resumeRefreshIfShownAgain();
    void setRefreshPaused (bool paused);

    void selectDisplayMode (int index);
    void clearClipIndicator();
    void postToMessageThread (void (OrvaneAudioProcessorEditor::*update)());

    std::array<juce::Slider*, 8> sliders();
    std::array<OrvaneTabButton*, 4> tabs();
    std::array<juce::Label*, 8> valueLabels();
    std::array<juce::Label*, 16> labels();
    std::array<juce::Component*, 39> childrenInZOrder();

    OrvaneAudioProcessor& audioProcessor;

    std::unique_ptr<OrvaneLookAndFeel> customLookAndFeel;
    std::unique_ptr<juce::Drawable> backgroundDrawable;

    std::unique_ptr<OrvaneWaveformDisplay> waveformDisplay;
    std::unique_ptr<OrvanePeakMeter> leftMeter, rightMeter;
    std::unique_ptr<OrvaneTabButton> waveTab, rmsTab, peakTab, lissaTab;
    std::unique_ptr<juce::TextButton> freezeButton;
    OrvaneClipButton clipButton { "CLIP" };
    juce::TextButton resetButton { "RESET" };
    juce::Slider windowSlider, zoomSlider, floorSlider, ceilingSlider;
    std::unique_ptr<OrvaneHeadroomPresetBar> headroomPresetBar;
    juce::Slider headroomSlider;
    std::unique_ptr<OrvaneToggleButton> gridToggle, fillToggle, peakHoldToggle, stereoLinkToggle;
    juce::Slider attackSlider, releaseSlider, holdTimeSlider;

    juce::Label loudnessValueLabel, loudnessTitleLabel, leftDbLabel, rightDbLabel;
    juce::Label windowValueLabel, zoomValueLabel, floorValueLabel, ceilingValueLabel, headroomValueLabel;
    juce::Label attackValueLabel, releaseValueLabel, holdTimeValueLabel;
    juce::Label sampleRateLabel, blockSizeLabel, inputChannelsLabel, elapsedTimeLabel;

    WindowViewability windowViewability;
    bool refreshPaused = false;

    RenderTimer renderTimer { *this };

    std::unique_ptr<SliderAttachment> windowAttachment, zoomAttachment, floorAttachment, ceilingAttachment,
        headroomAttachment;
    std::unique_ptr<ButtonAttachment> gridAttachment, fillAttachment, peakHoldAttachment, stereoLinkAttachment;
    std::unique_ptr<SliderAttachment> attackAttachment, releaseAttachment, holdTimeAttachment;
    std::unique_ptr<juce::ParameterAttachment> displayModeAttachment;

    // Tests reach the children through this one door instead of a public member list.
    friend struct OrvaneAudioProcessorEditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneAudioProcessorEditor)
};
