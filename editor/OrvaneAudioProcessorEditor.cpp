// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/OrvaneAudioProcessorEditor.h"

#include "processor/ParameterReading.h"
#include "style/PanelBackground.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
// The floor under every linear level the editor turns into dB, so silence reads -120 dB.
constexpr float minimumLinearLevel = 1.0e-6f;

// A meter moves only when its level changes by this much; smaller steps would repaint it for
// nothing at 30 Hz.
constexpr float meterRepaintThresholdDb = 0.05f;

// The peak text stops here although peakToDb goes down to -120, so silence reads -99.9, the same
// text the labels start with.
constexpr float lowestPeakReadoutDb = -99.9f;

// Beyond this the millisecond count of the elapsed time would leave the int range.
constexpr double longestElapsedSeconds = (std::numeric_limits<int>::max() - 1) / 1000.0;

constexpr float readoutFontHeight = 10.0f;
constexpr float loudnessFontHeight = 11.0f;
constexpr float valueFontHeight = 12.5f;

const char* const displayModeId = "display_mode";
const char* const peakHoldId = "show_peak_hold";

// The result may be null. The callers test for that, so without the parameter a tab press changes
// nothing.
juce::AudioParameterChoice* findDisplayMode (juce::AudioProcessorValueTreeState& state)
{
    return ParameterReading::find<juce::AudioParameterChoice> (state, displayModeId);
}

// Sends no notification, since these labels only show values. JUCE repaints a label only when its
// text differs, so setting the same text on every tick costs little.
void setLabelText (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
}

// For labels whose first text is known here. The slider value labels are styled apart, because
// updateValueLabels writes their text.
void styleLabel (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Colour colour,
                 juce::Justification justification)
{
    setLabelText (label, text);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
}
} // namespace

namespace OrvaneReadouts
{
// Converts a linear peak to dB relative to 1.0: 1.0 gives 0, 0.5 gives about -6.02, and 0 is
// raised to the floor and gives -120. Peaks above 1.0 come out positive.
float peakToDb (float linearPeak)
{
    // std::max with the peak first keeps a NaN peak as NaN, which the meter draws as empty.
    return 20.0f * std::log10 (std::max (linearPeak, minimumLinearLevel));
}

juce::String peakText (float db)
{
    // The floor first, so that a NaN level reads as the floor.
    return juce::String (std::max (lowestPeakReadoutDb, db), 1);
}

// Shows the level as given, with one decimal and without the floor peakText applies: -23.04 reads
// -23.0.
juce::String loudnessText (float db)
{
    return juce::String (db, 1);
}

// Formats minutes, seconds and milliseconds: 75.25 s becomes 75250 ms and reads 01:15.250. Minutes
// do not roll over into hours, so one hour reads 60:00.000. A NaN fails the comparison and reads
// as zero.
juce::String elapsedTimeText (double seconds)
{
    // A host may place its play head before zero; such a time reads as zero.
    const double shown = seconds > 0.0 ? std::min (seconds, longestElapsedSeconds) : 0.0;
    // Adding a half rounds to the nearest millisecond, so 1.0006 s gives 1001. At the longest time
    // the sum is 2147483646.5, which still fits an int after truncation; that is why the limit
    // stays one below the maximum.
    const int milliseconds = (int) (shown * 1000.0 + 0.5);
    return juce::String::formatted ("%02d:%02d.%03d", milliseconds / 60000, (milliseconds / 1000) % 60,
                                    milliseconds % 1000);
}

// The unit follows the number without a space, so 2 with "s" reads 2.0s.
juce::String oneDecimalText (double value, const char* unit)
{
    return juce::String (value, 1) + unit;
}

// Halves round away from zero, so -17.5 reads -18dB. The value must be finite, because std::lround
// has no defined result for NaN or infinity.
juce::String wholeText (double value, const char* unit)
{
    return juce::String ((int) std::lround (value)) + unit;
}

// The plus sign is put on whatever the value, so this is meant for values that are not negative: 6
// reads +6dB and 0 reads +0dB.
juce::String signedWholeText (double value, const char* unit)
{
    return "+" + wholeText (value, unit);
}
} // namespace OrvaneReadouts

