// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

// JUCE 8 builds fonts from juce::FontOptions, which JUCE 7 lacks; every font of the product and its
// tools is made here so the two versions give the same font. The height is the font's full pixel
// height (ascent plus descent), not a point size.

inline juce::Font fontFromTypeface (const juce::Typeface::Ptr& typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
#else
    return juce::Font (typeface).withHeight (height);
#endif
}

inline juce::Font fontFromName (const juce::String& typefaceName, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typefaceName, height, juce::Font::plain));
#else
    return juce::Font (typefaceName, height, juce::Font::plain);
#endif
}

// The glyphs at their own advances, without the font's kerning. JUCE 8 shapes text and kerns it from
// the font's positioning table; JUCE 7 reads only the old kerning table, which the product's fonts do
// not have. Without kerning, both lay a text out alike.
inline juce::Font unkernedFontFromTypeface (const juce::Typeface::Ptr& typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (height).withFeatureDisabled ("kern"));
#else
    return fontFromTypeface (typeface, height);
#endif
}
