/*
 * Turns a task's completion into one host event that carries the final status code, posted through
 * the target looked up at construction.
 */
#include "source/qzoxkai/tasks/tDoneStatusEventNotifier.h"

namespace nQZOXKAI100 {

tDoneStatusEventNotifier::tDoneStatusEventNotifier(nQZMSAI100::tTask* task)
    : _task(task), _host(lookupHostEventTarget()) {}

tDoneStatusEventNotifier::~tDoneStatusEventNotifier() {
  _task = nullptr;
  _host.eventFired = nullptr;
}

void tDoneStatusEventNotifier::onDone() {
  tStatus2 success;
  onDone(success);
}

void tDoneStatusEventNotifier::onDone(tStatus2& finalStatus) {
  if (!_host.eventFired) return;
  tHostErrorCluster cluster{};
  cluster.code = finalStatus.getCode();
  // The flag is 1 for negative codes only: -200 gives 1, while 0 or a positive code such as 200
  // gives 0.
  cluster.status = cluster.code < 0 ? 1 : 0;
  cluster.source = nullptr;
  postHostEvents(_host, _task, kHostEventDoneStatus, &cluster, 1, "tDoneStatusEventNotifier");
  if (cluster.source && *cluster.source) DSDisposeHandle(reinterpret_cast<UHandle>(cluster.source));
}

}  // namespace nQZOXKAI100