//==============================================================================
OrvaneAudioProcessorEditor::RenderTimer::RenderTimer (OrvaneAudioProcessorEditor& owner) : editor (&owner) {}

OrvaneAudioProcessorEditor::RenderTimer::~RenderTimer() = default;

// The pointer to the editor turns null when the editor is deleted, so a tick that finds it gone
// does nothing.
void OrvaneAudioProcessorEditor::RenderTimer::timerCallback()
{
    if (auto* owner = editor.getComponent())
        owner->renderTick();
}

//==============================================================================
OrvaneAudioProcessorEditor::OrvaneAudioProcessorEditor (OrvaneAudioProcessor& orvaneProcessor)
    : juce::AudioProcessorEditor (orvaneProcessor), audioProcessor (orvaneProcessor)
{
    // Comes before the look-and-feel and the labels, which are set up with fonts further down.
    loadEmbeddedTypefaces();

    customLookAndFeel = std::make_unique<OrvaneLookAndFeel>();
    setLookAndFeel (customLookAndFeel.get());
    setOpaque (true);

    // Created once here and kept, so that each paint only draws it.
    backgroundDrawable = PanelBackground::createEmbeddedDrawable();

    // The heap-made children must all exist before styling, attaching and the final setSize, since
    // those steps use their pointers without a null check.
    waveformDisplay = std::make_unique<OrvaneWaveformDisplay> (audioProcessor);
    leftMeter = std::make_unique<OrvanePeakMeter> (false);
    rightMeter = std::make_unique<OrvanePeakMeter> (true);

    waveTab = std::make_unique<OrvaneTabButton> ("WAVE");
    rmsTab = std::make_unique<OrvaneTabButton> ("RMS");
    peakTab = std::make_unique<OrvaneTabButton> ("PEAK");
    lissaTab = std::make_unique<OrvaneTabButton> ("LISSA");

    freezeButton = std::make_unique<juce::TextButton> ("FREEZE");
    clipButton.onClick = [this] { clearClipIndicator(); };

    gridToggle = std::make_unique<OrvaneToggleButton>();
    fillToggle = std::make_unique<OrvaneToggleButton>();
    peakHoldToggle = std::make_unique<OrvaneToggleButton>();
    // The same red as the hold time slider's thumb while holding is on, which ties the two
    // controls together.
    peakHoldToggle->setColour (OrvaneToggleButton::onColourId, Palette::alertRed);
    stereoLinkToggle = std::make_unique<OrvaneToggleButton>();

    headroomPresetBar = std::make_unique<OrvaneHeadroomPresetBar> (audioProcessor.apvts);

    styleButtons();
    // Reset clears the held peaks and the clip warning together, whereas the clip button clears
    // the warning alone.
    resetButton.onClick = [this] {
        audioProcessor.resetPeakHold();
        clearClipIndicator();
    };

    styleLabels();
    styleSliders();
    addChildren();
    attachControls();

    // The order matters: a value that is not a number must be replaced before the labels round it,
    // and the replacement sends no notification that would refresh them later.
    const auto showSliderValues = [this] {
        replaceNonNumberSliderValues();
        updateValueLabels();
    };
    // Installed after the attachments, so setting the first values from the parameters does not
    // run this. Any later change of one slider rewrites all eight value labels.
    for (auto* slider : sliders())
        slider->onValueChange = showSliderValues;

    // The attachments have already put the parameters' values into the controls, but no callback
    // has run for them yet, so the dependent displays are brought up to date by hand.
    showSliderValues();
    updatePeakHoldControls();
    headroomPresetBar->refreshSelection();

    installTabHandlers();
    syncDisplayModeTabs();
    followAutomatedControls();

    // An editor already on screen by the time the message loop runs gets its timer here.
    postToMessageThread (&OrvaneAudioProcessorEditor::updateTimerState);

    // Last, because setting the size calls resized, which places every child through its pointer.
    setSize (editorWidth, editorHeight);
}

