// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's background: the embedded panel image, or a flat panel when the image cannot be read.
// The editor parses the image once, keeps the drawable, and paints with it:
//
//     backgroundDrawable = PanelBackground::createEmbeddedDrawable();    // constructor
//     PanelBackground::paint (g, backgroundDrawable.get(), getLocalBounds());    // paint
namespace PanelBackground
{
// The drawable of an SVG document, or nullptr when the data does not parse as XML.
std::unique_ptr<juce::Drawable> createDrawable (const void* svgData, size_t sizeInBytes);

// The drawable of the embedded panel image.
std::unique_ptr<juce::Drawable> createEmbeddedDrawable();

// Draws the image stretched over the bounds (one to one at the editor's size), or without an image
// the flat fallback: the background colour with a faint 1-pixel border.
void paint (juce::Graphics& g, const juce::Drawable* drawable, juce::Rectangle<int> bounds);
} // namespace PanelBackground
