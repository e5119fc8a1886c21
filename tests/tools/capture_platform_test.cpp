// The capture's platform on the GL recorder: what presenting a frame does to the GL.
#include "platform/platform.h"
#include "tools/capture/capture.h"

#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

namespace {

// Every frame is finished when it is presented, whether the capture reads it or not: frames
// before the captured range are read by no one, and unfinished they pile up inside the GL.
TEST(CapturePresentFrame, FinishesEveryFrameBeforeHandingItOn) {
  struct Case {
    const char *what;
    bool read;
  };
  const Case kCases[] = {{"a frame the capture reads", true},
                         {"a frame before the captured range", false}};
  for (const Case &c : kCases) {
    GlRecorderClear();
    std::vector<std::string> seenByHook;
    CaptureFrameHook = nullptr;
    if (c.read)
      CaptureFrameHook = [&] { seenByHook = GlCallTexts(); };
    const uint32_t frames = FrameCount;
    EXPECT_TRUE(PresentFrame()) << c.what;
    EXPECT_EQ(FrameCount, frames + 1) << c.what;
    EXPECT_EQ(GlCallTexts(), std::vector<std::string>{"glFinish()"}) << c.what;
    if (c.read) {
      EXPECT_EQ(seenByHook, std::vector<std::string>{"glFinish()"}) << c.what;
    }
  }
  CaptureFrameHook = nullptr;
}

} // namespace
