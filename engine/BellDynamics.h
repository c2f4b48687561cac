#pragma once

#include <atomic>

/** Level detector of one band on one channel group: follows its signal against a self-adjusting
    floor and turns the distance into a gain change in dB through a soft-knee ratio.
    Plain value class; the processor holds eight of them. */
class BellDynamics
{
public:
    /** Sets the rate-dependent constants; levels, floors and gain change carry over. */
    void prepare (float sampleRateHz);
    void setAttack (float newAttackMs);
    void setRelease (float newReleaseMs);
    void setPeakDecay (float dbPerSecond);
    void setKnee (float newKneeDb);
    void setRatio (float newRatio);
    void setRange (float newRangeDb);

    /** One detector sample in, gain change in dB (>= 0) out. */
    float processSample (float x);

    // Fields the editor and the processor read or write directly.
    std::atomic<float> floorDb { -75.0f };
    float peekFraction = 0.05f;
    std::atomic<float> attackMs { 55.0f };
    std::atomic<float> releaseMs { 62.0f };
};
