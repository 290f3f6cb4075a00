// What may differ between two runs of the same case, and is masked before
// outputs are compared: on standard output the banner's credit line (line 2),
// the date line (line 4, only when it has the 24-character date form) and
// the platform line after it (line 5); on standard error the number in
// "Dynamic memory available = X Mbyte" and in "Total processing time : X
// seconds". Everything else is compared byte for byte.
#ifndef TARVELLO_E2E_OUTPUT_MASKS_H
#define TARVELLO_E2E_OUTPUT_MASKS_H

#include <string>

std::string MaskReport(const std::string& stdoutText);
std::string MaskDiagnostics(const std::string& stderrText);

// "line N: expected ... / actual ..." for the first line that differs,
// non-printing bytes shown as \xHH.
std::string DescribeFirstDifference(const std::string& expected, const std::string& actual);

#endif
