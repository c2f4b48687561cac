#include "BellDynamics.h"

void BellDynamics::prepare (float) {}
void BellDynamics::setAttack (float ms) { attackMs.store (ms, std::memory_order_relaxed); }
void BellDynamics::setRelease (float ms) { releaseMs.store (ms, std::memory_order_relaxed); }
void BellDynamics::setPeakDecay (float) {}
void BellDynamics::setKnee (float) {}
void BellDynamics::setRatio (float) {}
void BellDynamics::setRange (float) {}
float BellDynamics::processSample (float) { return 0.0f; }
