// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/OrvaneAudioProcessor.h"

#include <gtest/gtest.h>

TEST (OrvaneAudioProcessor, AnswersHostQueries)
{
    OrvaneAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "ORVANE");
    EXPECT_EQ (processor.getParameters().size(), 13);
}