// The timer stops first so that no tick reaches an editor being torn down. The look-and-feel is
// detached before its owner, a member, deletes it, since JUCE components hold only a plain
// reference to it.
OrvaneAudioProcessorEditor::~OrvaneAudioProcessorEditor()
{
    renderTimer.stopTimer();
    setLookAndFeel (nullptr);
}

void OrvaneAudioProcessorEditor::styleButtons()
{
    const auto dimText = Palette::textDim;

    // Freeze holds its own on or off state, which renderTick reads; no parameter stands behind it.
    // Reset below is a momentary button.
    freezeButton->setClickingTogglesState (true);
    freezeButton->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    freezeButton->setColour (juce::TextButton::textColourOffId, dimText);
    freezeButton->setColour (juce::TextButton::textColourOnId, dimText);

    resetButton.setClickingTogglesState (false);
    resetButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    resetButton.setColour (juce::TextButton::textColourOffId, dimText);
}

void OrvaneAudioProcessorEditor::styleLabels()
{
    const auto accent = Palette::accent, accentLight = Palette::accentLight;
    const auto dimText = Palette::textDim, brightText = Palette::textBright;
    const auto readoutFont = makeMonoFont (readoutFontHeight);

    // These texts are placeholders until the first refreshReadouts replaces the readings; the
    // title stays as it is.
    styleLabel (loudnessValueLabel, "---", makeMonoFont (loudnessFontHeight), accent, juce::Justification::centred);
    styleLabel (loudnessTitleLabel, "LOUDNESS", readoutFont, dimText, juce::Justification::centred);
    styleLabel (leftDbLabel, "-99.9", readoutFont, accent, juce::Justification::centred);
    styleLabel (rightDbLabel, "-99.9", readoutFont, accentLight, juce::Justification::centred);

    for (auto* status : { &sampleRateLabel, &blockSizeLabel, &inputChannelsLabel })
        styleLabel (*status, "0", readoutFont, dimText, juce::Justification::centredLeft);

    styleLabel (elapsedTimeLabel, "00:00.000", readoutFont, accent, juce::Justification::centredRight);

    for (auto* valueLabel : valueLabels())
    {
        // The hold time stands beside its slider in the header and is centred. The other values
        // are aligned right, to the edge where their sliders end.
        const bool isHoldTime = valueLabel == &holdTimeValueLabel;
        valueLabel->setFont (makeSoraFont (valueFontHeight));
        valueLabel->setColour (juce::Label::textColourId, brightText);
        valueLabel->setJustificationType (isHoldTime ? juce::Justification::centred
                                                     : juce::Justification::centredRight);
    }

    // Captions belong to the panel image; no label may steal a press from the control under it.
    for (auto* label : labels())
    {
        label->setEditable (false);
        label->setInterceptsMouseClicks (false, false);
    }
}

void OrvaneAudioProcessorEditor::styleSliders()
{
    for (auto* slider : sliders())
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setColour (juce::Slider::thumbColourId, Palette::accent);
        slider->setColour (juce::Slider::trackColourId, Palette::track);
    }

    // The sliders go without text boxes because separate labels show their values.
    for (auto* slider : sliders())
    {
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    }

    floorSlider.setTextValueSuffix (" dB");
    ceilingSlider.setTextValueSuffix (" dB");
}

void OrvaneAudioProcessorEditor::addChildren()
{
    for (auto* child : childrenInZOrder())
        addAndMakeVisible (child);
}

