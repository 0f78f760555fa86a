// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the editor's panel image, VuMeterBackground.svg. Every text is laid out in the real font and
// written as its glyph outlines, so the image needs no font wherever it is drawn and looks the same
// everywhere. The output depends only on the two font files: the same fonts give the same bytes, built
// on JUCE 7 or JUCE 8.
//
// usage: orvane_panel_generator <monospaced font> <bold sans-serif font> <output.svg>

#include "style/JuceFontCompat.h"

#include <iostream>

namespace
{
constexpr int panelWidth = 800;
constexpr int panelHeight = 480;

// Every number in the file is rounded to this many decimals: a hundredth of a pixel is invisible and
// keeps the file small.
constexpr int decimals = 2;
constexpr int logoDecimals = 3; // the logo's trace is drawn to the thousandth

namespace Ink
{
const char* const panel = "#0A0A0B";
const char* const band = "#111114";
const char* const logoBox = "#0D1218";
const char* const accent = "#378ADD";
const char* const accentLight = "#5BA8E0";
const char* const caption = "#4A6070";
const char* const label = "#C8D8E8";
const char* const productName = "#E8E8E8";
} // namespace Ink

// Opacities of the faint blue: rules, borders and frames; the section rules; the display's lines.
constexpr double ruleOpacity = 0.18;
constexpr double sectionRuleOpacity = 0.12;
constexpr double displayLineOpacity = 0.07;

//==============================================================================
juce::String number (double value, int places = decimals)
{
    auto text = juce::String (value, places);

    while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
        text = text.dropLastCharacters (1);

    return text == "-0" ? juce::String ("0") : text;
}

juce::String attribute (const char* name, const juce::String& value)
{
    return juce::String (" ") + name + "=\"" + value + "\"";
}

juce::String fill (const char* colour, double opacity = 1.0)
{
    auto paint = attribute ("fill", colour);

    if (opacity < 1.0)
        paint << attribute ("fill-opacity", number (opacity));

    return paint;
}

juce::String stroke (const char* colour, double opacity = 1.0, double width = 1.0)
{
    auto paint = attribute ("stroke", colour) + attribute ("stroke-width", number (width));

    if (opacity < 1.0)
        paint << attribute ("stroke-opacity", number (opacity));

    return paint;
}

juce::String outline (const char* colour, double opacity = 1.0, double width = 1.0)
{
    return attribute ("fill", "none") + stroke (colour, opacity, width);
}

juce::String rect (juce::Rectangle<double> area, const juce::String& paint, double cornerRadius = 0.0)
{
    auto element = juce::String ("<rect") + attribute ("x", number (area.getX())) + attribute ("y", number (area.getY()))
                   + attribute ("width", number (area.getWidth())) + attribute ("height", number (area.getHeight()));

    if (cornerRadius > 0.0)
        element << attribute ("rx", number (cornerRadius));

    return element + paint + "/>\n";
}

juce::Rectangle<double> span (double left, double top, double right, double bottom)
{
    return juce::Rectangle<double>::leftTopRightBottom (left, top, right, bottom);
}

// A 1-pixel line covers the pixel row it names, so it is stroked through the row's centre.
juce::String horizontalLine (double left, double right, double row, const juce::String& paint)
{
    const auto y = number (row + 0.5);
    return "<path" + attribute ("d", "M" + number (left) + " " + y + "H" + number (right)) + paint + "/>\n";
}

// Where the points of a path at the layout height land in the panel, in double precision.
struct Placement
{
    double scale;
    juce::Point<double> offset;
};

juce::String point (float x, float y, const Placement& placement)
{
    return number (x * placement.scale + placement.offset.x) + " " + number (y * placement.scale + placement.offset.y);
}

// A line back to the contour's start just before its close draws nothing the close does not, and only
// some JUCE versions write one into glyph outlines, so it is left out.
juce::String withoutLineBackTo (const juce::String& data, const juce::String& contourStart)
{
    const auto lineBack = "L" + contourStart;
    return data.endsWith (lineBack) ? data.dropLastCharacters (lineBack.length()) : data;
}

juce::String pathData (const juce::Path& path, const Placement& placement)
{
    juce::String data, contourStart;

    for (juce::Path::Iterator i (path); i.next();)
    {
        const auto p1 = point (i.x1, i.y1, placement);

        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                contourStart = p1;
                data << "M" << contourStart;
                break;
            case juce::Path::Iterator::lineTo: data << "L" << p1; break;
            case juce::Path::Iterator::quadraticTo: data << "Q" << p1 << " " << point (i.x2, i.y2, placement); break;
            case juce::Path::Iterator::cubicTo:
                data << "C" << p1 << " " << point (i.x2, i.y2, placement) << " " << point (i.x3, i.y3, placement);
                break;
            case juce::Path::Iterator::closePath: data = withoutLineBackTo (data, contourStart) + "Z"; break;
            default: break;
        }
    }

