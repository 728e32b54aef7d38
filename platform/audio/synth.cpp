/*
 * Makes the game's sound effects, loops and music from code. A table maps each recipe name to a
 * length, a loop flag, a target level and a function that mixes its sound into a buffer. render
 * looks the name up, creates the buffer, runs the function, scales the result to the target level
 * and fades the end of clips that don't loop. Levels inside a recipe therefore only set the
 * balance between its own parts. encodeWav is a separate step that packs finished samples into a
 * WAV file image.
 */
#include "platform/audio/synth.h"
#include "platform/audio/synth_parts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace rt::synth {

namespace {

using namespace parts;

// ----------------------------------------------------------------- cues

void click(Buf& b) {
  // Curves here are lists of time and value pairs, with times in seconds from the start of the
  // sound. This pitch drops from 1700 to 900 within 0.03 s.
  tone(b, 0, 0.07f, Curve{{0.f, 1700}, {0.03f, 900}}, {0.001f, 0.012f, 0.02f}, 0.8f,
       {{1.f, 1.f}, {2.f, 0.2f}});
  burst(b, 0, 0.02f, Curve(3500), {0.0005f, 0.004f, 0.005f}, 0.5f, 11);
}

void meow(Buf& b, float scale, float len, float sad) {
  Voice v;
  // Times scale with len and pitches with scale, so the shape holds for any size of meow. With
  // scale 1, len 0.7 and sad 0 the pitch goes from 560 up to 800 at 0.21 s, then down to 480 at
  // 0.7 s. A sad of 1 would end at 400 instead.
  v.pitch = Curve{{0.f, 560 * scale}, {len * 0.3f, 800 * scale}, {len, (480 - 80 * sad) * scale}};
  v.formants = true;
  v.f1 = Curve{{0.f, 450}, {len * 0.3f, 950}, {len, 550}};
  v.f2 = Curve{{0.f, 1900}, {len * 0.3f, 1500}, {len, 1000}};
  v.bandwidth = 200;
  // A sadder meow wavers more slowly but more deeply: sad 1 gives rate 5 and depth 0.045, against
  // 6 and 0.015 for sad 0.
  v.vibratoRate = 6 - sad;
  v.vibratoDepth = 0.015f + 0.03f * sad;
  v.env = {0.04f, 0, len * 0.35f};
  v.amp = 0.7f;
  voice(b, 0, len, v);
}

void catMeow(Buf& b) { meow(b, 1.0f, 0.7f, 0); }

void catCry(Buf& b) {
  // Two falling, wavering mews.
  for (int i = 0; i < 2; ++i) {
    // The second mew starts 0.07 s after the first ends and stops at 1.17 s, just inside the 1.2 s
    // that the table gives this recipe. Longer mews need a longer entry there.
    const float at = i * 0.62f, len = 0.55f;
    const float scale = i == 0 ? 1.1f : 0.95f;
    Voice v;
    v.pitch = Curve{{0.f, 780 * scale}, {0.12f, 820 * scale}, {len, 470 * scale}};
    v.formants = true;
    v.f1 = Curve{{0.f, 500}, {0.15f, 850}, {len, 450}};
    v.f2 = Curve{{0.f, 2000}, {0.15f, 1500}, {len, 950}};
    v.bandwidth = 190;
    v.vibratoRate = 5;
    v.vibratoDepth = 0.04f;
    v.env = {0.05f, 0, 0.25f};
    v.amp = 0.65f;
    voice(b, at, len, v);
  }
}

void whoosh(Buf& b, bool in) {
  // The two directions mirror each other. Inwards, the noise climbs from 350 to 2400 and swells
  // slowly; outwards, it falls over the same range and starts almost at once.
  burst(b, 0, 0.42f, in ? Curve{{0.f, 350}, {0.4f, 2400}} : Curve{{0.f, 2400}, {0.4f, 350}},
        in ? Env{0.28f, 0, 0.12f} : Env{0.04f, 0, 0.3f}, 0.9f, in ? 21 : 22, Hiss::Band, 0.7f);
}

void popUp(Buf& b) {
  // Rises where pop below falls, which is what tells the two apart by ear.
  tone(b, 0, 0.18f, Curve{{0.f, 320}, {0.09f, 1150}}, {0.003f, 0.06f, 0.04f}, 0.8f,
       {{1.f, 1.f}, {2.f, 0.15f}});
}

void pop(Buf& b) {
  tone(b, 0, 0.13f, Curve{{0.f, 950}, {0.05f, 420}}, {0.001f, 0.035f, 0.03f}, 0.8f,
       {{1.f, 1.f}, {2.f, 0.2f}});
  burst(b, 0, 0.02f, Curve(2500), {0.0005f, 0.005f, 0.005f}, 0.4f, 31);
}

void sparkle(Buf& b) {
  // Rising bell tones: C6 E6 G6 C7 E7, then a high shimmer.
  const float notes[] = {84, 88, 91, 96, 100};
  for (int i = 0; i < 5; ++i) bell(b, 0.065f * i, midi(notes[i]), 0.35f, 0.22f, 0.7f);
  // The shimmer picks its pitches between MIDI notes 98 and 106, around and above the last note of
  // the arpeggio, 100.
  Noise rnd(41);
  for (int i = 0; i < 6; ++i) bell(b, 0.3f + 0.06f * i, midi(rnd.uniform(98, 106)), 0.1f, 0.12f, 0.4f);
}

void scannerBeep(Buf& b) {
  tone(b, 0, 0.14f, Curve(1320), {0.005f, 0, 0.03f}, 0.6f,
       {{1.f, 1.f}, {3.f, 0.25f}, {5.f, 0.08f}});  // soft square
}

void tap(Buf& b) {
  // The second partial sits at 2.1 times the pitch, not at a whole multiple, which makes the tone
  // sound more like a knock than a note.
  tone(b, 0, 0.16f, Curve{{0.f, 260}, {0.08f, 150}}, {0.002f, 0.045f, 0.04f}, 0.9f,
       {{1.f, 1.f}, {2.1f, 0.25f}});
  burst(b, 0, 0.04f, Curve(1200), {0.001f, 0.012f, 0.01f}, 0.35f, 51, Hiss::Low);
}

void bite(Buf& b) {
  // Two crunchy clicks.
  for (int i = 0; i < 2; ++i) {
    const float at = 0.17f * i;
    // The second crunch is duller than the first: its noise is centred on 2100 instead of 2600.
    burst(b, at, 0.06f, Curve(2600 - 500 * i), {0.001f, 0.02f, 0.015f}, 1.1f, 61 + i, Hiss::Band,
          0.6f);
    tone(b, at, 0.07f, Curve{{0.f, 200}, {0.04f, 120}}, {0.001f, 0.025f, 0.02f}, 0.6f);
  }
}

void cheerYay(Buf& b) {
  // A rising arpeggio sung on "yay", landing on a full chord.
  const float notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i) {
    // Each note enters 0.08 s after the one before but is shortened by the same amount, so all
    // four stop together at 1.05 s. The last one starts at 0.24 s and lasts 0.81 s.
    const float at = 0.08f * i, len = 1.05f - at;
    voice(b, at, len, sung(midi(notes[i]), len, 0.32f), 70 + i);
  }
  bell(b, 0.3f, midi(96), 0.12f, 0.3f, 0.8f);
}