// Each attachment gives its control the parameter's present value and then keeps the two in step
// both ways. The slider attachments also set range and default, which replaceNonNumberSliderValues
// relies on.
void OrvaneAudioProcessorEditor::attachControls()
{
    auto& state = audioProcessor.apvts;

    const std::array<std::pair<const char*, juce::Slider*>, 4> viewSliders { {
        { "window_sec", &windowSlider },
        { "zoom", &zoomSlider },
        { "floor_db", &floorSlider },
        { "ceil_db", &ceilingSlider },
    } };

    // Runs parallel to the list above: entry i here keeps the attachment of slider i there, so a
    // new slider needs a place at the same position in both.
    std::unique_ptr<SliderAttachment>* const viewAttachments[] { &windowAttachment, &zoomAttachment,
                                                                 &floorAttachment, &ceilingAttachment };

    for (size_t i = 0; i < viewSliders.size(); ++i)
        *viewAttachments[i] = std::make_unique<SliderAttachment> (state, viewSliders[i].first, *viewSliders[i].second);

    headroomAttachment = std::make_unique<SliderAttachment> (state, "headroom_db", headroomSlider);
    gridAttachment = std::make_unique<ButtonAttachment> (state, "show_grid", *gridToggle);
    fillAttachment = std::make_unique<ButtonAttachment> (state, "show_fill", *fillToggle);
    peakHoldAttachment = std::make_unique<ButtonAttachment> (state, peakHoldId, *peakHoldToggle);
    stereoLinkAttachment = std::make_unique<ButtonAttachment> (state, "stereo_link", *stereoLinkToggle);
    attackAttachment = std::make_unique<SliderAttachment> (state, "attack_ms", attackSlider);
    releaseAttachment = std::make_unique<SliderAttachment> (state, "release_ms", releaseSlider);
    holdTimeAttachment = std::make_unique<SliderAttachment> (state, "hold_time_sec", holdTimeSlider);
}

// A host's automation reaches the controls on the audio thread. JUCE's attachments carry each change
// to the message thread in a message made once, where a call posted from here would allocate on the
// audio thread for every change, and the peak-hold controls follow their toggle, which its
// attachment sets on the message thread.
void OrvaneAudioProcessorEditor::followAutomatedControls()
{
    // The button attachment sets the toggle with a notification, which calls onClick, so this one
    // handler serves automation as well as presses.
    peakHoldToggle->onClick = [this] { updatePeakHoldControls(); };

    // The value passed in is ignored; syncDisplayModeTabs reads the parameter again, so every path
    // to the tabs follows the same rules.
    if (auto* mode = findDisplayMode (audioProcessor.apvts))
        displayModeAttachment = std::make_unique<juce::ParameterAttachment> (*mode, [this] (float) { syncDisplayModeTabs(); });
}

void OrvaneAudioProcessorEditor::installTabHandlers()
{
    const auto tabButtons = tabs();

    // The index is captured by value and doubles as the choice index of the display mode, so the
    // tabs must stand in the order of the parameter's choices.
    for (size_t index = 0; index < tabButtons.size(); ++index)
        tabButtons[index]->onClick = [this, index] { selectDisplayMode ((int) index); };
}

//==============================================================================
void OrvaneAudioProcessorEditor::visibilityChanged() { updateTimerState(); }

// Being put into a window or taken out of it changes whether the editor is showing without
// touching its own visibility, so both callbacks are needed.
void OrvaneAudioProcessorEditor::parentHierarchyChanged() { updateTimerState(); }

// May be called any number of times. A running timer is left alone, which also keeps the slower
// rate setRefreshPaused may have given it.
void OrvaneAudioProcessorEditor::updateTimerState()
{
    if (! isShowing())
        renderTimer.stopTimer();
    else if (! renderTimer.isTimerRunning())
        renderTimer.startTimerHz (refreshRateHz);
}

