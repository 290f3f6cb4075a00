// A file outside every floor.
#include "base/state.h"
