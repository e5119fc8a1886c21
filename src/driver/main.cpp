#include "driver/run_demo.h"
#include "engine/engine.h"

int main(int argc, char** argv) {
  InitEngineState();
  RunDemo(argc, argv);
  return 0;
}
