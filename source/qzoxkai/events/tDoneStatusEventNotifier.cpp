/*
 * Funnels both forms of done into one post, a fresh status standing for success.
 */
#include "source/qzoxkai/events/tDoneStatusEventNotifier.h"

namespace nQZOXKAI100 {

void tDoneStatusEventNotifier::onDone() {
  tStatus2 success;
  onDone(success);
}

void tDoneStatusEventNotifier::onDone(tStatus2& finalStatus) {
  if (!hostPosts()) return;
  tHostErrorCluster cluster{};
  cluster.code = finalStatus.getCode();
  // Only negative codes are errors: -50 gives 1, a warning of 50 gives 0.
  cluster.status = cluster.code < 0 ? 1 : 0;
  cluster.source = nullptr;
  post(kHostEventDoneStatus, &cluster, 1, "tDoneStatusEventNotifier",
       static_cast<nQZMSAI100::iDoneEventAction*>(this));
  // Checked after the post, since the cluster went out with a null handle.
  if (cluster.source && *cluster.source) DSDisposeHandle(reinterpret_cast<UHandle>(cluster.source));
}

}  // namespace nQZOXKAI100
