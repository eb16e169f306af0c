#pragma once

// The services the windows and command groups are handed instead of reaching for them
// themselves, so that tests can put recording ones in their place. The program uses the
// real ones (the main window makes them when none are handed in).
namespace Kelvaro {

class TMessageBoxes;
class TSoundPlayer;
class TTolkSRD;

struct TUiServices {
    TTolkSRD& Tolk;       // the screen reader front
    TSoundPlayer& Player; // the sound cues
    TMessageBoxes& Boxes; // message boxes and the beep of a refused key
};

} // namespace Kelvaro