void cheerHooray(Buf& b) {
  // "Hoo" rising into a bright "ray" chord.
  Voice hoo;
  hoo.pitch = Curve{{0.f, midi(67)}, {0.25f, midi(72)}};
  hoo.formants = true;
  hoo.f1 = Curve(320);
  hoo.f2 = Curve(800);
  hoo.bandwidth = 160;
  hoo.env = {0.03f, 0, 0.08f};
  hoo.amp = 0.45f;
  voice(b, 0, 0.3f, hoo);
  const float major[] = {76, 79, 84, 88};  // E5 G5 C6 E6
  for (int i = 0; i < 4; ++i) {
    // The chord starts at 0.28 s, while "hoo" still sounds until 0.3 s, so the two syllables join
    // without a gap. As in cheerYay, later notes are shorter and all end together, here at 1.1 s.
    const float at = 0.28f + 0.05f * i, len = 1.1f - at;
    voice(b, at, len, sung(midi(major[i]), len, 0.3f), 80 + i);
  }
}

void cheerTada(Buf& b) {
  // "Ta-da!": a short pick-up note, then a bright brassy chord with bells.
  auto brass = [](float freq, float len, float amp) {
    Voice v;
    // Each note starts 3 percent flat and slides up to pitch in 0.04 s, like the attack of a brass
    // player.
    v.pitch = Curve{{0.f, freq * 0.97f}, {0.04f, freq}};
    v.formants = true;
    v.f1 = Curve(900);
    v.f2 = Curve(2400);
    v.bandwidth = 420;
    v.vibratoRate = 6;
    v.vibratoDepth = 0.008f;
    v.env = {0.015f, 0, len * 0.5f};
    v.amp = amp;
    return v;
  };
  voice(b, 0, 0.14f, brass(midi(79), 0.14f, 0.45f));
  const float chord[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) voice(b, 0.18f, 0.95f, brass(midi(chord[i]), 0.95f, 0.26f), 90 + i);
  // The bells play the same chord two octaves (24 semitones) higher, one after another.
  for (int i = 0; i < 4; ++i) bell(b, 0.2f + 0.07f * i, midi(chord[i] + 24), 0.09f, 0.25f, 0.7f);
}

