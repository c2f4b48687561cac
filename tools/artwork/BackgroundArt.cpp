#include "BackgroundArt.h"

#include "editor/EditorLayout.h"

#include <cmath>
#include <vector>

namespace
{
// Text colours on the metal: deep grey ink, and the product's red for the accent.
const juce::Colour inkColour (0xff202226);
const juce::Colour softInkColour (0xff34373c);
const juce::Colour accentColour (0xff7a0c0c);
} // namespace

juce::Image BackgroundArt::render (const ArtworkTypefaces& typefaces)
{
    juce::Image image (juce::Image::RGB,
                       (int) EditorLayout::canvasWidth * scale,
                       (int) EditorLayout::canvasHeight * scale,
                       false,
                       juce::SoftwareImageType());
    paintMetal (image);

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    paintLettering (g, typefaces);
    return image;
}

void BackgroundArt::paintMetal (juce::Image& image)
{
    const auto width = image.getWidth();
    const auto height = image.getHeight();
    juce::Random random (0x4b61766c);

    // Brushing: every row gets its own slowly varying level along x (a box-filtered noise), so the
    // rows read as fine horizontal streaks; a little per-pixel grain sits on top.
    constexpr int streakLength = 90;
    std::vector<float> noise ((size_t) (width + streakLength));
    std::vector<float> rowStreak ((size_t) width);

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        for (auto& n : noise)
            n = random.nextFloat() - 0.5f;

        float sum = 0.0f;
        for (int i = 0; i < streakLength; ++i)
            sum += noise[(size_t) i];

        for (int x = 0; x < width; ++x)
        {
            rowStreak[(size_t) x] = sum / (float) streakLength;
            sum += noise[(size_t) (x + streakLength)] - noise[(size_t) x];
        }

        const auto rowLevel = (random.nextFloat() - 0.5f) * 0.022f;
        const auto fy = (float) y / (float) (height - 1);

        for (int x = 0; x < width; ++x)
        {
            const auto fx = (float) x / (float) (width - 1);

            // Lighter at the left, a soft sheen falling across from the top left, a vignette.
            auto level = 0.67f - 0.13f * fx - 0.03f * fy;
            level += 0.045f * std::exp (-std::pow ((fx + 0.55f * fy - 0.18f) / 0.22f, 2.0f));
            const auto vx = (fx - 0.42f) * 1.2f;
            const auto vy = (fy - 0.45f) * 1.1f;
            level *= 1.0f - 0.16f * (vx * vx + vy * vy);

            level += rowLevel + rowStreak[(size_t) x] * 0.16f + (random.nextFloat() - 0.5f) * 0.012f;
            level = juce::jlimit (0.0f, 1.0f, level);

            // A faint cool tint, as brushed aluminium has.
            pixels.setPixelColour (x, y, juce::Colour::fromFloatRGBA (level * 0.985f, level * 0.995f, juce::jmin (1.0f, level * 1.025f), 1.0f));
        }
    }
}

