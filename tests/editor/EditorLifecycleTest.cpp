// The editor coming and going, and ticking and painting, while the host's other threads work on
// the processor. Run under ASan and TSan; JUCE's leak detector reports at exit in Debug builds.

#include "EditorFixture.h"

TEST_F (EditorFixture, OpeningAndClosingAHundredTimesWhileAudioRunsIsClean)
{
    makeProcessor();
    prepare (48000.0, 256);
    setParameter ("listen", 1.0f);

    editortest::AudioThread audio (*processor);
    for (int i = 0; i < 100; ++i)
    {
        auto& e = openEditor();
        EditorTestAccess::tick (e);
        if (i % 10 == 0)
            editortest::render (e);
        editor.reset();

        // The window switched listen off; the next one opens with it on again.
        EXPECT_EQ (parameter ("listen"), 0.0f);
        setParameter ("listen", 1.0f);
        editortest::runMessageLoop (1);
    }
    EXPECT_GT (audio.blocks(), 0);
}

TEST_F (EditorFixture, TickingAndPaintingWhileTheHostPreparesAgainIsSafe)
{
    makeProcessor();
    prepare (48000.0, 512);
    processNoise (20, 512);
    auto& e = openEditor();
    e.setSize (780, 450);

    std::atomic<bool> stop { false };
    std::atomic<int> preparations { 0 };
    std::thread host ([&] {
        const double rates[] = { 44100.0, 48000.0, 96000.0 };
        for (int i = 0; ! stop; ++i)
        {
            processor->prepareToPlay (rates[i % 3], 256 + 128 * (i % 3));
            ++preparations;
        }
    });

    processor->sidechainActive = 1;  // both analysers' points are read
    for (int i = 0; i < 60; ++i)
    {
        EditorTestAccess::tick (e);
        editortest::render (e.spectralMeter);
    }
    stop = true;
    host.join();
    EXPECT_GT (preparations.load(), 0);
}
