/*
 * Installs the signal handlers and initialises the engine state before running the demo.
 */
#include "driver/run_demo.h"
#include "engine/engine.h"
#include "platform/platform.h"

int main(int argc, char **argv) {
  InstallSignalHandlers();
  InitEngineState();
  RunDemo(argc, argv);
  return 0;
}