void BackgroundArt::paintLettering (juce::Graphics& g, const ArtworkTypefaces& typefaces)
{
    using namespace EditorLayout;

    const auto meter = bounds (spectralMeter).toFloat();
    const auto preset = bounds (presetBox).toFloat();
    const auto logo = bounds (logoButton).toFloat();
    const auto sameAsBell = bounds (sameAsBellButton).toFloat();
    const auto in = bounds (inDisplay).toFloat();
    const auto out = bounds (outDisplay).toFloat();

    // Title at the top left, aligned with the display's left edge; the version under its end.
    const auto titleFont = typefaces.lexend (30.0f);
    const juce::String name ("Kavella"), model (" EQ");
    const auto titleX = meter.getX() + 4.0f;
    const auto titleBaseline = preset.getBottom() - 1.0f;
    const auto nameWidth = titleFont.getStringWidthFloat (name);
    const auto titleEnd = titleX + nameWidth + titleFont.getStringWidthFloat (model);
    drawEngraved (g, name, titleFont, titleX, titleBaseline, juce::Justification::left, inkColour);
    drawEngraved (g, model, titleFont, titleX + nameWidth, titleBaseline, juce::Justification::left, accentColour);

    auto versionFont = typefaces.inter (9.5f);
    versionFont.setExtraKerningFactor (0.06f);
    drawEngraved (g, "v" KAVELLA_VERSION_TEXT, versionFont, titleEnd - 1.0f, titleBaseline + 11.5f, juce::Justification::right, softInkColour);

    // Preset menu label, right-aligned just left of the box, centred on it.
    const auto labelFont = typefaces.lexend (13.0f);
    const auto centredBaseline = [] (const juce::Rectangle<float>& box, const juce::Font& font) {
        return box.getCentreY() + capHeight (font) * 0.5f;
    };
    drawEngraved (g, "Preset", labelFont, preset.getX() - 7.0f, centredBaseline (preset, labelFont), juce::Justification::right, softInkColour);

    // The maker's logo, two lines centred in the logo button's box.
    auto makerFont = typefaces.lexend (21.0f);
    auto labsFont = typefaces.inter (10.0f);
    constexpr float labsKerning = 0.32f;
    labsFont.setExtraKerningFactor (labsKerning);
    const auto logoCentre = logo.getCentreX();
    drawEngraved (g, "Dorvane", makerFont, logoCentre, logo.getY() + 20.0f, juce::Justification::horizontallyCentred, inkColour);
    // Extra kerning also trails the last letter; shift back by half of it to stay centred.
    drawEngraved (g, "Labs", labsFont, logoCentre + labsFont.getHeight() * labsKerning * 0.5f, logo.getY() + 33.0f, juce::Justification::horizontallyCentred, accentColour);

    // Frequency labels over the display's grid lines.
    const auto freqFont = typefaces.inter (9.5f);
    const struct
    {
        float hz;
        const char* text;
    } frequencyLabels[] = { { 20.0f, "20" }, { 50.0f, "50" }, { 100.0f, "100" }, { 200.0f, "200" }, { 500.0f, "500" }, { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" }, { 10000.0f, "10k" }, { 20000.0f, "20k" } };

    for (const auto& label : frequencyLabels)
    {
        // The 20 Hz label would hang past the display's left edge: it starts at the edge instead.
        const auto x = canvasXOfFrequency (label.hz);
        const auto halfWidth = freqFont.getStringWidthFloat (label.text) * 0.5f;
        const auto centre = juce::jmax (x, meter.getX() + halfWidth);
        drawEngraved (g, label.text, freqFont, centre, meter.getY() - 4.0f, juce::Justification::horizontallyCentred, softInkColour);
    }

    // Bottom row: the detector-range caption before its switches, and the read-out labels.
    const auto rowBaseline = centredBaseline (sameAsBell, labelFont);
    drawEngraved (g, "Detector range", labelFont, sameAsBell.getX() - 6.0f, rowBaseline, juce::Justification::right, softInkColour);
    drawEngraved (g, "in", labelFont, in.getX() - 5.0f, centredBaseline (in, labelFont), juce::Justification::right, softInkColour);
    drawEngraved (g, "out", labelFont, out.getRight() + 5.0f, centredBaseline (out, labelFont), juce::Justification::left, softInkColour);
}

float BackgroundArt::capHeight (const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path shape;
    glyphs.createPath (shape);
    return shape.getBounds().getHeight();
}

void BackgroundArt::drawEngraved (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                                  float x, float baseline, juce::Justification horizontal, juce::Colour ink)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const auto textWidth = glyphs.getBoundingBox (0, -1, false).getRight();

    auto left = x;
    if (horizontal.testFlags (juce::Justification::right))
        left = x - textWidth;
    else if (horizontal.testFlags (juce::Justification::horizontallyCentred))
        left = x - textWidth * 0.5f;

    juce::Path shape;
    glyphs.createPath (shape);
    shape.applyTransform (juce::AffineTransform::translation (left, baseline));

    g.setColour (juce::Colours::white.withAlpha (0.42f));
    g.fillPath (shape, juce::AffineTransform::translation (0.0f, 0.9f));
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.fillPath (shape, juce::AffineTransform::translation (0.0f, -0.5f));
    g.setColour (ink);
    g.fillPath (shape);
}
