#pragma once

// A processor with its editor, opened the way a host opens it and torn down in the host's order:
// the editor first, then the processor.

#include <gtest/gtest.h>

#include "editor/KavellaEQAudioProcessorEditor.h"
#include "support/ProcessorHarness.h"

#include <atomic>
#include <thread>

using Editor = KavellaEQAudioProcessorEditor;

/** The editor's private reactions, reached as the framework would reach them. */
struct EditorTestAccess
{
    static void tick (Editor& e) { e.timerCallback(); }
    static void saveDialogClosed (Editor& e, const juce::FileChooser& chooser) { e.savePresetCallback (chooser); }
    static void click (Editor& e, juce::Button& b) { e.buttonClicked (&b); }
    static bool key (Editor& e, const juce::KeyPress& k) { return e.keyPressed (k, &e); }
    static void meterEvent (Editor& e) { e.changeListenerCallback (&e.spectralMeter); }
    static void changeFrom (Editor& e, juce::ChangeBroadcaster& source) { e.changeListenerCallback (&source); }
    static bool timerRunning (Editor& e) { return e.isTimerRunning(); }
    static int timerInterval (Editor& e) { return e.getTimerInterval(); }
};

namespace editortest
{
/** Lets asynchronous clicks, slider notifications and parameter updates arrive. */
inline void runMessageLoop (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

inline float parameterValue (KavellaEQAudioProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

/** Renders a component (and its children) at its own size times scale, with no display. */
inline juce::Image render (juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

/** The folder next to the test binary that keeps the renders for a person to look at. */
inline juce::File rendersFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("renders");
    dir.createDirectory();
    return dir;
}

inline void writePng (const juce::Image& image, const juce::String& name)
{
    auto file = rendersFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** True when the panel would show exactly what a fresh panel given this text shows. */
inline bool showsText (DigiDisplay& display, const juce::String& text)
{
    DigiDisplay reference;
    reference.setBounds (display.getLocalBounds());
    reference.setText (text);
    auto a = render (display, 2.0f);
    auto b = render (reference, 2.0f);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** Runs processBlock with noise on its own thread until stopped, as a host's audio thread would. */
class AudioThread
{
public:
    explicit AudioThread (KavellaEQAudioProcessor& p, int blockSize = 256)
        : processor (p), thread ([this, blockSize] { run (blockSize); })
    {
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    int blocks() const { return blockCount.load(); }

private:
    void run (int blockSize)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (! stop)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock (buffer, midi);
            ++blockCount;
            std::this_thread::yield();
        }
    }

    KavellaEQAudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> blockCount { 0 };
    std::thread thread;
};
} // namespace editortest

class EditorFixture : public ::testing::Test
{
protected:
    void TearDown() override { close(); }

    /** Makes the processor as the given format would, optionally prepares it, and opens the editor. */
    Editor& open (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
    {
        if (processor == nullptr)
            makeProcessor (type);
        return openEditor();
    }

    KavellaEQAudioProcessor& makeProcessor (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
    {
        processor = harness::makeProcessor (type);
        return *processor;
    }

    Editor& openEditor()
    {
        editor.reset (static_cast<Editor*> (processor->createEditor()));
        return *editor;
    }

    void close()
    {
        editor.reset();
        processor.reset();
    }

    void prepare (double rate = 48000.0, int block = 256)
    {
        processor->prepareToPlay (rate, block);
    }

    /** Processes a little noise so the meters and analysers hold data. */
    void processNoise (int blocks = 40, int block = 256)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()), block);
        juce::MidiBuffer midi;
        juce::Random random (3);
        for (int n = 0; n < blocks; ++n)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
            processor->processBlock (buffer, midi);
        }
    }

    void setParameter (const juce::String& id, float plainValue)
    {
        harness::setParameter (*processor, id, plainValue);
    }

    float parameter (const juce::String& id) { return editortest::parameterValue (*processor, id); }

    std::unique_ptr<KavellaEQAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};