// Runs the given member function later from the message loop. The safe pointer covers an editor
// deleted before the message arrives, in which case nothing is called.
void OrvaneAudioProcessorEditor::postToMessageThread (void (OrvaneAudioProcessorEditor::*update)())
{
    juce::MessageManager::callAsync (
        [editor = juce::Component::SafePointer<OrvaneAudioProcessorEditor> (this), update] {
            if (auto* owner = editor.getComponent())
                (owner->*update)();
        });
}

//==============================================================================
void OrvaneAudioProcessorEditor::selectDisplayMode (int index)
{
    // The gesture brackets the change so that the host sees one complete edit. The host takes
    // values from 0 to 1, hence the conversion: with four choices, index 2 goes out as about
    // 0.667.
    if (auto* mode = findDisplayMode (audioProcessor.apvts))
    {
        mode->beginChangeGesture();
        mode->setValueNotifyingHost (mode->convertTo0to1 ((float) index));
        mode->endChangeGesture();
    }

    // Called directly as well, because pressing the tab that is already selected changes no
    // parameter and so brings no callback from the attachment.
    syncDisplayModeTabs();
}

void OrvaneAudioProcessorEditor::syncDisplayModeTabs()
{
    const auto* mode = findDisplayMode (audioProcessor.apvts);
    if (mode == nullptr)
        return;

    // JUCE makes getDefaultValue private in AudioParameterChoice, so it is called through the base
    // class, where it is public.
    const juce::RangedAudioParameter& ranged = *mode;
    // The default is stored between 0 and 1; it is converted back and rounded to a choice index,
    // which is then the fallback for the read below.
    const int defaultIndex = juce::roundToInt (ranged.convertFrom0to1 (ranged.getDefaultValue()));
    const int index = ParameterReading::readChoice (audioProcessor.apvts, displayModeId, defaultIndex);
    const auto tabButtons = tabs();

    // Lights the tab whose position equals the index and puts out the rest. No notification is
    // sent, so the tabs' click handlers do not run and write the mode back to the parameter.
    for (size_t i = 0; i < tabButtons.size(); ++i)
        tabButtons[i]->setToggleState ((int) i == index, juce::dontSendNotification);
}

// Puts the default in place of a NaN or infinite value. Without a notification the slider does not
// call back into this function, and its attachment does not pass the replacement on to the
// parameter.
void OrvaneAudioProcessorEditor::replaceNonNumberSliderValues()
{
    // The attachment sets each slider's double-click value to its parameter's default.
    for (auto* slider : sliders())
        if (! std::isfinite (slider->getValue()))
            slider->setValue (slider->getDoubleClickReturnValue(), juce::dontSendNotification);
}

// Expects finite slider values, so replaceNonNumberSliderValues runs before it. Unchanged labels
// are simply given the same text again.
void OrvaneAudioProcessorEditor::updateValueLabels()
{
    using namespace OrvaneReadouts;

    setLabelText (windowValueLabel, oneDecimalText (windowSlider.getValue(), "s"));
    setLabelText (zoomValueLabel, oneDecimalText (zoomSlider.getValue(), "x"));
    setLabelText (floorValueLabel, wholeText (floorSlider.getValue(), "dB"));
    setLabelText (ceilingValueLabel, signedWholeText (ceilingSlider.getValue(), "dB"));
    setLabelText (headroomValueLabel, wholeText (headroomSlider.getValue(), "dB"));
    setLabelText (attackValueLabel, wholeText (attackSlider.getValue(), "ms"));
    setLabelText (releaseValueLabel, wholeText (releaseSlider.getValue(), "ms"));
    setLabelText (holdTimeValueLabel, oneDecimalText (holdTimeSlider.getValue(), "s"));
}

// The hold time means something only while peaks are held, so its slider is disabled and greyed
// otherwise. The state is read from the toggle, which must therefore be up to date when this is
// called.
void OrvaneAudioProcessorEditor::updatePeakHoldControls()
{
    const bool holding = peakHoldToggle->getToggleState();
    holdTimeSlider.setEnabled (holding);
    holdTimeSlider.setColour (juce::Slider::thumbColourId,
                              holding ? Palette::alertRed : Palette::inactiveGrey);
}

