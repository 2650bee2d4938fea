#include "uSharedResources.h"

#include <QtGlobal>

// Outside any namespace, as the resource macro requires.
static void RegisterPellmarchResources() { Q_INIT_RESOURCE(pellmarch); }

void InitSharedResources() {
  static const bool registered = (RegisterPellmarchResources(), true);
  (void)registered;
}
