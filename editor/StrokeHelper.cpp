/*
 * The painting thread and one worker exchange strokes through two counters. A post fills the job
 * fields and then raises posted; the worker strokes, writes the result and copies that number into
 * finished, which the painting thread waits for. The fields hold one job, so each post needs its
 * finishStroke before the next.
 */
#include "StrokeHelper.h"

#include <thread>

#if JUCE_INTEL
 #include <immintrin.h>
#endif

namespace
{
void pauseBriefly() noexcept
{
   #if JUCE_INTEL
    _mm_pause();
   #else
    std::this_thread::yield();
   #endif
}
} // namespace

StrokeHelper::StrokeHelper() : juce::Thread ("Spectral display strokes")
{
    startThread();
}

StrokeHelper::~StrokeHelper()
{
    signalThreadShouldExit();
    inFrame.store (false, std::memory_order_release);
    // The worker may be asleep with no time limit, so the exit flag alone would not reach it.
    wake.signal();
    stopThread (2000);
}

void StrokeHelper::beginFrame()
{
    inFrame.store (true, std::memory_order_release);
    // The event keeps a signal sent before the worker waits, so this wake-up is not lost.
    wake.signal();
}

void StrokeHelper::endFrame()
{
    inFrame.store (false, std::memory_order_release);
}

void StrokeHelper::postStroke (const juce::Image::BitmapData& image, const juce::Path& path,
                               const juce::AffineTransform& toDevice, float width, juce::Colour colour)
{
    jobImage = &image;
    jobPath = &path;
    jobTransform = toDevice;
    jobWidth = width;
    jobColour = colour;
    posted.fetch_add (1, std::memory_order_release);
}

bool StrokeHelper::finishStroke()
{
    // Relaxed is enough here: posted is written only by this same thread.
    const auto expected = posted.load (std::memory_order_relaxed);
    int spins = 0;

    while (finished.load (std::memory_order_acquire) != expected)
    {
        // A worker not yet woken for this frame may take a while: stop burning the core then.
        if (++spins < 4096)
            pauseBriefly();
        else
            std::this_thread::yield();
    }

    return jobResult;
}

void StrokeHelper::run()
{
    juce::uint32 done = 0;

    while (! threadShouldExit())
    {
        wake.wait (-1);

        for (int idle = 0; ! threadShouldExit();)
        {
            const auto next = posted.load (std::memory_order_acquire);

            // After the first post next is 1 and done is 0; testing for inequality also survives
            // the counter wrapping to 0.
            if (next != done)
            {
                jobResult = stroker.stroke (*jobImage, *jobPath, jobTransform, jobWidth, jobColour);
                done = next;
                finished.store (done, std::memory_order_release);
                idle = 0;
                continue;
            }

            if (! inFrame.load (std::memory_order_acquire))
                break;

            if (++idle < 4096)
                pauseBriefly();
            else
                std::this_thread::yield();
        }
    }
}
