// Start of a test against the GL recorder: engine and recorder both fresh.
#pragma once

#include "engine/engine_fixtures.h"
#include "gl_recorder/gl_recorder.h"

inline void ResetForRecording(std::string *console = nullptr) {
  ResetEngineForTest(console);
  GlRecorderClear();
  GlRecorderSetCountOnly(false);
}
