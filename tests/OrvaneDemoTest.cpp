// SPDX-License-Identifier: GPL-3.0-or-later
// The demonstration tool, run as a user runs it.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// A well-formed WAV file of 16-bit stereo at 48 kHz whose data chunk is empty.
const unsigned char emptyWav[] { 'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                 1, 0, 2, 0, 0x80, 0xbb, 0, 0, 0x00, 0xee, 0x02, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a',
                                 0, 0, 0, 0 };

struct Run
{
    // Also -1 when the process could not be started, in which case output holds the reason.
    int exitCode;
    juce::String output;
};

// Runs the tool to its end and returns standard output and standard error merged in one string, so
// tests can't tell which stream a message came from.
Run runDemo (const juce::StringArray& arguments)
{
    juce::StringArray command { ORVANE_DEMO_PATH };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " ORVANE_DEMO_PATH };

    // The output is drained before the wait, because a child that fills its pipe would block and
    // never exit. The exit code is read last, as it means nothing while the process is still
    // running.
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

class DemoTest : public testing::Test
{
protected:
    juce::File file (const char* name) const { return folder.getFile().getChildFile (name); }

    // This is only a unique path at first; nothing exists there until a test or the tool creates
    // it. Here it serves as a directory, and file() names entries inside it.
    juce::TemporaryFile folder;
};

TEST_F (DemoTest, BuiltInSignalGivesFourPicturesAndReadingsThatMatchIt)
{
    // The output directory is not created beforehand, so the pictures can only be found later if
    // the tool makes it.
    const auto run = runDemo ({ "--seconds", "2", "--block-size", "480", "--out", folder.getFile().getFullPathName() });

    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("in blocks of 480 samples, the display showing 2 s")) << run.output;

    for (const auto* mode : { "wave", "rms", "peak", "lissa" })
    {
        SCOPED_TRACE (mode);
        // A missing or unreadable picture loads as an invalid image, and the assertion after it
        // ends the test before any pixel is read.
        const auto picture = juce::ImageFileFormat::loadFrom (file ((juce::String ("orvane-") + mode + ".png").toRawUTF8()));
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 800, 480));
        // The burst above full scale has lit the clip indicator, drawn in the clip red.
        EXPECT_EQ (picture.getPixelAt (612, 22).getARGB(), 0xffe84b3du);
    }

    // The left burst reaches 1.2 (+1.6 dB) and latches the left clip only; 2 s of audio elapsed.
    EXPECT_TRUE (run.output.contains ("highest peak:      L +1.6 dB")) << run.output;
    // The decibel figure is 20 * log10 (1.2) = 1.58, shown to one decimal place.
    EXPECT_TRUE (run.output.contains ("held peak:         L +1.6 dB")) << run.output;
    EXPECT_TRUE (run.output.contains ("elapsed time:      00:02.000")) << run.output;
    EXPECT_TRUE (run.output.contains ("clip latch:        L on, R off")) << run.output;
}

TEST_F (DemoTest, BadInputGetsOneLineAndANonZeroExit)
{
    // The directory has to exist before the two input files can be written into it.
    ASSERT_TRUE (folder.getFile().createDirectory());
    file ("text.wav").replaceWithText ("not audio");

    // sizeof gives the full 44 bytes because emptyWav is an array, not a pointer. The size field
    // in its header is 36, which is 44 less the 8 bytes before the counted part.
    ASSERT_TRUE (file ("empty.wav").replaceWithData (emptyWav, sizeof (emptyWav)));

    // Exit code 1 goes with an input file that can't be used, and 2 with a bad command line. The
    // windows 31 and 0.4 fall just outside the two ends of the range. A lone "--colour" must be
    // reported as unknown, not as lacking a value, while a lone "--out" is known and does lack
    // one. The "--bogus" case shows that a valid option ahead of it doesn't hide the error.
    const struct
    {
        juce::StringArray arguments;
        const char* message;
        int exitCode;
    } cases[] {
        { { file ("missing.wav").getFullPathName() }, "no such file", 1 },
        { { file ("text.wav").getFullPathName() }, "not a WAV, AIFF or FLAC file", 1 },
        { { file ("empty.wav").getFullPathName() }, "holds no audio", 1 },
        { { "--block-size", "0" }, "--block-size needs a whole number from 16 to 8192", 2 },
        { { "--seconds", "two" }, "--seconds needs a length from 0.5 to 600 seconds", 2 },
        { { "--window", "31" }, "--window needs a window from 0.5 to 30 seconds", 2 },
        { { "--window", "0.4" }, "--window needs a window from 0.5 to 30 seconds", 2 },
        { { "--colour", "blue" }, "unknown option '--colour'", 2 },
        { { "--colour" }, "unknown option '--colour'", 2 },
        { { "--seconds", "2", "--bogus" }, "unknown option '--bogus'", 2 },
        { { "--out" }, "--out needs a value", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = runDemo (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_TRUE (run.output.startsWith ("orvane-demo: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // The first newline must also be the last character, which means exactly one line. Empty
        // output would pass here, since both sides would be -1, but it fails the prefix check
        // above.
        EXPECT_EQ (run.output.indexOfChar ('\n'), run.output.length() - 1) << run.output;
    }
}
} // namespace
