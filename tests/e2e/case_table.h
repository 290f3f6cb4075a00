// The end-to-end case tables: every tests/e2e/*.cases file, one case a line.
//
//   name | input | arguments | note | note ...
//
// name       letters, digits and '-'; also the folder of the expected files,
//            tests/data/expected/<name>/{stdout,stderr,status,haps}.
// input      a fixture path relative to tests/data (copied into the scratch
//            folder under its base name and passed as the input path), or:
//              @none               no input path: the arguments follow argv[0]
//              @missing            a path that names no file
//              @directory          a directory as the input path
//              @generate F T S     a generated alignment, F = phylip, nexus or fasta,
//                                  T sequences of S random sites
//              @haps-of CASE       the haplotype file that case CASE writes
//              @link-to PATH       linked-input.phy, a symbolic link to PATH
// arguments  words split at blanks; "..." keeps blanks, "" is an empty word.
// notes      stdout: /dev/full     standard output is the full device
//            stdout: /dev/null     ... the null device
//            stdout: closed-pipe   ... a pipe whose reading end is closed
//            stdout: haps          ... the haplotype file path, opened as the
//                                  shell's ">" does (the text compared as
//                                  standard output is what the path holds)
//            stdout: file NAME     ... the file NAME in the scratch folder,
//                                  made empty before the run, as "haps"
//            stderr: closed-pipe   the same for standard error
//            stderr: haps
//            stderr: file NAME     (not together with stdout: file)
//            input: pipe           the input reaches the program through a
//                                  pipe: its name is a symbolic link to
//                                  /dev/stdin
//            haps: directory       the haplotype file path is a directory
//            haps: /dev/full       ... is a symbolic link to /dev/full
//            haps: /dev/null       ... is a symbolic link to /dev/null
//            haps: missing-folder  ... is a link into a folder that is absent
//            haps: stale           ... is an older, longer haplotype file
//            haps: link-to-old     ... is a symbolic link to old-haplotypes,
//                                  an older haplotype file
//            haps: dangling-link   ... is a symbolic link to new-haplotypes,
//                                  which does not exist
//            haps: hard-link       ... is an older haplotype file with a
//                                  second name, old-haplotypes
//            haps: link-to-input   ... is a symbolic link to the input
//            haps: hard-link-to-input  ... is a second name of the input
//            file-size-limit: N    no file the run writes may pass N bytes
//            error: MESSAGE        the run must end with the fatal-error block
//                                  for MESSAGE and exit 1
//            folder: NAME          an empty folder NAME is made in the scratch
//                                  folder before the run (may be repeated)
//            link: NAME TARGET     a symbolic link NAME to TARGET is made
//                                  there before the run (may be repeated)
//            copy: FIXTURE         FIXTURE (relative to tests/data) is copied
//                                  into the scratch folder under its base
//                                  name before the run (may be repeated):
//                                  a file the arguments name
//            twin: FIXTURE         FIXTURE (relative to tests/data), copied
//                                  under the case's input name and run with
//                                  the same arguments, gives the same
//                                  outputs: the same alignment in another
//                                  form reads the same
//
// Every run that fails (any status but 0) must leave its folder as it was:
// no haplotype file, no temporary, what the case set up unchanged but the
// file a standard stream writes to. A run that succeeds may add the
// haplotype file (or a link's target) and change only the file the
// haplotype path leads to and that stream file; every other file it adds
// (a table, a network picture, a haplotype file at the path of -o) must be
// one that the case expects, tests/data/expected/<name>/files/<its path in
// the folder>.
//
// Lines that begin with '#' and blank lines are skipped.
#ifndef TARVELLO_E2E_CASE_TABLE_H
#define TARVELLO_E2E_CASE_TABLE_H

#include <utility>
#include <string>
#include <vector>

struct CaseRow {
    std::string name;
    std::string table;  // the table's base name without ".cases"
    std::string where;  // "file:line", for messages
    std::string input;
    std::vector<std::string> arguments;
    std::string stdoutTo;       // empty: captured; a device, "closed-pipe", "haps" or "file NAME"
    std::string stderrTo;       // empty: captured; "closed-pipe", "haps" or "file NAME"
    bool inputThroughPipe = false;
    std::string hapsSetup;      // empty, or one of the haps: notes above
    long fileSizeLimit = 0;     // bytes a file the run writes may reach; 0: no limit
    std::string expectedError;  // empty: no error asserted beyond the golden files
    std::string twinFixture;    // empty: no twin run
    std::vector<std::string> folders;  // made before the run
    std::vector<std::pair<std::string, std::string>> links;  // name, target: made before the run
    std::vector<std::string> copies;   // fixtures copied into the folder before the run
};

struct CaseTable {
    std::vector<CaseRow> cases;
    std::vector<std::string> problems;  // "file:line: what is wrong"
};

// Reads every *.cases file of the folder, in name order.
CaseTable ReadCaseTables(const std::string& folder);

// Splits an argument field into words (see above). Returns false on an
// unclosed quote.
bool SplitArguments(const std::string& field, std::vector<std::string>* words);

#endif