// Both sides must be cleared. If the processor's latches stayed set, the next refresh would light
// the button again.
void OrvaneAudioProcessorEditor::clearClipIndicator()
{
    audioProcessor.clearClipLatches();
    clipButton.latched = false;
    clipButton.repaint();
}

//==============================================================================
void OrvaneAudioProcessorEditor::renderTick()
{
    // A host may hide the window without a word to the plug-in, and keep it hidden for the rest of
    // the session: painting it would cost as much as an open one.
    if (! windowViewability.isViewable (*this))
    {
        // Returns before the readouts are read, so the peaks gathered while hidden are left in the
        // processor for the first refresh once the window is seen again.
        setRefreshPaused (true);
        return;
    }

    setRefreshPaused (false);
    refreshReadouts();

    // Freezing withholds just this repaint; the meters and readouts refreshed above go on moving.
    if (! freezeButton->getToggleState())
        waveformDisplay->repaint();
}

// The window server's exposure of the window is the first sign that it is seen again, often before
// the next tick. This paint's children draw after it, so they draw what is read here; the labels
// and meters it changes are painted once more with the next paint, which is cheap beside a stale
// frame. The window is asked again because a paint can also come from a control the host automates
// while the window is still hidden, and a look then would spend the peaks of the hidden time.
void OrvaneAudioProcessorEditor::resumeRefreshIfShownAgain()
{
    // The flag is tested first, so an ordinary paint does not ask about the window at all.
    if (refreshPaused && windowViewability.isViewable (*this))
    {
        setRefreshPaused (false);
        refreshReadouts();
    }
}

// While the window is hidden the timer only asks now and then whether it is seen again, a fallback
// for a window server that exposes nothing when it maps the window: each tick wakes the host's
// interface thread, for as long as the session runs.
void OrvaneAudioProcessorEditor::setRefreshPaused (bool paused)
{
    refreshPaused = paused;

    // Whole-number division, as in startTimerHz: 30 Hz gives 33 ms both ways, so a timer already
    // at the normal rate compares equal below.
    const int intervalMilliseconds = 1000 / (paused ? hiddenWindowPollRateHz : refreshRateHz);
    // Restarting a timer begins its wait anew, so it is done only when the interval really
    // changes. A stopped timer stays stopped; starting it is left to updateTimerState.
    if (renderTimer.isTimerRunning() && renderTimer.getTimerInterval() != intervalMilliseconds)
        renderTimer.startTimer (intervalMilliseconds);
}

// Called by the timer tick and by the first paint after the window is seen again. Reading the
// peaks uses them up, so call it only when the result will be shown.
void OrvaneAudioProcessorEditor::refreshReadouts()
{
    using namespace OrvaneReadouts;

    headroomPresetBar->refreshSelection();

    // The exchange reads the peak and resets it to zero in one step, so a peak the audio thread
    // stores at that moment is not wiped unseen. Each refresh thus starts a new peak interval.
    const float leftDb = peakToDb (audioProcessor.peakMaxLeft.exchange (0.0f));
    const float rightDb = peakToDb (audioProcessor.peakMaxRight.exchange (0.0f));

    for (auto [meter, db] : { std::pair { leftMeter.get(), leftDb }, std::pair { rightMeter.get(), rightDb } })
    {
        const float change = std::abs (db - meter->levelDb);

        // Written as a negation so that a NaN difference counts as a change. Small steps still add
        // up, because the stored level moves only when drawn: from -12.00 a step to -12.03 is
        // skipped, but -12.06 is then 0.06 away and is drawn.
        if (! (change < meterRepaintThresholdDb))
        {
            meter->levelDb = db;
            meter->repaint();
        }
    }

    leftDbLabel.setColour (juce::Label::textColourId, levelColour (leftDb, Palette::accent));
    rightDbLabel.setColour (juce::Label::textColourId, levelColour (rightDb, Palette::accentLight));
    setLabelText (leftDbLabel, peakText (leftDb));
    setLabelText (rightDbLabel, peakText (rightDb));

    // Either channel lights the button, which is repainted once, at the moment it latches. It
    // stays lit until clearClipIndicator, however short the clip was.
    if ((audioProcessor.clipLeft.load() || audioProcessor.clipRight.load()) && ! clipButton.latched)
    {
        clipButton.latched = true;
        clipButton.repaint();
    }

    // These are read again on every refresh, since a host can change the rate, block size or
    // channels while the editor is open.
    setLabelText (sampleRateLabel, juce::String ((int) audioProcessor.getSampleRate()));
    setLabelText (blockSizeLabel, juce::String (audioProcessor.getBlockSize()));
    setLabelText (inputChannelsLabel, juce::String (audioProcessor.getTotalNumInputChannels()));
    setLabelText (elapsedTimeLabel, elapsedTimeText (audioProcessor.elapsedSeconds.load()));
    setLabelText (loudnessValueLabel, loudnessText (audioProcessor.loudnessDb.load()));
}

