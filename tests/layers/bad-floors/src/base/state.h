// A ground floor that reaches up to the top.
#include "base/other.h"
#include "run/run.h"
