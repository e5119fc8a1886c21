// Every part and overlay sets each GL switch it draws with itself, whatever the part before it
// left: each runs here twice, once after every switch was turned on and once after every
// switch was turned off, both times with a blend function that adds nothing. Within the show
// most of these switches happen to be left right by the part before; a part that relies on
// that draws wrongly as soon as the order or a neighbour changes.
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/fixtures.h"
#include "engine/engine.h"
#include "fakes/fake_platform.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

enum class Is { Free, On, Off };

// The switches a kind of batch ("scene", "single", "wire", "quad") must be drawn with.
struct Want {
  const char *kind;
  Is blend, depthTest, depthWrites, cullFace;
  bool adds; // blend function ONE, ONE
};

struct Case {
  const char *what;
  uint32_t position;
  std::function<void()> run;
  std::vector<Want> wants;
};

constexpr Is F = Is::Free, On = Is::On, Off = Is::Off;

const Case kCases[] = {
    {"intro, first half", 400000, IntroPart, {{"scene", On, Off, F, F, true}}},
    {"intro, second half",
     2000000,
     IntroPart,
     {{"wire", On, Off, F, F, true},
      {"quad", On, Off, F, F, true},
      {"scene", On, Off, F, F, true}}},
    // The cycle scene's objects are opaque: the engine turns blending off for them.
    {"cycle",
     3500000,
     CyclePart,
     {{"scene", Off, On, On, On, false},
      {"single", On, On, Off, On, true},
      {"quad", On, On, Off, On, true}}},
    {"morph",
     4800000,
     MorphPart,
     {{"single", Off, On, On, F, false}, {"wire", On, F, Off, F, true}}},
    {"tunnel",
     6000000,
     TunnelPart,
     {{"scene", Off, On, On, F, false}, {"quad", On, On, Off, F, true}}},
    {"ghost",
     14000000,
     GhostPart,
     {{"scene", Off, On, On, F, false}, {"single", On, On, Off, F, true}}},
    {"end", 20000000, EndPart, {{"quad", On, Off, F, F, true}}},
    {"logo", 0, [] { LogoOverlay(1); }, {{"quad", On, Off, F, F, true}}},
    {"caption", 0, [] { CaptionOverlay(3); }, {{"quad", On, Off, F, F, true}}},
    {"left picture", 0, [] { DrawPictureLeft(2, 0, 0); }, {{"quad", Off, Off, F, F, false}}},
    {"right picture", 0, [] { DrawPictureRight(3, 0, 0); }, {{"quad", Off, Off, F, F, false}}},
};

void Check(const char *name, Is want, bool got, const std::string &where) {
  if (want != Is::Free) {
    EXPECT_EQ(got, want == Is::On) << where << ": " << name;
  }
}

TEST(PartState, EachPartSetsTheSwitchesItDrawsWith) {
  for (const Case &c : kCases)
    for (bool start : {true, false}) {
      InitEngineState();
      MakeValidDemoAssets();
      ResetIntroPart();
      FakeMusicPosition(c.position);
      GlRecorderClear();
      for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE})
        start ? glEnable(cap) : glDisable(cap);
      glDepthMask(start ? GL_TRUE : GL_FALSE);
      glBlendFunc(GL_ZERO, GL_ZERO);
      c.run();

      const std::string from = std::string(c.what) + (start ? ", from all on" : ", from all off");
      const std::vector<Draw> draws = RecordedDraws();
      for (const Want &want : c.wants) {
        int seen = 0;
        for (const Draw &d : draws) {
          if (d.kind != want.kind)
            continue;
          ++seen;
          const std::string where = from + ", " + d.kind + " " + std::to_string(d.marker);
          Check("blending", want.blend, d.state.blend, where);
          Check("depth test", want.depthTest, d.state.depthTest, where);
          Check("depth writes", want.depthWrites, d.state.depthWrites, where);
          Check("face culling", want.cullFace, d.state.cullFace, where);
          if (want.adds) {
            EXPECT_EQ(d.state.blendSrc, GL_ONE) << where;
            EXPECT_EQ(d.state.blendDst, GL_ONE) << where;
          }
        }
        EXPECT_GT(seen, 0) << from << ": no " << want.kind << " drawn";
      }
    }
}

} // namespace
