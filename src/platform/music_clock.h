// The soundtrack's playback position between two reports of the sound output, for every
// output there is. The output says, now and then, which byte was being heard at which moment
// (the bytes handed over minus what its buffers, the audio server's and the device's still
// hold); the main thread turns the latest report into the position being heard now, advancing
// at the byte rate, never going backwards. When the output stops reporting (its server killed
// or stopped, the device gone), the position runs on by the clock alone, so that the show
// still reaches its end.
//
// Each output makes its reports its own way: libpulse and PipeWire from their servers'
// latencies, SDL from its callback (MusicClockReport); an audio engine that our own thread
// keeps a second ahead (MusicClockEngineStart, MusicClockEngineReport); a device whose
// position moves in steps, read by the main thread (MusicClockStepStart,
// MusicClockStepReading). MusicClockPosition then does the same for all: the report's limit,
// whole sample frames, the 32-bit end, never backwards.
#pragma once

#include <cstdint>

struct MusicClock {
  uint32_t bytesPerSecond = 176400; // 44100 Hz, 2 channels, 16 bits
  // A report this much overdue means the output has stopped. The servers' outputs report
  // every 20 to 25 ms, and a late answer of a busy server is passed over for at most a quarter
  // second. This is where the outputs differ on purpose: an engine fed by our own thread is
  // given 10 s (MusicClockEngineStart), a device read in steps never stalls
  // (MusicClockStepStart); each says why.
  uint64_t stallMicros = 1000000;
  // The latest report: at reportMicros the byte heardBytes was being heard (negative while
  // the first bytes handed over are still on their way), and nothing past limitBytes can be
  // heard before the next report comes.
  int64_t heardBytes = 0;
  uint64_t limitBytes = 0;
  uint64_t reportMicros = 0;
  bool reported = false; // false until the first report
  // Without a sound card nothing is heard and the dummy device's pace drifts with the load of
  // the machine: the position then follows the wall clock from the start of playback.
  bool wallClock = false;
  uint64_t startMicros = 0;
  // Once the output has stopped, the position runs on from lostBytes, reached at lostMicros,
  // by the clock alone; the output's reports count no more.
  bool lost = false;
  uint64_t lostBytes = 0;
  uint64_t lostMicros = 0;
  // Kept by the reader so that the position never goes backwards.
  uint64_t lastPosition = 0;
  // A device read in steps: see MusicClockStepReading.
  struct Steps {
    uint64_t stepBytes = 1764; // 10 ms
    uint64_t endBytes = 0;     // the end of what the device was given
    bool anchored = false;
    int64_t earliestStart = 0; // microseconds, exclusive
    int64_t latestStart = 0;   // microseconds, inclusive
    uint64_t lastDevice = 0;
  } steps;
};

// The output reports that byte `heard` was being heard at atMicros, and that it cannot get
// past `limit` until it reports again. Once the output is lost, reports count no more.
void MusicClockReport(MusicClock &clock, int64_t heard, uint64_t limit, uint64_t atMicros);

// Playback starts at nowMicros: the wall clock's origin, and the moment from which the first
// report is awaited.
void MusicClockStart(MusicClock &clock, uint64_t nowMicros);

// The output says it has stopped for good at atMicros (its server went away): from what was
// heard then, the position runs on by the clock.
void MusicClockLose(MusicClock &clock, uint64_t atMicros);

// The position being heard at nowMicros: the latest report plus the time since it at the byte
// rate, at most its limit; when no report has come for stallMicros (counted from the latest
// one, or from the start), the output is lost from that moment on. Whole sample frames, never
// less than the previous result, at most the last whole frame below 2^32 bytes. With
// wallClock: the time since the start at the byte rate instead.
uint32_t MusicClockPosition(MusicClock &clock, uint64_t nowMicros);

// ---- an audio engine fed ahead by our own thread (Windows' shared audio engine) -----------
// The position runs with the clock from the start of playback; it cannot pass the bytes handed
// over so far (when the engine has played them all, the sound stops, and the position with
// it, until more comes), and it never stays behind the engine's own position. The engine's own
// position alone will not do: Wine's falls behind what its sound server has played on a busy
// machine, by up to the whole buffer.

// Playback starts at nowMicros with `handed` bytes in the engine.
void MusicClockEngineStart(MusicClock &clock, uint64_t handed, uint64_t nowMicros);
// After a top-up at nowMicros: the engine says it has played enginePosition bytes and holds
// the music up to byte `handed`.
void MusicClockEngineReport(MusicClock &clock, uint64_t enginePosition, uint64_t handed,
                            uint64_t nowMicros);

// ---- a device whose position moves in steps (waveOut: 10 ms) ----------------------------
// Every reading says when playback must have begun: a device position p at time t means the
// true position lies in [p, p + step), so the start lies in (t - (p + step) / rate,
// t - p / rate]. The clock keeps the intersection of these intervals, which narrows with
// every reading, and reports the time since the middle of it at the byte rate, held within
// the device's current step. When a reading does not fit (a stall, an underrun, a clock that
// drifts), the intersection starts anew from that reading.
//
// Nothing can be heard before the music was handed to the device, so the position never runs
// ahead of the time since then at the byte rate. Some devices count what they have taken, not
// what was played: Wine's waveOut says 100 ms at once and stays ahead of the clock.

// The music, endBytes of it, goes to a device of stepBytes steps at nowMicros.
void MusicClockStepStart(MusicClock &clock, uint64_t stepBytes, uint64_t endBytes,
                         uint64_t nowMicros);
// The device says it has played deviceBytes at nowMicros: a report for MusicClockPosition at
// the same moment. Once it is within a step of the end it was given, the position runs on by
// the clock, through the silence after a short soundtrack to the end of the show.
void MusicClockStepReading(MusicClock &clock, uint64_t deviceBytes, uint64_t nowMicros);
