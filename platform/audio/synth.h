// The game's own sound effects and music, synthesised at start-up from
// short recipes: sine, square and noise voices with envelopes, pitch
// glides, formant-shaped harmonics (animal voices) and filtered noise.
// Looping recipes wrap their tails around, so they repeat without a seam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rt::synth {

inline constexpr int kSampleRate = 44100;

// The names of the built-in recipes, in a stable order.
std::vector<std::string> recipes();
bool hasRecipe(const std::string& name);
// True for the recipes meant to play looped (music, scrubbing ...).
bool isLoopRecipe(const std::string& name);

// Renders a recipe as mono samples in -1..1 at kSampleRate. Returns false
// (and leaves `out` empty) for an unknown name. Deterministic.
bool render(const std::string& name, std::vector<float>& out);

// Encodes mono samples as a 16-bit PCM WAV file in memory.
std::vector<std::uint8_t> encodeWav(const std::vector<float>& samples, int sampleRate = kSampleRate);

}  // namespace rt::synth