    return data;
}

//==============================================================================
// The panel's areas, back to front. The panel's rounded corners are covered by the header and
// footer bands, so every pixel of the image is opaque.
juce::String panelAreas()
{
    juce::String svg;
    svg << rect (span (0, 0, panelWidth, panelHeight), fill (Ink::panel), 6.0)
        << rect (span (0.5, 0.5, panelWidth - 0.5, panelHeight - 0.5), outline (Ink::accent, ruleOpacity), 5.5)
        << rect (span (0, 0, panelWidth, 44), fill (Ink::band))
        << rect (span (0, 43, panelWidth, 44), fill (Ink::accent, ruleOpacity))
        << rect (span (190, 12, 191, 32), fill (Ink::accent, ruleOpacity));

    // Frames behind CLIP, FREEZE and RESET.
    const std::pair<double, double> buttonFrames[] = { { 607, 661 }, { 665, 719 }, { 723, 773 } };

    for (auto [left, right] : buttonFrames)
        svg << rect (span (left + 0.5, 10.5, right - 0.5, 33.5), outline (Ink::accent, ruleOpacity), 3.0);

    svg << rect (span (403.5, 9.5, 597.5, 39.5), outline (Ink::accent, ruleOpacity))
        << rect (span (0, 44, 160, 452), fill (Ink::band))
        << rect (span (159, 44, 160, 452), fill (Ink::accent, ruleOpacity));

    for (auto row : { 138, 218, 292, 371 })
        svg << rect (span (14, row, 146, row + 1), fill (Ink::accent, sectionRuleOpacity));

    svg << rect (span (160, 44, 720, 462), fill (Ink::panel));

    for (auto row : { 64, 235, 262, 289, 342, 422 })
        svg << horizontalLine (200, 720, row, outline (Ink::accent, displayLineOpacity));

    svg << rect (span (720, 44, panelWidth, 452), fill (Ink::band))
        << rect (span (720, 44, 721, 452), fill (Ink::accent, ruleOpacity))
        << rect (span (0, 462, panelWidth, 463), fill (Ink::accent, ruleOpacity))
        << rect (span (0, 471, panelWidth, panelHeight), fill (Ink::band));
    return svg;
}

const juce::Rectangle<double> logoBox = span (9, 6, 52.5, 35);
constexpr double logoCornerRadius = 2.9;

// A small trace in a scope screen, with a dot marking its last peak.
juce::String logo()
{
    const juce::Point<double> trace[] = { { 9, 29.2 },       { 14.8, 20.5 },  { 19.875, 13.25 }, { 24.95, 20.5 },
                                          { 29.3, 16.875 },  { 34.375, 9.625 }, { 39.45, 16.15 }, { 44.525, 20.5 },
                                          { 48.875, 13.25 }, { 52.5, 17.6 } };
    juce::StringArray points;

    for (auto p : trace)
        points.add (number (p.x, logoDecimals) + "," + number (p.y, logoDecimals));

    juce::String svg;
    svg << rect (logoBox, fill (Ink::logoBox) + stroke (Ink::accent, 0.7, 1.5), logoCornerRadius)
        << "<path" << attribute ("d", "M9 20.5H52.5") << outline (Ink::accent, 0.2, 0.6) << "/>\n"
        << "<polyline" << attribute ("points", points.joinIntoString (" ")) << outline (Ink::accent, 1.0, 2.2)
        << attribute ("stroke-linecap", "round") << attribute ("stroke-linejoin", "round")
        << attribute ("clip-path", "url(#logo-clip)") << "/>\n"
        << "<circle" << attribute ("cx", "48.875") << attribute ("cy", "10.35") << attribute ("r", "2.54")
        << fill (Ink::accent) << "/>\n";
    return svg;
}

//==============================================================================
enum class Face
{
    mono,
    boldSans
};

// Left is where the ink starts; capTop and baseline are the top and bottom of the capitals.
struct Text
{
    const char* text;
    Face face;
    double left, capTop, baseline;
    const char* colour;
};