//==============================================================================
void OrvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    resumeRefreshIfShownAgain();
    PanelBackground::paint (g, backgroundDrawable.get(), getLocalBounds());
}

void OrvaneAudioProcessorEditor::resized()
{
    // Fixed positions as x, y, width and height, independent of the component's actual size. Some
    // overlap: the zoom value's label covers rows 103 to 116, while the window slider above it
    // reaches row 113. This works because labels let mouse clicks through. Each child in
    // childrenInZOrder has its entry here; one without would keep an empty size and not show.
    const std::pair<juce::Component*, juce::Rectangle<int>> placements[] {
        // header
        { waveTab.get(), { 200, 10, 52, 24 } },
        { rmsTab.get(), { 252, 10, 44, 24 } },
        { peakTab.get(), { 296, 10, 52, 24 } },
        { lissaTab.get(), { 348, 10, 52, 24 } },
        { peakHoldToggle.get(), { 406, 10, 90, 24 } },
        { &holdTimeSlider, { 500, 16, 58, 12 } },
        { &holdTimeValueLabel, { 562, 16, 42, 14 } },
        { &clipButton, { 608, 10, 54, 24 } },
        { freezeButton.get(), { 665, 10, 54, 24 } },
        { &resetButton, { 723, 10, 50, 24 } },
        // left column
        { &windowValueLabel, { 94, 77, 52, 14 } },
        { &windowSlider, { 14, 90, 132, 24 } },
        { &zoomValueLabel, { 94, 103, 52, 14 } },
        { &zoomSlider, { 14, 116, 132, 24 } },
        { &floorValueLabel, { 94, 161, 52, 14 } },
        { &floorSlider, { 14, 173, 132, 24 } },
        { &ceilingValueLabel, { 94, 187, 52, 14 } },
        { &ceilingSlider, { 14, 197, 132, 24 } },
        { headroomPresetBar.get(), { 14, 240, 132, 16 } },
        { &headroomValueLabel, { 94, 267, 52, 14 } },
        { &headroomSlider, { 14, 274, 132, 24 } },
        { gridToggle.get(), { 14, 314, 132, 20 } },
        { fillToggle.get(), { 14, 332, 132, 20 } },
        { stereoLinkToggle.get(), { 14, 350, 132, 20 } },
        { &attackValueLabel, { 94, 390, 52, 14 } },
        { &attackSlider, { 14, 403, 132, 24 } },
        { &releaseValueLabel, { 94, 412, 52, 14 } },
        { &releaseSlider, { 14, 425, 132, 24 } },
        // display and right column
        { waveformDisplay.get(), { 160, 44, 560, 418 } },
        { leftMeter.get(), { 730, 90, 26, 286 } },
        { rightMeter.get(), { 762, 90, 26, 286 } },
        { &leftDbLabel, { 727, 379, 32, 13 } },
        { &rightDbLabel, { 759, 379, 32, 13 } },
        { &loudnessValueLabel, { 720, 402, 80, 16 } },
        { &loudnessTitleLabel, { 720, 416, 80, 14 } },
        // status bar
        { &sampleRateLabel, { 20, 465, 35, 12 } },
        { &blockSizeLabel, { 100, 465, 36, 12 } },
        { &inputChannelsLabel, { 150, 465, 44, 12 } },
        { &elapsedTimeLabel, { 688, 465, 100, 12 } },
    };

    for (const auto& [child, bounds] : placements)
        child->setBounds (bounds);
}