void bark(Buf& b) {
  // "Woof woof": a noisy burst over a low, growly tone.
  for (int i = 0; i < 2; ++i) {
    const float at = 0.3f * i;
    Voice v;
    v.pitch = Curve{{0.f, 190}, {0.05f, 240}, {0.2f, 130}};
    v.formants = true;
    v.f1 = Curve{{0.f, 500}, {0.06f, 700}, {0.2f, 400}};
    v.f2 = Curve{{0.f, 1100}, {0.2f, 900}};
    v.bandwidth = 260;
    v.roughness = 0.6f;
    v.env = {0.008f, 0.09f, 0.06f};
    v.amp = 0.9f;
    // The voice and the breath below share the same start time, so they are heard as one bark. The
    // second bark ends at 0.52 s, within the recipe's 0.6 s.
    voice(b, at, 0.22f, v, 100 + i);
    Hiss h;  // the breathy start of the "woof"
    h.centre = Curve{{0.f, 1100}, {0.06f, 600}};
    h.q = 0.9f;
    h.mode = Hiss::Low;
    h.env = {0.003f, 0.03f, 0.03f};
    h.amp = 0.3f;
    hiss(b, at, 0.08f, h, 110 + i);
  }
}

void whimper(Buf& b) {
  for (int i = 0; i < 2; ++i) {
    const float at = 0.45f * i, len = 0.4f;
    Voice v;
    // The second whimper lies 60 Hz lower throughout, from 890 down to 590.
    v.pitch = Curve{{0.f, 950.f - 60 * i}, {len, 650.f - 60 * i}};
    v.formants = true;
    v.f1 = Curve(420);
    v.f2 = Curve(2100);
    v.bandwidth = 200;
    v.vibratoRate = 7;
    v.vibratoDepth = 0.03f;
    v.env = {0.04f, 0, 0.2f};
    v.amp = 0.55f;
    voice(b, at, len, v);
  }
}

void squeak(Buf& b) {
  // The bunny: three quick, high, bright squeaks, each rising and falling.
  for (int i = 0; i < 3; ++i) {
    const float at = 0.16f * i, len = 0.11f;
    // The comparison counts as 0 or 1, so only the middle squeak is raised: the tops are 1500,
    // 1620 and 1500.
    const float top = 1500.f + 120 * (i == 1);
    Voice v;
    v.pitch = Curve{{0.f, top * 0.8f}, {len * 0.4f, top}, {len, top * 0.75f}};
    v.formants = true;
    v.f1 = Curve(900);
    v.f2 = Curve(2600);
    v.bandwidth = 240;
    v.env = {0.01f, 0, 0.05f};
    v.amp = 0.55f;
    voice(b, at, len, v, 200 + i);
  }
  // A soft sniff after the squeaks.
  burst(b, 0.5f, 0.08f, Curve{{0.f, 4200}, {0.08f, 3000}}, {0.01f, 0.03f, 0.03f}, 0.12f, 210);
}

void roar(Buf& b) {
  // The tiger: a friendly, rumbling "rrrawr", low and rough, rising a little
  // and falling away; never a scream.
  const float len = 0.8f;
  Voice v;
  v.pitch = Curve{{0.f, 110}, {0.25f, 165}, {len, 95}};
  v.formants = true;
  v.f1 = Curve{{0.f, 450}, {0.25f, 750}, {len, 500}};
  v.f2 = Curve{{0.f, 900}, {0.25f, 1200}, {len, 850}};
  v.bandwidth = 280;
  v.roughness = 0.75f;
  v.vibratoRate = 22;  // the rolling "rr"
  v.vibratoDepth = 0.05f;
  v.env = {0.06f, 0, 0.3f};
  v.amp = 0.85f;
  // Voice and breath both last len, so the breath doesn't go on alone after the rumble. The table
  // entry of 0.85 s has to stay longer than len.
  voice(b, 0, len, v, 300);
  Hiss h;  // breath under the rumble
  h.centre = Curve{{0.f, 700}, {len, 450}};
  h.q = 0.8f;
  h.mode = Hiss::Low;
  h.env = {0.05f, 0, 0.3f};
  h.amp = 0.2f;
  hiss(b, 0, len, h, 310);
}

