#pragma once

// Peak magnitudes to dBFS with a floor of -100; anything at or below -120 dBFS,
// and anything not finite, reads the floor.
float linearToDbfs (float magnitude) noexcept;
