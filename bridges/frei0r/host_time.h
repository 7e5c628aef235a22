#pragma once
// frei0r's time, turned into the host clock the plug-in is given, and the rule that decides
// when the effect's history (echo, physics, debris) starts afresh.
//
// A frame continues the history when it comes after the previous one by at most
// kLongestStep: the frame steps of playback, also with a few frames dropped. Any other time
// (a seek, a loop back to the start, the same frame asked for again, a jump ahead) starts a
// fresh plug-in instance at that time, as a host does when it restarts a clip. So a render
// from start to end matches kiv-render, and a render or a seek that starts in the middle
// matches kiv-render --start there. Scrubbing shows at each stop what the effect draws in
// its first frame from that point; stepping forward frame by frame builds the history as
// playing does.
namespace kiv::frei0r {

// Beyond this the plug-in's own clock stops taking the difference as a frame step.
inline constexpr double kLongestStep = 0.25;

enum class TimeUnit {
  kSeconds,       // what frei0r asks for: MLT, GStreamer
  kMilliseconds,  // what ffmpeg's frei0r filter hands over
};

// The unit of the times that the code at `caller` (a return address into the host)
// passes: milliseconds from libavfilter, seconds from everyone else.
TimeUnit TimeUnitOfCaller(const void* caller);

// Seconds of the host clock; a time that is not a number counts as 0.
double HostSeconds(double frei0rTime, TimeUnit unit);

// ffmpeg 5.1's frei0r filter loses a frame's time when it copies a picture whose rows it
// pads differently (widths that are no multiple of 64 pixels) and hands over a time made
// from "no time" instead, some -3.7e17 s. Frames are then counted at this rate.
inline constexpr double kCountedFrameRate = 25.0;
bool IsLostTime(double seconds);

class HistoryRule {
 public:
  // Whether the frame at `seconds` needs a fresh instance first. The first frame of a
  // new instance never does.
  bool NeedsRestart(double seconds) const;
  // Records the frame at `seconds` as drawn.
  void Drawn(double seconds);
  // Forgets every frame: the next one is a first frame.
  void Reset() { hasPrevious_ = false; }

 private:
  bool hasPrevious_ = false;
  double previous_ = 0.0;
};

}  // namespace kiv::frei0r
