#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/ProcessorHarness.h"

using namespace harness;

// The audio thread runs while other threads automate parameters, save and restore the state and
// poll what the editor reads. The ThreadSanitizer build runs this to prove nothing is torn.
TEST (Concurrency, ProcessingWhileOthersAutomateSaveAndRestoreIsSound)
{
    auto p = makeProcessor();
    ASSERT_TRUE (setLayout (*p, 2, 2));
    for (int b = 1; b <= 4; ++b)
        setParameter (*p, "bell" + juce::String (b) + "on", 1.0f);
    p->prepareToPlay (48000.0, 256);

    juce::MemoryBlock saved;
    p->getStateInformation (saved);

    std::atomic<bool> stop { false };
    std::atomic<int> audioBlocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (4, 256);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (! stop.load())
        {
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            p->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
            ++audioBlocks;
        }
    });

    std::thread automation ([&]
    {
        juce::Random random (2);
        auto& params = p->getParameters();
        for (int i = 0; i < 4000 && ! stop.load(); ++i)
            params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());
    });

    std::thread state ([&]
    {
        for (int i = 0; i < 100; ++i)
        {
            juce::MemoryBlock block;
            p->getStateInformation (block);
            p->setStateInformation (i % 2 == 0 ? saved.getData() : block.getData(), (int) (i % 2 == 0 ? saved.getSize() : block.getSize()));
            p->setPresetName ("Preset " + juce::String (i));
        }
    });

    std::thread editor ([&]
    {
        float sink = 0.0f;
        for (int i = 0; i < 4000 && ! stop.load(); ++i)
        {
            for (int b = 0; b < 4; ++b)
                sink += p->midBlend[b].load() + p->sideBlend[b].load() + p->bellFreq[b].load() + p->bandResponseDb[b][i % 250].load()
                        + p->bellDynamics[b].attackMs.load();
            sink += p->loudnessIn.load() + p->loudnessOut.load() + p->lowFreqCurrent.load();
            p->resyncRequest = i % 50 == 0 ? 1 : p->resyncRequest.load();
            p->selectedBell = i % 5;
            if (i % 100 == 0)
                p->bellDynamics[i % 8].requestFloor (-75.0f);
            p->layoutChanged = 0;
            juce::ignoreUnused (p->getPresetName());
        }
        juce::ignoreUnused (sink);
    });

    automation.join();
    state.join();
    editor.join();
    while (audioBlocks.load() < 50)
        std::this_thread::yield();
    stop = true;
    audio.join();

    for (auto* param : p->getParameters())
        EXPECT_TRUE (std::isfinite (param->getValue()));
}

// A change made while the audio thread takes the same setting is never lost.
TEST (Concurrency, BandChangesArrivingDuringABlockAreAppliedByTheNext)
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    p->processBlock (buffer, midi); // the first block's full reload reads the tree, not the calls below

    // Each round races a burst of changes against running blocks, then checks that one more
    // block brings the latest value in; a change lost in the race would stay pending for good.
    for (int round = 0; round < 25; ++round)
    {
        std::atomic<bool> done { false };
        std::thread audio ([&]
        {
            while (! done.load())
            {
                buffer.clear();
                p->processBlock (buffer, midi);
            }
        });

        float last = 0.0f;
        for (int i = 0; i < 2000; ++i)
        {
            last = 100.0f + (float) (i + round);
            p->parameterChanged ("freq2", last);
        }
        done = true;
        audio.join();

        buffer.clear();
        p->processBlock (buffer, midi);
        ASSERT_EQ (p->bellFreq[1].load(), last) << "round " << round;
    }
}

// A preset load resets the detectors' floors from the message thread while blocks run. A detector
// holds its floor for the length of a run and writes it back at the end, so a reset written into
// a run was lost; a reset is a request now, which the next run takes. Each round raises the floors
// with loud blocks, then requests the reset at a random moment while silent blocks run.
TEST (Concurrency, AFloorResetDuringProcessingIsNeverLost)
{
    auto p = makeProcessor();
    ASSERT_TRUE (setLayout (*p, 2, 0));
    for (int b = 1; b <= 4; ++b)
    {
        setParameter (*p, "bell" + juce::String (b) + "on", 1.0f);
        setParameter (*p, "gain" + juce::String (b), -6.0f);
    }
    p->prepareToPlay (48000.0, 2048);
    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;
    juce::Random random (7);

    for (int round = 0; round < 60; ++round)
    {
        for (int i = 0; i < 4; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < 2048; ++s)
                    buffer.setSample (ch, s, random.nextFloat() - 0.5f);
            p->processBlock (buffer, midi);
        }
        for (auto& d : p->bellDynamics)
            ASSERT_GT (d.floorDb.load(), -50.0f) << "round " << round << ": the loud blocks raise every floor";

        std::atomic<bool> done { false };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> silence (2, 2048);
            juce::MidiBuffer none;
            while (! done.load())
            {
                silence.clear();
                p->processBlock (silence, none);
                ++blocks;
            }
        });

        // Four silent blocks first: the held peaks fall far below where they would lift a floor of
        // -75 dB again, while the floors themselves sink only 2 dB per second.
        while (blocks.load() < 4)
            std::this_thread::yield();
        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (300)));
        for (auto& d : p->bellDynamics)
            d.requestFloor (-75.0f);
        // Two more blocks: the request is taken at the start of the next run at the latest.
        const int requestedAt = blocks.load();
        while (blocks.load() < requestedAt + 2)
            std::this_thread::yield();
        done = true;
        audio.join();

        for (auto& d : p->bellDynamics)
            ASSERT_LT (d.floorDb.load(), -74.0f) << "round " << round << ": the reset was lost";
    }
}
