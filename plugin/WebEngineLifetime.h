#pragma once

// Keeps the web engine's libraries loaded for the rest of the process once a
// web view has brought them in.
void keepWebEngineLoaded() noexcept;