void bleat(Buf& b) {
  // The panda: two soft, nasal bleats, the second a little lower.
  for (int i = 0; i < 2; ++i) {
    const float at = 0.38f * i, len = 0.32f;
    // The first bleat peaks at 420 and the second at 370. Start and end are fractions of that
    // peak, so both have the same contour.
    const float f = 420.f - 50 * i;
    Voice v;
    v.pitch = Curve{{0.f, f * 0.9f}, {0.08f, f}, {len, f * 0.85f}};
    v.formants = true;
    v.f1 = Curve{{0.f, 600}, {len, 480}};
    v.f2 = Curve{{0.f, 1300}, {len, 1100}};
    v.bandwidth = 220;
    v.vibratoRate = 9;
    v.vibratoDepth = 0.05f;
    v.env = {0.03f, 0, 0.14f};
    v.amp = 0.65f;
    voice(b, at, len, v, 400 + i);
  }
}

void beep(Buf& b) {
  for (int i = 0; i < 2; ++i)
    tone(b, 0.16f * i, 0.09f, Curve(1000), {0.004f, 0, 0.02f}, 0.6f, {{1.f, 1.f}, {2.f, 0.1f}});
}

void injection(Buf& b) {
  burst(b, 0, 0.28f, Curve{{0.f, 6000}, {0.25f, 4500}}, {0.01f, 0.1f, 0.08f}, 0.5f, 121,
        Hiss::High);
  // A tiny plunger squeak.
  tone(b, 0.2f, 0.13f, Curve{{0.f, 1500}, {0.12f, 1850}}, {0.01f, 0, 0.05f}, 0.25f,
       {{1.f, 1.f}, {2.f, 0.3f}});
}

void glug(Buf& b) {
  for (int i = 0; i < 3; ++i) {
    // Each gulp starts 40 Hz above the last and sweeps to 2.1 times its start: 230 to 483, 270 to
    // 567, 310 to 651. The rising steps suggest a vessel filling up.
    const float base = 230.f + 40 * i;
    tone(b, 0.13f * i, 0.1f, Curve{{0.f, base}, {0.07f, base * 2.1f}}, {0.004f, 0.05f, 0.03f}, 0.8f,
         {{1.f, 1.f}, {2.f, 0.15f}});
  }
}

void stamp(Buf& b) {
  // The low thump comes 0.02 s after the noise, so the slap of contact is heard first.
  tone(b, 0.02f, 0.26f, Curve{{0.f, 120}, {0.1f, 55}}, {0.001f, 0.08f, 0.06f}, 1.0f,
       {{1.f, 1.f}, {1.5f, 0.3f}});
  burst(b, 0, 0.07f, Curve(1400), {0.001f, 0.03f, 0.02f}, 0.9f, 131, Hiss::Low);
}

void drop(Buf& b) {
  tone(b, 0, 0.18f, Curve{{0.f, 550}, {0.07f, 1500}}, {0.001f, 0.05f, 0.04f}, 0.9f);
}

void swat(Buf& b) {
  burst(b, 0, 0.1f, Curve{{0.f, 2200}, {0.05f, 900}}, {0.001f, 0.025f, 0.02f}, 1.2f, 141,
        Hiss::Band, 1.2f);
  tone(b, 0, 0.12f, Curve{{0.f, 170}, {0.06f, 90}}, {0.001f, 0.04f, 0.03f}, 0.5f);
}

// One small bubble: a quick upward chirp.
void bubble(Buf& b, float at, float freq, float amp) {
  // The pitch climbs to 1.9 times its start in 0.03 s, for example from 1000 to 1900. The shower
  // and soap loops use this chirp too, so a change here is heard in all three.
  tone(b, at, 0.045f, Curve{{0.f, freq}, {0.03f, freq * 1.9f}}, {0.002f, 0.018f, 0.012f}, amp);
}

void bubbles(Buf& b) {
  // Start times stay below 0.7 s and a bubble lasts 0.045 s, so the last one ends before the 0.8 s
  // buffer does.
  Noise rnd(151);
  for (int i = 0; i < 14; ++i)
    bubble(b, rnd.uniform(0, 0.7f), rnd.uniform(700, 1700), rnd.uniform(0.3f, 0.6f));
  Hiss h;  // wet lather under the bubbles
  h.centre = Curve(900);
  h.mode = Hiss::Low;
  h.env = {0.05f, 0, 0.2f};
  h.gain = Curve{{0.f, 0.6f}, {0.4f, 1.f}, {0.8f, 0.5f}};
  h.amp = 0.25f;
  hiss(b, 0, 0.8f, h, 152);
}

