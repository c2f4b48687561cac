#include "GlassArt.h"

#include <cmath>
#include <vector>

juce::Image GlassArt::render()
{
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Random random (0x6c617373);

    // Streaks run along the sheen's diagonal: one smoothed random level per across-diagonal step.
    const int lanes = 2 * size;
    std::vector<float> streak ((size_t) lanes);
    float smoothed = 0.0f;
    for (auto& s : streak)
    {
        smoothed += (random.nextFloat() - smoothed) * 0.12f;
        s = smoothed;
    }

    const auto gauss = [] (float v, float centre, float width) { return std::exp (-(v - centre) * (v - centre) / (width * width)); };

    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const auto fx = (float) x / (float) (size - 1);
            const auto fy = (float) y / (float) (size - 1);
            const auto along = (fx + fy) * 0.5f; // 0 at the top left, 1 at the bottom right
            const auto across = x - y + size - 1;

            // A broad sheen near the top-left corner, a thin bright edge behind it, a soft tail.
            auto alpha = 0.55f * gauss (along, 0.22f, 0.16f)
                         + 0.45f * gauss (along, 0.40f, 0.035f)
                         + 0.18f * (1.0f - along);
            alpha += 0.16f * (streak[(size_t) across] - 0.5f) * (0.3f + alpha);
            alpha = juce::jlimit (0.0f, 1.0f, alpha);

            image.setPixelAt (x, y, juce::Colour::fromFloatRGBA (0.92f, 0.96f, 1.0f, alpha));
        }
    }

    return image;
}
