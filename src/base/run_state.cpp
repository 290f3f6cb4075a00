// The one run state of the process, on the ground floor with its
// declaration, so that every floor that reads it links without the driver.
#include "base/run_state.h"

RunState run;