// ----------------------------------------------------------------- loops

void dryerLoop(Buf& b) {
  const float len = static_cast<float>(b.size() / kRate);
  // The motor hum: a loop of whole motor turns (110 Hz x 3 s is a whole
  // number of cycles).
  tone(b, 0, len, Curve(110), {0, 0, 0}, 0.18f,
       {{1.f, 1.f}, {2.f, 0.5f}, {3.f, 0.3f}, {4.f, 0.15f}});
  // The centre wavers between 1100 and 1500 twice per loop and the gain between 0.7 and 1 six
  // times. Whole numbers of cycles bring both back to their starting values at the seam; a
  // fraction would make a jump there.
  loopHiss(b, 0.9f, Hiss::Band, 0.9f, 161, [len](float t, float& c, float& g) {
    c = 1300 + 200 * std::sin(2 * kPi * 2 * t / len);
    g = 0.85f + 0.15f * std::sin(2 * kPi * 6 * t / len);
  });
}

void rubbingLoop(Buf& b) {
  // Back-and-forth strokes: four per loop, alternating brightness.
  const float len = static_cast<float>(b.size() / kRate);
  loopHiss(b, 0.5f, Hiss::Band, 1.2f, 171, [len](float t, float& c, float& g) {
    // The whole part of phase is the stroke number and the fraction is the position within it. In
    // a 2 s loop, t = 0.75 gives 1.5: the middle of the second stroke, at full gain and the
    // brighter centre of 1600.
    const float phase = 4 * t / len;  // strokes
    const float s = std::sin(kPi * (phase - std::floor(phase)));
    g = 0.15f + 0.85f * s * s;
    // The centre jumps from one stroke to the next just when the gain is at its lowest, which
    // hides the step. An even number of strokes keeps the alternation going across the seam.
    c = (static_cast<int>(phase) % 2 == 0) ? 1100 : 1600;
  });
}

void scanningLoop(Buf& b) {
  const float len = static_cast<float>(b.size() / kRate);
  // A gentle sweeping tone, up and down once per loop, and a blip per half
  // second.
  tone(b, 0, len, Curve{{0.f, 620}, {len / 2, 880}, {len, 620}}, {0, 0, 0}, 0.12f,
       {{1.f, 1.f}, {2.f, 0.2f}});
  // The small margin stops rounding in the sum from adding a blip at the very end, which would
  // fall together with the one at time 0 when the loop repeats. A 2 s loop gets blips at 0, 0.5, 1
  // and 1.5.
  for (float at = 0; at < len - 0.01f; at += 0.5f)
    tone(b, at, 0.1f, Curve(1560), {0.003f, 0.04f, 0.02f}, 0.35f, {{1.f, 1.f}, {3.f, 0.2f}});
  loopHiss(b, 1.2f, Hiss::High, 0.05f, 181, [](float, float& c, float& g) { c = 5000; g = 1; });
}

void showerLoop(Buf& b) {
  const float len = static_cast<float>(b.size() / kRate);
  loopHiss(b, 1.4f, Hiss::High, 0.7f, 191, [len](float t, float& c, float& g) {
    c = 2500;
    g = 0.9f + 0.1f * std::sin(2 * kPi * 3 * t / len);
  });
  loopHiss(b, 0.8f, Hiss::Band, 0.35f, 192, [](float, float& c, float& g) { c = 800; g = 1; });
  Noise rnd(193);
  for (int i = 0; i < 40; ++i)  // droplets; wrapping tails keep the seam clean
    bubble(b, rnd.uniform(0, len), rnd.uniform(1800, 3500), rnd.uniform(0.04f, 0.1f));
}

void brushingLoop(Buf& b) {
  // Quick scrubs: six per loop.
  const float len = static_cast<float>(b.size() / kRate);
  loopHiss(b, 0.45f, Hiss::Band, 1.1f, 201, [len](float t, float& c, float& g) {
    const float phase = 6 * t / len;
    const float s = std::sin(kPi * (phase - std::floor(phase)));
    // The sine isn't squared as in rubbingLoop, so the sound stays loud for longer and dips only
    // briefly between scrubs.
    g = 0.1f + 0.9f * s;
    c = (static_cast<int>(phase) % 2 == 0) ? 3200 : 4200;
  });
}

