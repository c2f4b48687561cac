#pragma once

#include <atomic>

/** Level detector of one band on one channel group. It has no threshold: it follows its signal
    against a floor set by the recent peak less a range (falling slowly by itself) and turns the
    distance between peak and floor into a gain change in dB through a soft-knee ratio, smoothed
    with attack and release times and capped.

    Plain value class; the processor holds eight of them. processSample runs on the audio thread;
    setAttack and setRelease may run on any thread, and the editor reads attackMs and releaseMs
    and asks for a new floor on the message thread, so exactly those fields (and the coefficients
    and rate they feed) are relaxed atomics. Everything else belongs to the audio thread or to
    preparation. */
class BellDynamics
{
public:
    /** Sets the rate-dependent constants; levels, floors and gain change carry over. */
    void prepare (float sampleRateHz);
    /** The first peekFraction of the attack time is excluded from the attack smoothing. */
    void setAttack (float newAttackMs);
    void setRelease (float newReleaseMs);
    void setPeakDecay (float dbPerSecond);
    void setKnee (float newKneeDb);
    /** Rescales the running gain change to the new slope (at most x1.5). */
    void setRatio (float newRatio);
    /** Moves both floors with the range and rescales the running gain change (at most x1.5). */
    void setRange (float newRangeDb);

    /** One detector sample in, gain change in dB (>= 0) out. */
    float processSample (float x);

    /** numSamples detector samples in, the gain change in dB after each out: the same values as
        processSample sample by sample, with the state held in registers across the block and the
        logarithm taken only for samples that can reach the held peak. */
    void process (const float* x, float* gainChangeOut, int numSamples);

    /** From any thread: the floor becomes newFloorDb before the next sample or block the detector
        runs. A block holds the floor in registers while it runs, so a floor written into it from
        outside would be lost when the block writes its own back; a request never is. */
    void requestFloor (float newFloorDb);


    //==============================================================================
    std::atomic<float> floorDb { -75.0f };        // adaptive floor (raw)
    float smoothedFloorDb = -75.0f;               // reference of the gain computation
    float gainChangeDb = 0.0f;                    // smoothed result
    float targetGainChangeDb = 0.0f;              // latest unsmoothed soft-knee output
    float rangeDb = 7.5f;                         // distance of the floor below the peak
    float peekFraction = 0.05f;                   // part of the attack time excluded from smoothing
    float fastFallAboveDb = 5.0f;                 // the floor falls five times faster above this
    float floorMinDb = -75.0f;                    // lowest floor
    std::atomic<float> attackCoeff { 0.1f };      // per-sample factor while the gain change rises
    float peakDecayPerSample = 0.01f;             // fall of the held peak in dB
    float peakDb = -100.0f;                       // held peak
    std::atomic<float> attackMs { 55.0f };
    std::atomic<float> releaseMs { 62.0f };
    std::atomic<float> sampleRate { 44100.0f };   // a usable rate before the first prepare
    float floorFallPerSample = 2.0f / 44100.0f;   // 2 dB per second
    float ratio = 4.0f;
    float kneeDb = 4.0f;
    float halfKneeDb = 2.0f;
    std::atomic<float> releaseCoeff { 1.0f };     // per-sample factor while the gain change falls
    float floorSmoothing = 0.1f;
    float maxGainChangeDb = 5.625f;               // (1 - 1/ratio) * rangeDb for the defaults
    float capRate = 2205.0f / 44100.0f;           // part of the excess above the cap removed per sample

private:
    struct Run;

    /** Takes a requested floor, if there is one. Audio thread. */
    void takeFloorRequest();

    std::atomic<float> requestedFloorDb { -75.0f };
    std::atomic<int> floorRequested { 0 };
};
