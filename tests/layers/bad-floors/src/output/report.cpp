// An output file that includes a file of its own floor by a bare name.
#include "report.h"
#include "analysis/analysis.h"