void soapLoop(Buf& b) {
  const float len = static_cast<float>(b.size() / kRate);
  loopHiss(b, 0.7f, Hiss::Low, 0.6f, 211, [len](float t, float& c, float& g) {
    c = 700 + 250 * std::sin(2 * kPi * 3 * t / len);
    const float s = std::sin(2 * kPi * 4 * t / len);
    // Squaring turns four sine cycles into eight swells per loop, one every 0.3 s at 2.4 s. The
    // gain moves between 0.6 and 1.
    g = 0.6f + 0.4f * s * s;
  });
  Noise rnd(212);
  for (int i = 0; i < 22; ++i)
    bubble(b, rnd.uniform(0, len), rnd.uniform(600, 1400), rnd.uniform(0.12f, 0.25f));
}

// Notes that recur in a piece are rendered once and mixed in again.
class NoteCache {
 public:
  using Render = std::function<void(Buf&)>;
  // The key has to name everything that changes the rendered sound, because later calls with the
  // same key ignore their own dur and render. Only at and gain may differ freely, as they are
  // applied while mixing. The render function runs before add returns and isn't kept, so callers
  // can capture locals by reference.
  void add(Buf& b, float at, float gain, float dur, const std::string& key, const Render& render) {
    auto it = notes_.find(key);
    if (it == notes_.end()) {
      // The note gets a buffer that doesn't loop, so its tail isn't folded back onto its own
      // start. Wrapping is left to the buffer it is mixed into.
      Buf note(dur, false);
      render(note);
      it = notes_.emplace(key, std::move(note.s)).first;
    }
    b.mix(static_cast<long>(at * kRate), it->second.data(), static_cast<long>(it->second.size()), gain);
  }

 private:
  std::map<std::string, std::vector<float>> notes_;
};

// ----------------------------------------------------------------- music

// A cheerful 16-second loop in C major at 120 beats per minute: a music-box
// melody over bass, off-beat chord plucks and a light shaker. Everything is
// written into a wrapping buffer, so the last notes ring into the first.
void music(Buf& b) {
  // Half a second per beat makes a bar 2 s and the eight bars 16 s. The table entry for "music"
  // gives the same length, so change tempo, bar count and entry together.
  constexpr float beat = 0.5f;
  NoteCache cache;
  auto key = [](const char* kind, float note, float extra) {
    return std::string(kind) + std::to_string(note) + "/" + std::to_string(extra);
  };
  // Chords per bar (MIDI roots and triads).
  struct Bar {
    std::vector<float> first, second;  // triads on beats 2 and 4
    float bass1, bass2;                // bass on beats 1 and 3
  };
  // The triads are inverted to stay between notes 59 and 69, so the chords change with small steps
  // instead of leaps.
  const std::vector<float> c{60, 64, 67}, g{59, 62, 67}, am{60, 64, 69}, f{60, 65, 69};
  const Bar bars[8] = {{c, c, 48, 55}, {g, g, 43, 50}, {am, am, 45, 52}, {f, f, 41, 48},
                       {c, c, 48, 55}, {g, g, 43, 50}, {f, g, 41, 43},   {c, c, 48, 55}};
  const std::vector<std::pair<float, float>> bassTone{{1.f, 1.f}, {2.f, 0.45f}, {3.f, 0.15f}};
  const std::vector<std::pair<float, float>> chordTone{{1.f, 1.f}, {2.f, 0.5f}, {4.f, 0.2f}};
  for (int bar = 0; bar < 8; ++bar) {
    const float t0 = bar * 4 * beat;
    const Bar& k = bars[bar];
    auto bass = [&](float at, float note, float gain) {
      // Rendered at amplitude 1 with the gain left to the mix, so one copy serves both loudness
      // levels. Note 48 is played four times, at 0.45 and at 0.4, but rendered once.
      cache.add(b, at, gain, 0.9f, key("bass", note, 0),
                [&](Buf& nb) { pluck(nb, 0, midi(note), 1, 0.28f, 0.9f, bassTone); });
    };
    bass(t0, k.bass1, 0.45f);
    bass(t0 + 2 * beat, k.bass2, 0.4f);
    // Beats count from zero here, so 1 and 3 are the second and fourth beats. In the second bar,
    // which starts at 2 s, the chords fall at 2.5 and 3.5 s.
    for (int off : {1, 3}) {
      const std::vector<float>& ch = off == 1 ? k.first : k.second;
      for (std::size_t i = 0; i < ch.size(); ++i) {
        const float note = ch[i];
        // The small delay per note spreads the triad over 0.024 s, like a strummed chord.
        cache.add(b, t0 + off * beat + 0.012f * i, 0.11f, 0.45f, key("chord", note, 0),
                  [&](Buf& nb) { pluck(nb, 0, midi(note), 1, 0.16f, 0.45f, chordTone); });
      }
    }
  }

  // Melody: (MIDI note, beats); 0 is a rest.
  const std::pair<float, float> tune[] = {
      {76, 1}, {79, 1}, {84, 1}, {79, 1},                     // C
      {74, .5f}, {76, .5f}, {77, .5f}, {79, .5f}, {83, 1}, {79, 1},  // G
      {81, 1}, {79, .5f}, {76, .5f}, {72, 1}, {76, 1},        // Am
      {77, .5f}, {79, .5f}, {81, 1}, {79, 2},                 // F
      {76, .5f}, {76, .5f}, {79, 1}, {84, 1}, {88, 1},        // C
      {86, 1}, {83, .5f}, {79, .5f}, {74, 1}, {79, 1},        // G
      {81, 1}, {77, 1}, {79, 1}, {83, 1},                     // F G
      {84, 2}, {79, 1}, {0, 1},                               // C
  };
  // Running time of the melody in seconds. The steps add up to 32 beats, which is the 16 s of the
  // accompaniment; an edit to the tune has to keep that sum, or the melody and the bars drift
  // apart.
  float t = 0;
  for (const auto& step : tune) {
    // Plain copies, not a structured binding: the lambda below captures them.
    const float note = step.first, beats = step.second;
    // Longer notes fade more slowly: 0.35 for half a beat, 0.4 for one, 0.5 for two. This is why
    // the decay is part of the key: note 79 occurs with all three.
    const float decay = 0.3f + 0.1f * beats;
    if (note > 0)
      cache.add(b, t, 0.3f, 1.1f, key("bell", note, decay),
                [&, note = note](Buf& nb) { bell(nb, 0, midi(note), 1, decay, 1.1f); });
    // Rests move the time on too. Bells ring for 1.1 s whatever their step, so the last note, at
    // 15 s, runs 0.1 s past the end and into the start of the loop.
    t += beats * beat;
  }

  // Shaker on the eighths, a soft kick on beats 1 and 3.
  for (int e = 0; e < 64; ++e)
    burst(b, e * beat / 2, 0.06f, Curve(7000), {0.002f, 0.02f, 0.02f}, e % 2 == 0 ? 0.06f : 0.035f,
          300 + e, Hiss::High);
  // q counts beats, so steps of two hit the first and third beat of each bar. The sixteen kicks
  // are identical, so a fixed key is enough.
  for (int q = 0; q < 32; q += 2)
    cache.add(b, q * beat, 0.35f, 0.25f, "kick", [](Buf& nb) {
      tone(nb, 0, 0.25f, Curve{{0.f, 110}, {0.08f, 50}}, {0.002f, 0.09f, 0.05f}, 1);
    });
}

