/*
 * Times World::step on one empty world, built once before timing.
 */
#include <benchmark/benchmark.h>
#include "platform/scene/world.h"
static void BM_EmptyFrame(benchmark::State& s) { rt::World w; for (auto _ : s) w.step(1.0/60, 1.0/60); }
BENCHMARK(BM_EmptyFrame);
