#pragma once

/** What a mouse gesture on the spectral display asks the editor to do. The display leaves one of
    these codes in its eventCode field before every change message. */
namespace MeterEvent
{
enum Code : int
{
    none = 0,              // a drag that holds nothing
    toggleBypass = 1,      // click on empty ground, or any click while bypassed
    lowMarker = 2,         // press or drag on the low detector-range bar
    highMarker = 3,        // press or drag on the high detector-range bar
    sidechainCaption = 4,  // click on the side-chain caption where the build allows it
    dragBandFirst = 5,     // 5..8: drag of band 0..3
    selectBandFirst = 9,   // 9..12: press on the handle of band 0..3
    wheelUp = 13,          // wheel moved up: raise the selected band's Q
    wheelDown = 14,        // any other wheel movement: lower it
    toggleBandFirst = 15,  // 15..18: double-click on the handle of band 0..3
    numCodes = 19
};
} // namespace MeterEvent
