// The steps that change installed files while the launcher runs: a package
// being unpacked over its file (and its archive deleted after it), and the
// copy of a new launcher over the old one. The launcher's closing ends the
// process right after the frame, which would cut such a step halfway; so
// the closing first shuts this gate (no step begins after that) and waits for
// the steps under way. The controller owns one; the update workers, the
// single-package fetch, the background downloader and the self-replacement
// pass through it.
// The update run and the background downloader must never unpack at the same
// time either: the run shuts the background downloader's part of the gate
// before it changes any file and waits for its unpack under way.
#pragma once

#include <windows.h>

#include <cstdint>

class FileReplaceGuard {
 public:
  enum class Step {
    // One package unpacked over its file, and its archive deleted, by the
    // update run.
    Unpack,
    // The same by the background downloader.
    BackgroundUnpack,
    // The new launcher's files copied over the installed ones.
    SelfReplace,
  };

  // How long the closing waits for unpacks under way. An unpack writes one
  // file at disk speed (a few seconds for the largest packages, even with
  // ten workers at once on a slow disk); a stalled disk must not keep a
  // launcher without a window alive for long, holding the single-instance
  // mutex that makes the player's next start end silently. Even a cut
  // unpack leaves the installed file whole: the archive tool replaces it in
  // one move once the new file is complete.
  static constexpr std::uint32_t kCloseUnpackWaitMs = 30000;

  // Waits on a handle at most `ms`: WaitForSingleObject, or on the UI thread
  // one that also answers messages sent to its windows meanwhile.
  using HandleWait = DWORD (*)(HANDLE handle, DWORD ms);

  FileReplaceGuard();
  ~FileReplaceGuard();
  FileReplaceGuard(const FileReplaceGuard&) = delete;
  FileReplaceGuard& operator=(const FileReplaceGuard&) = delete;

  // False once the closing has begun: the step must not start.
  bool Begin(Step step);
  void End(Step step);

  // Shuts the gate, then waits for the steps under way: for unpacks (of
  // either kind) at most `unpackWaitMs` in all, for a self-replacement
  // without limit (a launcher file cut halfway could not start again). True
  // when none is left.
  bool CloseAndWait(std::uint32_t unpackWaitMs, HandleWait wait = nullptr);

  // Called by the update run before it changes any file: no background
  // unpack begins from then on, and this returns once those under way have
  // ended (they write one file each, at disk speed).
  void ShutBackgroundUnpacks();

  bool closing() const;
  std::int32_t inProgress(Step step) const;
  // True while a step of any kind is under way.
  bool anyInProgress() const;

 private:
  mutable CRITICAL_SECTION m_lock;
  // Signalled at the end of every step; the closing resets it before it
  // looks at the counts again.
  HANDLE m_stepEnded;
  // Signalled at the end of a background unpack; ShutBackgroundUnpacks
  // resets it likewise. Its own, so the two waits never take each other's
  // signal.
  HANDLE m_backgroundUnpackEnded;
  bool m_closing = false;
  bool m_backgroundShut = false;
  // Steps under way, indexed by Step.
  std::int32_t m_underWay[3] = {};
};

// A step for the length of a scope; began() is false when the gate was shut.
class ScopedFileReplace {
 public:
  ScopedFileReplace(FileReplaceGuard& guard, FileReplaceGuard::Step step)
      : m_guard(guard), m_step(step), m_began(guard.Begin(step)) {}
  ~ScopedFileReplace() {
    if (m_began) m_guard.End(m_step);
  }
  ScopedFileReplace(const ScopedFileReplace&) = delete;
  ScopedFileReplace& operator=(const ScopedFileReplace&) = delete;

  bool began() const { return m_began; }

 private:
  FileReplaceGuard& m_guard;
  const FileReplaceGuard::Step m_step;
  const bool m_began;
};
