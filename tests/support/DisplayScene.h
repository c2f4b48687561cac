#pragma once

#include "editor/SpectralMeter.h"
#include "engine/MatchedPeakFilter.h"
#include "engine/SpectrumAnalyzer.h"

#include <atomic>
#include <cmath>
#include <random>

/** A display's inputs built from real engine parts: two analysers prepared at 48 kHz and fed
    with a sine over pink-like noise, and four band response rows from the matched peak filter
    on the engine's 250-point grid. */
struct DisplayScene
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    static constexpr int numBands = SpectralMeter::numBands;
    static constexpr int numResponsePoints = SpectralMeter::numResponsePoints;

    struct Band
    {
        float hz, gainDb, q;
        int mid, side;
    };

    // Far apart, so the curve's middle (about 664 Hz) stays flat at 0 dB.
    static constexpr Band defaultBands[numBands] = { { 80.0f, 3.0f, 1.5f, 1, 0 },
                                                    { 2500.0f, -5.0f, 2.0f, 0, 1 },
                                                    { 6000.0f, 2.0f, 2.0f, 1, 0 },
                                                    { 14000.0f, -4.0f, 1.0f, 1, 1 } };

    DisplayScene()
    {
        mainAnalyzer.prepare (sampleRate, blockSize);
        sidechainAnalyzer.prepare (sampleRate, blockSize);

        // The engine's response grid: ln f from ln 20 in 249 steps up to ln 22050.
        for (int i = 0; i < numResponsePoints; ++i)
        {
            const float l = 2.9957323f + (float) i * 0.028133878f;
            responseHz[i] = std::exp (l);
            responseX[i] = 0.14274833f * l - 0.42763576f;
        }

        for (int b = 0; b < numBands; ++b)
            setBand (b, defaultBands[b]);
    }

    void setBand (int b, Band band)
    {
        bands[b] = band;
        auto coefficients = makeMatchedPeakFilter (sampleRate, band.hz, band.q, juce::Decibels::decibelsToGain (band.gainDb));

        for (int i = 0; i < numResponsePoints; ++i)
        {
            const auto magnitude = coefficients->getMagnitudeForFrequency ((double) responseHz[i], sampleRate);
            responseDb[b][i].store (20.0f * std::log10 (juce::jmax ((float) magnitude, 1.0e-6f)));
        }
    }

    /** Main: a loud sine at sineHz over quiet pink-like noise; side-chain: a sine at sidechainHz
        over louder pink-like noise. Runs the display updates as the editor's timer would. */
    void feed (float seconds, float sineHz = 1000.0f, float sidechainHz = 1000.0f)
    {
        juce::AudioBuffer<float> mainBlock (1, blockSize), sidechainBlock (1, blockSize);
        const int blocks = (int) (seconds * (float) sampleRate) / blockSize;

        for (int n = 0; n < blocks; ++n)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const double t = (double) (sampleIndex++) / sampleRate;
                mainBlock.setSample (0, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * sineHz * t) + 0.05f * pink (mainPink));
                sidechainBlock.setSample (0, i, 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * sidechainHz * t) + 0.2f * pink (sidechainPink));
            }

            mainAnalyzer.pushBlock (mainBlock, blockSize);
            sidechainAnalyzer.pushBlock (sidechainBlock, blockSize);

            if (n % 2 == 1)
            {
                mainAnalyzer.updateDisplay();
                sidechainAnalyzer.updateDisplay();
            }
        }
    }

    /** Hands everything to the display as the editor's timer does, with the analysers' locks. */
    void attach (SpectralMeter& meter, bool sidechain = true)
    {
        meter.responseX = responseX;
        meter.firstUsedRecord = mainAnalyzer.firstUsedRecord.load();
        meter.mainPoints = mainAnalyzer.points;
        meter.mainPointsLock = &mainAnalyzer.getDisplayLock();
        meter.sidechainActive = sidechain ? 1 : 0;
        meter.sidechainPoints = sidechain ? sidechainAnalyzer.points : nullptr;
        meter.sidechainPointsLock = sidechain ? &sidechainAnalyzer.getDisplayLock() : nullptr;

        for (int b = 0; b < numBands; ++b)
        {
            meter.bandResponseDb[b] = responseDb[b];
            meter.bellFreq[b] = bands[b].hz;
            meter.bellGainDb[b] = bands[b].gainDb;
            meter.bellQ[b] = bands[b].q;
            meter.bellOn[b] = 1;
            meter.bandOnChannel[0][b] = bands[b].mid;
            meter.bandOnChannel[1][b] = bands[b].side;
            meter.blend[0][b] = 1.0f;
            meter.blend[1][b] = 1.0f;
        }
    }

    /** The mid (c = 0) or side curve's level in dB at response point i, as the display sums it. */
    float curveDb (int c, int i) const
    {
        float db = 0.0f;

        for (int b = 0; b < numBands; ++b)
            if (c == 0 ? bands[b].mid : bands[b].side)
                db += responseDb[b][i].load();

        return db;
    }

    SpectrumAnalyzer mainAnalyzer;
    SpectrumAnalyzer sidechainAnalyzer;
    float responseHz[numResponsePoints] {};
    float responseX[numResponsePoints] {};
    std::atomic<float> responseDb[numBands][numResponsePoints] {};
    Band bands[numBands] {};

private:
    struct PinkState
    {
        std::mt19937 rng;
        float b0 = 0, b1 = 0, b2 = 0;
    };

    // Three-pole approximation of a -3 dB per octave slope (after P. Kellet).
    static float pink (PinkState& s)
    {
        const float white = std::uniform_real_distribution<float> (-1.0f, 1.0f) (s.rng);
        s.b0 = 0.99765f * s.b0 + white * 0.0990460f;
        s.b1 = 0.96300f * s.b1 + white * 0.2965164f;
        s.b2 = 0.57000f * s.b2 + white * 1.0526913f;
        return (s.b0 + s.b1 + s.b2 + white * 0.1848f) * 0.25f;
    }

    PinkState mainPink { std::mt19937 (1) };
    PinkState sidechainPink { std::mt19937 (2) };
    long long sampleIndex = 0;
};
