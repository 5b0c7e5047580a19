// CRunningConverter: the one converter child the batch worker is waiting for, and the only way the
// engine starts, ends and lets go of one.
//
// A batch runs one child at a time: the conversion of a row, or the read-back of its output. Each
// is started with Launch, waited for with WaitForConversion (a conversion, which the monitor
// threads watch) or WaitForExit (a read-back, which they do not), and let go with Release. Between
// Launch and Release the child is "the running converter": a stop or a stall reaches it here.
//
// The stop lock orders a stop against a launch: RequestStop sets the stop flag and asks the running
// child to end under the lock, and Launch tests the flag and starts the child under the same lock,
// so a stop either prevents the launch or finds the child. Ending escalates: the polite request at
// once (by RequestStop or EndStalled, on their own thread), then up to the grace for the child to
// end, then the forced end (by the worker, inside its wait).
//
// Threads: the batch worker calls Launch, Publish, WaitForConversion, WaitForExit, Release and
// ClearStop (the last only while no batch runs); RequestStop may come from any thread at any time;
// EndStalled comes from the watchdog; StopRequested from any thread. The object owns the child from
// Launch to Release and destroys it in Release, after the monitor threads have been told
// (g_bConverting 0) that they may no longer touch it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/event.h"
#include "kernel/process.h"

// 1 while the worker waits for a converter child that it launched; a monitor thread clears it when
// it judges the conversion over. Any thread may read it; CRunningConverter::Publish sets it, under
// g_csConvertProcess, right after storing the child in g_hConvertProcess.
extern std::atomic<int> g_bConverting;
// The converter child published last. Never cleared, so after a conversion it still names the old,
// finished child; it may be used only while g_bConverting is 1, and only with g_csConvertProcess
// held, which the worker takes to clear g_bConverting before it releases the child. A monitor
// thread therefore never acts on a child that the worker has released.
extern kernel::Process* g_hConvertProcess;
// Guards g_hConvertProcess and every test of g_bConverting that leads to a use of it.
extern std::mutex g_csConvertProcess;

class CRunningConverter {
 public:
  // grace: how long a child asked to end may take before it is ended by force.
  explicit CRunningConverter(std::chrono::milliseconds grace) : m_grace(grace) {}
  // The worker has released its child before the object goes (the context joins the worker).
  ~CRunningConverter() = default;
  CRunningConverter(const CRunningConverter&) = delete;
  CRunningConverter& operator=(const CRunningConverter&) = delete;

  // --- The stop side ---

  // Marks the batch as stopping: from now on (until ClearStop) no child is launched, and the
  // running one, if any, is asked to end; the worker ends it by force after the grace. Any thread.
  void RequestStop();
  // Whether RequestStop has been called since the last ClearStop. Any thread.
  bool StopRequested() const { return m_bStopRequested.load(); }
  // Forgets a stop, so that a new batch may launch. Only while no batch worker runs.
  void ClearStop() { m_bStopRequested = false; }
  // The watchdog found the published child stalled: it is asked to end now and ended by force by
  // the worker after the grace, as on a stop, but the batch goes on. Watchdog thread, holding
  // g_csConvertProcess with g_bConverting 1.
  void EndStalled();

  // --- The worker's side ---

  enum class LaunchResult {
    kStarted,  // the child runs; it is the running converter until Release
    kStopped,  // a stop was requested: nothing was started
    kFailed,   // the child could not be started (no such program, an argument not encodable)
  };
  // Starts argv (argv[0] the program's path) with the given standard handles, under the stop lock.
  // Clears the end request of the previous child. Worker thread, with no child held.
  LaunchResult Launch(const std::vector<std::wstring>& argv, const kernel::StdHandles& handles);

  // Publishes the launched child to the monitor threads: under g_csConvertProcess, describe runs
  // (the worker stores there what the monitors read of this conversion), g_hConvertProcess names
  // the child and g_bConverting becomes 1. Worker thread, after kStarted.
  void Publish(const std::function<void()>& describe);

  // Waits for a published conversion as the done-event protocol says: until the child has ended
  // and done is signalled, both; then resets done and clears g_bConverting under
  // g_csConvertProcess, so that from here on no monitor thread touches the child. A child asked to
  // end meanwhile (a stop, a stall) is given what is left of the grace and then ended by force.
  // Answers the child's exit code. Worker thread.
  int WaitForConversion(kernel::Event& done);

  // Waits until the child has ended, calling meanwhile (when given) between slices of the wait, for
  // example to drain the child's output so that it never blocks on a full pipe. A child asked to
  // end meanwhile is ended as above. The child is not published. Answers its exit code. Worker
  // thread.
  int WaitForExit(const std::function<void()>& meanwhile);

  // Lets the ended child go and destroys it. Answers whether it was asked to end (a stop or a
  // stall) while it was held, even if it had ended on its own by then. Worker thread.
  bool Release();

 private:
  const std::chrono::milliseconds m_grace;

  // The stop lock: orders the stop flag against a launch, and guards m_child against the stop
  // side. m_child is written by the worker only, under m_csStop; the worker reads it without the
  // lock, any other thread only under it.
  std::mutex m_csStop;
  std::unique_ptr<kernel::Process> m_child;
  // Set under m_csStop by RequestStop; cleared by ClearStop while no worker runs.
  std::atomic<bool> m_bStopRequested{false};
  // The held child is to be ended (a stop, or a stall); its polite request has gone out. Set under
  // m_csStop; cleared by Launch under m_csStop; read by the worker while it waits.
  std::atomic<bool> m_bEndRequested{false};
};
