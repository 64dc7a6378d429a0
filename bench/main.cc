// Runs the benchmarks on the SDL dummy video driver: no display is needed, and
// frames still go through the real renderer and present. Without a voice: a
// speech service started by the game would run on the benchmark's core, and
// the menu would gain its reading switch whenever the service happened to answer.
#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/boralmi-bench-no-speech.sock", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