// ------------------------------------------------------------ the recipes

struct Recipe {
  // Length of the buffer in seconds. The recipe functions place their sounds at fixed times or
  // read the length back from the buffer, so a change here has to be checked against the function.
  double seconds;
  bool loop;
  float peak;  // the level it is normalised to
  // A plain function pointer: the lambdas in the table convert to it only because they capture
  // nothing.
  void (*fn)(Buf&);
};

const std::map<std::string, Recipe>& table() {
  // Built on the first call and kept until the program ends, so the iterators and references taken
  // below stay valid.
  static const std::map<std::string, Recipe> recipes = {
      {"click", {0.08, false, 0.7f, click}},
      {"meow", {0.75, false, 0.85f, catMeow}},
      {"meow-sad", {1.2, false, 0.8f, catCry}},
      {"whoosh-in", {0.45, false, 0.7f, [](Buf& b) { whoosh(b, true); }}},
      {"whoosh-out", {0.45, false, 0.7f, [](Buf& b) { whoosh(b, false); }}},
      {"pop-up", {0.2, false, 0.75f, popUp}},
      {"pop", {0.15, false, 0.75f, pop}},
      {"sparkle", {0.9, false, 0.7f, sparkle}},
      {"scanner-beep", {0.16, false, 0.6f, scannerBeep}},
      {"tap", {0.18, false, 0.8f, tap}},
      {"bite", {0.3, false, 0.85f, bite}},
      {"cheer-yay", {1.15, false, 0.85f, cheerYay}},
      {"cheer-hooray", {1.15, false, 0.85f, cheerHooray}},
      {"cheer-tada", {1.2, false, 0.85f, cheerTada}},
      {"bark", {0.6, false, 0.9f, bark}},
      {"whimper", {0.9, false, 0.75f, whimper}},
      {"squeak", {0.62, false, 0.75f, squeak}},
      {"roar", {0.85, false, 0.85f, roar}},
      {"bleat", {0.75, false, 0.8f, bleat}},
      {"beep", {0.28, false, 0.6f, beep}},
      {"injection", {0.36, false, 0.7f, injection}},
      {"glug", {0.4, false, 0.8f, glug}},
      {"stamp", {0.3, false, 0.95f, stamp}},
      {"drop", {0.2, false, 0.8f, drop}},
      {"swat", {0.14, false, 0.9f, swat}},
      {"bubbles", {0.8, false, 0.75f, bubbles}},
      {"dryer-loop", {3.0, true, 0.5f, dryerLoop}},
      {"rubbing-loop", {2.0, true, 0.55f, rubbingLoop}},
      {"scanning-loop", {2.0, true, 0.5f, scanningLoop}},
      {"shower-loop", {3.0, true, 0.5f, showerLoop}},
      {"brushing-loop", {1.5, true, 0.55f, brushingLoop}},
      {"soap-loop", {2.4, true, 0.5f, soapLoop}},
      {"music", {16.0, true, 0.8f, music}},
  };
  return recipes;
}

}  // namespace