const Text texts[] = {
    { "BRISENDAL", Face::mono, 59.8, 6.6, 15.0, Ink::accent },
    { "ORVANE", Face::boldSans, 59.6, 19.0, 34.4, Ink::productName },
    { "Peak Hold", Face::mono, 406.9, 20, 27, Ink::label },
    { "TIME SCALE", Face::mono, 14.6, 64.7, 71.0, Ink::caption },
    { "Window", Face::mono, 14.5, 84, 91, Ink::label },
    { "Zoom", Face::mono, 14.9, 110, 117, Ink::label },
    { "DB RANGE", Face::mono, 14.7, 148.7, 155.0, Ink::caption },
    { "Floor", Face::mono, 15.1, 168, 175, Ink::label },
    { "Ceiling", Face::mono, 15.1, 194, 201, Ink::label },
    { "HEADROOM", Face::mono, 14.7, 224.7, 231.0, Ink::caption },
    { "Custom", Face::mono, 15.1, 268, 275, Ink::label },
    { "DISPLAY", Face::mono, 14.7, 299.7, 306.0, Ink::caption },
    { "Grid", Face::mono, 14.9, 319, 326, Ink::label },
    { "Fill", Face::mono, 15.1, 337, 344, Ink::label },
    { "Stereo Link", Face::mono, 15.0, 353, 360, Ink::label },
    { "BALLISTICS", Face::mono, 14.8, 379.7, 386.0, Ink::caption },
    { "Attack", Face::mono, 14.4, 397, 404, Ink::label },
    { "Release", Face::mono, 14.7, 419, 426, Ink::label },
    { "PEAK", Face::mono, 751.1, 58.7, 65.0, Ink::caption },
    { "L", Face::mono, 743.3, 77.4, 83.0, Ink::accent },
    { "R", Face::mono, 774.9, 77.4, 83.0, Ink::accentLight },
    { "SR:", Face::mono, 6.9, 469.7, 476.0, Ink::caption },
    { "Hz", Face::mono, 55.7, 469.7, 476.0, Ink::caption },
    { "BUF:", Face::mono, 81.8, 469.7, 476.0, Ink::caption },
    { "CH:", Face::mono, 136.0, 469.7, 476.0, Ink::caption },
};

juce::Path glyphOutlines (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outlines;
    glyphs.createPath (outlines);
    return outlines;
}

// Texts are laid out at this height and scaled to their size in double precision. JUCE lays glyphs out
// in single precision, and at the captions' small sizes JUCE 7 and 8 then differ in the fifth decimal,
// enough to tip a rounded coordinate; at this height the difference shrinks far below the rounding.
constexpr float layoutHeight = 1000.0f;

// The capital height at the layout height, measured on a flat-topped capital.
double capitalHeight (const juce::Typeface::Ptr& typeface)
{
    return glyphOutlines ("H", unkernedFontFromTypeface (typeface, layoutHeight)).getBounds().getHeight();
}

juce::String textPathData (const Text& text, const juce::Typeface::Ptr& typeface)
{
    const auto outlines = glyphOutlines (text.text, unkernedFontFromTypeface (typeface, layoutHeight));
    const auto scale = (text.baseline - text.capTop) / capitalHeight (typeface);
    return pathData (outlines, { scale, { text.left - outlines.getBounds().getX() * scale, text.baseline } });
}

juce::String textPaths (const juce::Typeface::Ptr& mono, const juce::Typeface::Ptr& boldSans)
{
    juce::String svg;

    for (const auto& text : texts)
    {
        const auto& typeface = text.face == Face::mono ? mono : boldSans;
        svg << "<!-- " << text.text << " -->\n"
            << "<path" << attribute ("d", textPathData (text, typeface)) << fill (text.colour) << "/>\n";
    }

    return svg;
}

//==============================================================================
juce::String panelImage (const juce::Typeface::Ptr& mono, const juce::Typeface::Ptr& boldSans)
{
    const auto width = juce::String (panelWidth), height = juce::String (panelHeight);
    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\"" << attribute ("width", width) << attribute ("height", height)
        << attribute ("viewBox", "0 0 " + width + " " + height) << ">\n"
        << "<!-- ORVANE panel image, written by tools/panel-image: rebuild it there rather than edit it. -->\n"
        << "<defs>\n"
        << "<clipPath id=\"panel-clip\">" << rect (span (0, 0, panelWidth, panelHeight), {}).trimEnd() << "</clipPath>\n"
        << "<clipPath id=\"logo-clip\">" << rect (logoBox, {}, logoCornerRadius).trimEnd() << "</clipPath>\n"
        << "</defs>\n"
        << "<g clip-path=\"url(#panel-clip)\">\n"
        << panelAreas() << logo() << textPaths (mono, boldSans) << "</g>\n"
        << "</svg>\n";
    return svg;
}

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return {};

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: orvane_panel_generator <monospaced font> <bold sans-serif font> <output.svg>\n";
        return 2;
    }

    const auto fileAt = [] (const char* path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); };
    const auto mono = loadTypeface (fileAt (argv[1]));
    const auto boldSans = loadTypeface (fileAt (argv[2]));

    if (mono == nullptr || boldSans == nullptr)
    {
        std::cerr << "orvane_panel_generator: cannot load " << (mono == nullptr ? argv[1] : argv[2]) << "\n";
        return 1;
    }

    const auto output = fileAt (argv[3]);

    if (! output.replaceWithText (panelImage (mono, boldSans), false, false, "\n"))
    {
        std::cerr << "orvane_panel_generator: cannot write " << argv[3] << "\n";
        return 1;
    }

    return 0;
}
