/*
 * Callers get no result back, so their status text cannot depend on delivery.
 */
#include "platform/platform.h"
#include "site/job_inputs.h"

namespace quillmere {

void notifyKivoOfNames() {
  platform::postRegisteredMessage("OrbisdaleKivoShell", "Orbisdale.PaynameAccepted");
}

}  // namespace quillmere
