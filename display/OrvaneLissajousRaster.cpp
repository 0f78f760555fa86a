// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneLissajousRaster.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using namespace OrvaneDisplayGeometry;

// The largest whole number not above the value, without a library call on every pixel of a line.
int floorToInt (float value)
{
    const auto truncated = static_cast<int> (value);
    return value < static_cast<float> (truncated) ? truncated - 1 : truncated;
}

// A mask of coverage, one byte per physical pixel, written across or along its rows.
struct CoverageMask
{
    juce::uint8* data;
    int lineStride, width, height;

    explicit CoverageMask (juce::Image::BitmapData& pixels)
        : data (pixels.data), lineStride (pixels.lineStride), width (pixels.width), height (pixels.height)
    {
    }

    // Keeps the larger of the present and the new coverage: where lines cross, the coverage saturates
    // as it does where one stroked path crosses itself.
    static void raise (juce::uint8* pixel, float coverage)
    {
        *pixel = std::max (*pixel, static_cast<juce::uint8> (coverage * 255.0f + 0.5f));
    }

    // Covers [low, high) across the axis that is not walked, at one step along the walked one, each
    // pixel by the share of it inside, times the share of the step the line covers.
    void coverAcross (bool walkingRows, int step, float low, float high, float share)
    {
        const int acrossStride = walkingRows ? 1 : lineStride;
        auto* const start = walkingRows ? data + step * lineStride : data + step;
        const int lastPixel = std::min (floorToInt (high), (walkingRows ? width : height) - 1);

        for (int pixel = std::max (floorToInt (low), 0); pixel <= lastPixel; ++pixel)
        {
            const auto edge = static_cast<float> (pixel);
            raise (start + pixel * acrossStride, (std::min (high, edge + 1.0f) - std::max (low, edge)) * share);
        }
    }
};

// The glow and the line of one line of the figure, with butt ends, added to their masks. The line is
// walked a pixel at a time along its longer axis and covered across the other as far as each stroke
// reaches there, so that its cost is the pixels it covers, not the crossings of the whole figure that
// the edge table of one stroked path would sort on every row.
void coverLine (CoverageMask& glow, CoverageMask& line, juce::Point<float> from, juce::Point<float> to,
                float glowWidth, float lineWidth)
{
    const bool walkingRows = std::abs (to.y - from.y) > std::abs (to.x - from.x);
    const auto along = [walkingRows] (juce::Point<float> p) { return walkingRows ? p.y : p.x; };
    const auto across = [walkingRows] (juce::Point<float> p) { return walkingRows ? p.x : p.y; };

    if (along (from) > along (to))
        std::swap (from, to);

    const float start = along (from), end = along (to);

    if (! (end > start))
        return; // a line of no length: a butt-ended stroke covers nothing

    const float slope = (across (to) - across (from)) / (end - start);
    const float reachPerWidth = 0.5f * from.getDistanceFrom (to) / (end - start);
    const float glowReach = glowWidth * reachPerWidth, lineReach = lineWidth * reachPerWidth;
    const int steps = walkingRows ? glow.height : glow.width;
    const int firstStep = std::max (floorToInt (start), 0);
    const int lastStep = std::min (-floorToInt (-end) - 1, steps - 1);

    for (int step = firstStep; step <= lastStep; ++step)
    {
        const float stepStart = std::max (start, static_cast<float> (step));
        const float stepEnd = std::min (end, static_cast<float> (step + 1));
        const float share = stepEnd - stepStart;
        const float centre = across (from) + slope * ((stepStart + stepEnd) * 0.5f - start);
        glow.coverAcross (walkingRows, step, centre - glowReach, centre + glowReach, share);
        line.coverAcross (walkingRows, step, centre - lineReach, centre + lineReach, share);
    }
}

// A new image starts transparent: JUCE leaves the memory of one made without clearing as it was.
void prepareImage (juce::Image& image, juce::Image::PixelFormat format, int width, int height, const juce::ImageType& type)
{
    if (image.getFormat() != format || image.getWidth() != width || image.getHeight() != height)
        image = juce::Image (format, width, height, true, type);
}

void prepareMask (juce::Image& mask, int width, int height, const juce::ImageType& type)
{
    if (mask.getWidth() == width && mask.getHeight() == height)
        mask.clear (mask.getBounds());
    else
        prepareImage (mask, juce::Image::SingleChannel, width, height, type);
}

