// SPDX-License-Identifier: GPL-3.0-or-later
// JUCE includes <jpeglib.h> inside a namespace of its own and then names that namespace's `boolean`. The
// library's Windows configuration declares `boolean` (an unsigned char, as it was built) only where
// windows.h has not declared it already, which it has by then: declared here, inside JUCE's namespace,
// as the same type.
typedef unsigned char boolean;
#include_next <jpeglib.h>