std::vector<std::string> recipes() {
  std::vector<std::string> out;
  // The names come out in alphabetical order, since the table is a sorted map.
  for (auto& [name, r] : table()) out.push_back(name);
  return out;
}

bool hasRecipe(const std::string& name) { return table().count(name) != 0; }

// An unknown name gives false as well, so this alone doesn't show that a recipe exists; hasRecipe
// does.
bool isLoopRecipe(const std::string& name) {
  auto it = table().find(name);
  return it != table().end() && it->second.loop;
}

bool render(const std::string& name, std::vector<float>& out) {
  // Cleared before the lookup, so an unknown name leaves no samples of an earlier clip behind.
  out.clear();
  auto it = table().find(name);
  if (it == table().end()) return false;
  const Recipe& r = it->second;
  Buf b(r.seconds, r.loop);
  r.fn(b);
  // Normalise to the recipe's level, so source volumes mean the same for
  // every clip.
  float peak = 0;
  for (float s : b.s) peak = std::max(peak, std::fabs(s));
  // Silence is left as it is, which also avoids dividing by zero. For "click", with a level of
  // 0.7, a raw peak of 1.4 would give a factor of 0.5.
  if (peak > 0) {
    const float k = r.peak / peak;
    for (float& s : b.s) s *= k;
  }
  // Loops are left out because a fade would be heard as a dip on each repeat.
  if (!r.loop) {
    // A few milliseconds of fade at the end, so no clip stops on a click.
    const long fade = std::min<long>(b.size(), static_cast<long>(0.004 * kRate));
    for (long i = 0; i < fade; ++i)
      b.s[static_cast<std::size_t>(b.size() - 1 - i)] *= static_cast<float>(i) / fade;
  }
  out = std::move(b.s);
  return true;
}

std::vector<std::uint8_t> encodeWav(const std::vector<float>& samples, int sampleRate) {
  // Two bytes for each 16-bit sample. The vector gets its full size at once, 44 header bytes plus
  // the data, because the writers below store by index and don't grow it.
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> w(44 + dataBytes);
  // Write position shared by the three helpers. The order of the calls is therefore the layout of
  // the file.
  std::size_t at = 0;
  auto u32 = [&](std::uint32_t v) {
    // Lowest byte first, as WAV requires, whatever the byte order of the host.
    for (int i = 0; i < 4; ++i) w[at++] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  auto u16 = [&](std::uint16_t v) {
    w[at++] = static_cast<std::uint8_t>(v);
    w[at++] = static_cast<std::uint8_t>(v >> 8);
  };
  auto tag = [&](const char* s) {
    for (int i = 0; i < 4; ++i) w[at++] = static_cast<std::uint8_t>(s[i]);
  };
  tag("RIFF");
  // The RIFF size leaves out its own 8 leading bytes. For 100 samples the file has 244 bytes and
  // this field says 236.
  u32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<std::uint32_t>(sampleRate));
  // Bytes per second: one channel of two bytes per sample. wavSeconds divides by this field, so a
  // wrong value here would give wrong clip lengths.
  u32(static_cast<std::uint32_t>(sampleRate * 2));
  u16(2);
  u16(16);
  tag("data");
  u32(dataBytes);
  for (float s : samples) {
    // Without the clamp, a sample above 1 could exceed the 16-bit range and come out with the
    // opposite sign, as a loud crack. Scaling by 32767 keeps both ends symmetric: 1 becomes 32767
    // and -1 becomes -32767.
    const float c = std::clamp(s, -1.f, 1.f);
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767))));
  }
  return w;
}

}  // namespace rt::synth