// Beyond one value per pixel column, the figure visits a value per two columns' worth of history: its
// lines cross the whole figure, and each costs its length in pixels twice over.
int longFigureStepWidth (const Frame& frame)
{
    return std::max (frame.plotWidthPixels / 2, 1);
}

// Glow and line share their colour, so the line drawn over the glow is that colour at the opacity of
// both layers together: 1 - (1 - glow alpha x glow coverage) x (1 - line alpha x line coverage). The
// figure image takes that colour and opacity in every pixel of the area, so that one plain image draw
// shows both layers: filling the colour through a mask instead would first turn every change of the
// mask's level along a row into an edge of an edge table.
void paintFigure (juce::Image& figure, const juce::Image& glowMask, const juce::Image& lineMask, juce::Rectangle<int> area,
                  juce::Colour colour, const GlowStroke& stroke)
{
    std::array<juce::PixelARGB, 256> shades;
    for (size_t level = 0; level < shades.size(); ++level)
        shades[level] = colour.withAlpha (static_cast<juce::uint8> (level)).getPixelARGB();

    juce::Image::BitmapData target (figure, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData glow (glowMask, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData line (lineMask, juce::Image::BitmapData::readOnly);
    const float glowAlpha = stroke.glowAlpha / 255.0f, lineAlpha = stroke.lineAlpha / 255.0f;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        auto* targetRow = reinterpret_cast<juce::PixelARGB*> (target.getLinePointer (y));
        const auto* glowRow = glow.getLinePointer (y);
        const auto* lineRow = line.getLinePointer (y);

        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const float clear = (1.0f - glowAlpha * glowRow[x]) * (1.0f - lineAlpha * lineRow[x]);
            targetRow[x] = shades[static_cast<size_t> ((1.0f - clear) * 255.0f + 0.5f)];
        }
    }
}

// Where the component's pixels are no whole blocks of physical ones, JUCE resamples the figure image,
// reading a pixel more on either side of each it shows, and the clip's edges round outwards: the area
// shaded reaches this far beyond the one shown, so that no pixel left from an earlier paint shows.
constexpr int resampledReach = 2;
} // namespace

// The figure's glow and line as coverage in two masks of the component's physical pixels, drawn as one
// image of the strokes' colour. Only the area the lines can reach is shaded and drawn: the clip to it,
// in the component's whole pixels, decides which physical pixels the draw takes from the image.
void OrvaneLissajousRaster::draw (juce::Graphics& g, const std::vector<float>& left, const std::vector<float>& right,
                                  int count, const Frame& frame, juce::Colour colour, const GlowStroke& stroke)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto [maskWidth, maskHeight] = physicalSize (frame, scale);
    prepareMask (glowMask, maskWidth, maskHeight, imageType);
    prepareMask (lineMask, maskWidth, maskHeight, imageType);
    juce::Point<float> lowest, highest;

    {
        juce::Image::BitmapData glowPixels (glowMask, juce::Image::BitmapData::readWrite);
        juce::Image::BitmapData linePixels (lineMask, juce::Image::BitmapData::readWrite);
        CoverageMask glow (glowPixels), line (linePixels);
        juce::Point<float> previous;

        forEachLissajousPoint (left, right, count, frame, longFigureStepWidth (frame), [&] (int index, juce::Point<float> point) {
            lowest = index > 0 ? juce::Point<float> (std::min (lowest.x, point.x), std::min (lowest.y, point.y)) : point;
            highest = index > 0 ? juce::Point<float> (std::max (highest.x, point.x), std::max (highest.y, point.y)) : point;
            point *= scale;
            if (index > 0)
                coverLine (glow, line, previous, point, stroke.glowWidth * scale, stroke.lineWidth * scale);
            previous = point;
        });
    }

    // A line's stroke reaches at most half its width times the square root of two across its axis.
    const auto shown = juce::Rectangle<float> (lowest, highest).expanded (stroke.glowWidth + 1.0f).getSmallestIntegerContainer()
                           .getIntersection ({ frame.width, frame.height });
    const auto shaded = (shown.toFloat() * scale).getSmallestIntegerContainer().expanded (resampledReach)
                            .getIntersection ({ maskWidth, maskHeight });

    prepareImage (figure, juce::Image::ARGB, maskWidth, maskHeight, imageType);
    paintFigure (figure, glowMask, lineMask, shaded, colour, stroke);

    const juce::Graphics::ScopedSaveState keepClip (g);
    g.reduceClipRegion (shown);
    g.drawImageTransformed (figure, juce::AffineTransform::scale (1.0f / scale));
}