//==============================================================================
std::array<juce::Slider*, 8> OrvaneAudioProcessorEditor::sliders()
{
    // The array's size must match the list: with fewer entries than the stated 8, the rest would
    // be null pointers, which the loops over this array do not check for.
    return { &windowSlider, &zoomSlider, &floorSlider, &ceilingSlider,
             &headroomSlider, &attackSlider, &releaseSlider, &holdTimeSlider };
}

std::array<OrvaneTabButton*, 4> OrvaneAudioProcessorEditor::tabs()
{
    // The position is the display mode's index: 0 WAVE, 1 RMS, 2 PEAK, 3 LISSA. Reordering these
    // entries would make a tab select another mode than its caption says.
    return { waveTab.get(), rmsTab.get(), peakTab.get(), lissaTab.get() };
}

std::array<juce::Label*, 8> OrvaneAudioProcessorEditor::valueLabels()
{
    // The labels updateValueLabels fills from the sliders. They also appear in labels(), which
    // makes them ignore the mouse.
    return { &windowValueLabel, &zoomValueLabel, &floorValueLabel, &ceilingValueLabel,
             &headroomValueLabel, &attackValueLabel, &releaseValueLabel, &holdTimeValueLabel };
}

std::array<juce::Label*, 16> OrvaneAudioProcessorEditor::labels()
{
    // All the labels, the eight slider values included. A new label belongs here too, or it would
    // take presses meant for a control beneath it.
    return { &loudnessValueLabel, &loudnessTitleLabel, &leftDbLabel, &rightDbLabel,
             &windowValueLabel, &zoomValueLabel, &floorValueLabel, &ceilingValueLabel,
             &headroomValueLabel, &attackValueLabel, &releaseValueLabel, &holdTimeValueLabel,
             &sampleRateLabel, &blockSizeLabel, &inputChannelsLabel, &elapsedTimeLabel };
}

std::array<juce::Component*, 39> OrvaneAudioProcessorEditor::childrenInZOrder()
{
    // Later entries lie in front and get the mouse first where controls overlap: the fill toggle
    // starts at row 332 while the grid toggle reaches row 333, so presses on those two rows go to
    // fill. The labels come last so that the sliders do not paint over their text.
    return { waveformDisplay.get(), leftMeter.get(), rightMeter.get(),
             waveTab.get(), rmsTab.get(), peakTab.get(), lissaTab.get(),
             &clipButton, freezeButton.get(), &resetButton,
             &windowSlider, &zoomSlider, &floorSlider, &ceilingSlider,
             headroomPresetBar.get(), &headroomSlider,
             gridToggle.get(), fillToggle.get(), peakHoldToggle.get(), stereoLinkToggle.get(),
             &attackSlider, &releaseSlider, &holdTimeSlider,
             &holdTimeValueLabel, &loudnessValueLabel, &loudnessTitleLabel, &leftDbLabel, &rightDbLabel,
             &windowValueLabel, &zoomValueLabel, &floorValueLabel, &ceilingValueLabel, &headroomValueLabel,
             &attackValueLabel, &releaseValueLabel,
             &sampleRateLabel, &blockSizeLabel, &inputChannelsLabel, &elapsedTimeLabel };
}
