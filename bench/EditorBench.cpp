#include <benchmark/benchmark.h>

#include "editor/KavellaEQAudioProcessorEditor.h"

// The editor's own costs on the message thread: opening the window, and painting all of it once
// with JUCE's software renderer, as Linux hosts paint it.

using Editor = KavellaEQAudioProcessorEditor;

/** Reaches the editor's timer tick, as the framework's timer would. */
struct EditorTestAccess
{
    static void tick (Editor& e) { e.timerCallback(); }
};

namespace
{
void setParameter (KavellaEQAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

/** A stereo processor with all four bands on, prepared and fed noise so meters and analysers
    hold data. */
std::unique_ptr<KavellaEQAudioProcessor> makeRunningProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto p = std::make_unique<KavellaEQAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    const float gains[] = { -4.5f, 2.0f, -3.0f, 1.5f };
    for (int b = 0; b < 4; ++b)
    {
        const auto n = juce::String (b + 1);
        setParameter (*p, "bell" + n + "on", 1.0f);
        setParameter (*p, "gain" + n, gains[b]);
    }
    p->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (5);
    for (int n = 0; n < 100; ++n)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
        p->processBlock (buffer, midi);
    }
    return p;
}

// Construction alone: the background decode, the typefaces, every control and attachment.
void BM_EditorConstruction (benchmark::State& state)
{
    auto processor = makeRunningProcessor();

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        benchmark::DoNotOptimize (editor.get());

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

// One paint of the whole window into a software image of the window's size: background, controls,
// read-outs and the display with its trails filled, as after a second of audio.
void BM_EditorFullPaint (benchmark::State& state)
{
    const int width = (int) state.range (0);
    const int height = (int) state.range (1);

    auto processor = makeRunningProcessor();
    std::unique_ptr<Editor> editor (static_cast<Editor*> (processor->createEditor()));
    editor->setSize (width, height);

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const auto paintOnce = [&] {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
    };

    // The first tick chooses 60 Hz and a full trail history; the paints that follow fill it.
    for (int i = 0; i < 30; ++i)
    {
        EditorTestAccess::tick (*editor);
        paintOnce();
    }

    for (auto _ : state)
    {
        paintOnce();
        benchmark::DoNotOptimize (image.getPixelData());
    }

    state.counters["display_paint_ms"] = editor->spectralMeter.paintMsSmoothed;
}

// The parts of a window paint, to read the full paint against: the background picture alone, as
// the canvas copies it once resampled for the window; and one display frame as the window
// repaints it each tick, everything within the display's bounds (the display is opaque, so the
// background beneath it is skipped; whatever overlaps it is drawn again).
void BM_EditorPaintPart (benchmark::State& state)
{
    const int width = (int) state.range (0);
    const int height = (int) state.range (1);
    const bool backgroundOnly = state.range (2) == 0;

    auto processor = makeRunningProcessor();
    std::unique_ptr<Editor> editor (static_cast<Editor*> (processor->createEditor()));
    editor->setSize (width, height);
    for (int i = 0; i < 30; ++i)
    {
        EditorTestAccess::tick (*editor);
        editor->spectralMeter.createComponentSnapshot (editor->spectralMeter.getLocalBounds());
    }

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const auto displayArea = editor->getLocalArea (&editor->spectralMeter, editor->spectralMeter.getLocalBounds());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        if (backgroundOnly)
        {
            g.addTransform (editor->scaler.getTransform());
            editor->scaler.paint (g);
        }
        else
        {
            g.reduceClipRegion (displayArea);
            editor->paintEntireComponent (g, false);
        }
        benchmark::DoNotOptimize (image.getPixelData());
    }
    state.SetLabel (backgroundOnly ? "background" : "display frame");
}
} // namespace

BENCHMARK (BM_EditorConstruction)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorFullPaint)->Args ({ 780, 450 })->Args ({ 1170, 675 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintPart)
    ->Args ({ 780, 450, 0 })->Args ({ 1170, 675, 0 })
    ->Args ({ 780, 450, 1 })->Args ({ 1170, 675, 1 })
    ->Unit (benchmark::kMillisecond);
