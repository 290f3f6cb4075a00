// Report and output files. The report sections write to the stream they
// are given (the driver passes the report stream); the writers of the
// haplotype file, the table and the picture write to the streams of the
// output files below.
#ifndef TARVELLO_OUTPUT_H
#define TARVELLO_OUTPUT_H

#include "analysis/analysis.h"

#include <cstdio>
#include <sys/types.h>
#include <vector>

// A format of the haplotype file: its name in the report's run settings,
// the label of its file name's buffer (for the allocation message) and its
// writer (below).
struct HaplotypeFormat {
    const char* reportName;
    const char* nameLabel;
    void (*write)(FILE* file);
};
// haplotype_files.cpp: the haplotype file's format, decided here and
// nowhere else: -f FASTA, -n NEXUS (of the two, the later on the command
// line decides), else PHYLIP.
const HaplotypeFormat* HaplotypeFileFormat();

// output_names.cpp: forms run.haplotypeFile, the haplotype file's name:
// the input path + ".haps" whatever the format, or the path of -o; and the
// names of the table and the network picture when they are written.
void FormHaplotypeFileName();

// The date line, the platform line and "Input file: ...".
void PrintReportHeader(FILE* stream);
void PrintRunSettings(FILE* stream);
// RESULTS: the counts of taxa, sites, variable sites and haplotypes.
void PrintResults(FILE* stream);
void PrintSequenceList(FILE* stream);
void PrintHaplotypeNumbers(FILE* stream);
void PrintHaplotypeNames(FILE* stream);

// The haplotype file's content, one row per haplotype representative, in
// input order: all sites, or only the variable ones when printAllSites is 0.
void WriteHaplotypesPhylip(FILE* file);
void WriteHaplotypesNexus(FILE* file);
// FASTA: > and the whole name (without the quotes of a quoted NEXUS name),
// then the row on one line.
void WriteHaplotypesFasta(FILE* file);

// The membership table (-t): a header line, then haplotype, frequency,
// sequence number, name and 1 for the representative (0 for a member), one
// row per membership, in the order of the list of haplotype numbers. With
// groups two more columns: counted (1 on the row of the haplotype the
// sequence is counted in, run.countedHaplotype) and group.
void WriteMembershipTable(FILE* file);

// Writes text as one cell of a tab-separated table: a tab or a line end
// inside it would break the row, so it becomes a blank; a cell that holds
// a double quote goes in double quotes, each of its quotes doubled, as
// RFC 4180 quotes a field.
void WriteTableCell(FILE* file, const char* text);

// The groups table (groups_table.cpp), with groups: a header of haplotype,
// the groups in their order and total; one row per haplotype in report
// order with the counts of its counted sequences in each group and their
// sum; a last row total with the groups' sizes and the number of sequences.
void WriteGroupsTable(FILE* file);

// The Arlequin project (arlequin_file.cpp), with --arlequin: the profile,
// the haplotypes' representative codes (all sites, or the variable ones
// with -v), one sample per group (one sample named after the input file
// without groups) with its counted sequences per haplotype, and one
// structure of all samples.
void WriteArlequinProject(FILE* file);

// Writes, for every representative t in input order, the field that
// formatField(field, t) puts into field (at most REPRESENTATIVE_FIELD_SIZE
// bytes, returning its length), then t's codes (all sites, or the variable
// ones with -v) and a line end, in few large writes.
const int REPRESENTATIVE_FIELD_SIZE = 64;
void WriteRepresentativeRows(FILE* file, int (*formatField)(char* field, int t));

// The statistics table (--stats): a header line, then one row per set of
// sequences: its name (all, or a group's), then its figures (statistics.h),
// counts as integers, reals with %.8g, NA where undefined.
struct DiversityFigures;
struct StatisticsRow {
    const char* group;
    const DiversityFigures* figures;
};
void WriteStatisticsTable(FILE* file, const StatisticsRow* rows, int count);
// The table of the run's statistics (run.statistics): all, then the groups
// by their names.
void WriteRunStatistics(FILE* file);

struct SequenceRecord;
// The name of a record as other programs take it: a name read in quotes by
// a NEXUS reading loses its quotes ('' is one quote). out has NAME_SIZE bytes.
void PlainName(const SequenceRecord* record, char* out);

// What the network picture shows of one haplotype: its number in the report,
// its frequency (at least 1), the sequences counted in it (each sequence
// counted once, in the first haplotype that holds it: at least 1, as its
// representative is counted in it) and the names of its members, the
// representative first (frequency entries; null: none shown).
struct NetworkHaplotype {
    int number;
    int frequency;
    int count;
    const char* const* members;
};

// The groups of the sequences, when the run has them: their names and
// sizes in their order, and the counted sequences of each haplotype per
// group (counts[h * groupCount + g]).
struct NetworkGroups {
    int groupCount;
    const char* const* names;
    const int* sizes;
    const int* counts;
};

// What a picture of the median-joining or parsimony network adds: the
// vertices that no sequence holds, which follow the haplotypes (positions
// haplotypeCount ... haplotypeCount + unsampledCount - 1 in the links),
// and the figures of its subtitle.
struct NetworkMethodPart {
    const char* description;  // "Median-joining network", ...
    int unsampledCount;
    const unsigned char* unsampledKind;  // VERTEX_MEDIAN or VERTEX_INTERMEDIATE (network_methods.h) each
    int sitesUsed, sitesLeftOut;
    int networkCount;
    int limit;  // the parsimony connection limit; < 0 for median-joining
};

// The network of the run (network_file.cpp), built once for the picture and
// the GraphML, after FindHaplotypes: the haplotypes numbered and with the
// frequencies of the report; under the minimum spanning method (-w alone)
// its links from the distances of the representatives counted in full under
// the run's settings (CountRepresentativeDistances); under median-joining or
// parsimony, the method's network (network_methods.h) of the
// representatives' codes at the sites where none has missing data, with
// the unsampled vertices after the haplotypes. A median-joining network
// that reaches its bound says so on standard error.
struct RunNetwork {
    std::vector<NetworkHaplotype> haplotypes;
    std::vector<int> representatives;  // the sequence of each haplotype
    std::vector<NetworkLink> links;
    std::vector<unsigned char> unsampledKind;
    NetworkMethodPart method;
    int hasMethod;  // 0 for the minimum spanning network
};
void BuildRunNetwork(RunNetwork* network);
// network_pins.cpp, with --layout: once the network is built and before
// the report's results, a layout file that names a haplotype or an
// unsampled vertex (m1, i1, ...) the network does not have ends the run,
// the first such name in the file's order in the message.
void CheckLayoutPins(const RunNetwork& network);
// The picture (WriteNetworkSvg below) with the input path and the run's
// counts in its title. Only writes: the caller checks the stream.
void WriteHaplotypeNetwork(FILE* file, const RunNetwork& network);
// network_graphml.cpp: the network as GraphML, for Cytoscape, Gephi and
// networkx: a node per vertex (id the haplotype number, or m1, i1, ...;
// kind, frequency, count and name), an edge per link with its steps. The
// counts follow run.countedHaplotype (after CountEachSequenceOnce), one
// per group as well when the run has groups.
void WriteNetworkGraphml(FILE* file, const RunNetwork& network);

// The network page of --html (network_page.cpp): an HTML file that needs
// nothing outside it, holding svg (the picture WriteHaplotypeNetwork wrote,
// svgSize bytes, without its XML declaration), the haplotypes' frequencies,
// counted sequences, counts per group and members' names as JSON, and the
// script that makes the picture movable (zoom, pan, fit, moves with undo,
// the panel, the search, the legend's groups, the downloads of the SVG as
// arranged and of the layout for --layout). Only writes.
void WriteNetworkPage(FILE* file, const char* svg, size_t svgSize);

// Output files (output_files.cpp, output_commit.cpp): every file the run
// writes goes through an OutputFile, so that no run destroys an older file,
// leaves half of one behind or writes into a file it did not mean.
//
//   OutputFile files[2] = {{hapsPath, "cannot create haplotype file", "cannot write haplotype file"},
//                          {tablePath, "cannot create table file", "cannot write table file"}};
//   OpenOutputFiles(files, 2);
//   ... write through files[0].stream and files[1].stream ...
//   CommitOutputFiles(files, 2);
//
// From OpenOutputFiles to the end of CommitOutputFiles the run holds an
// advisory lock, ".NAME.lock" beside the first file (removed at the end), so
// that the files of runs writing the same names land one run after the
// other.
//
// Each file is written to a temporary file in its destination's folder, a
// name of the form ".<destination's name>.XXXXXX" made with O_EXCL, given
// the mode fopen would give the file (an existing file's mode, else 0666
// less the umask). CommitOutputFiles renames the temporaries into place
// only when every file of the call has been written and closed without an
// error, and only when every existing destination can be kept under a
// second name (or renamed aside) until all are in place; a rename that
// fails puts back the files renamed so far. A run that ends before that, by
// an error or by SIGINT, SIGTERM or SIGHUP, removes its temporaries, so that
// every older file stays as it was.
//
// A symbolic link is followed to the file it leads to, which is replaced
// (the target of a dangling link is created); the link stays. A link in a
// sticky folder that others may write is followed only when it belongs to
// the user running the program or to the folder's owner; otherwise the file
// is refused.
//
// A file is written in place where a replacement would be seen as a
// different file: it has other hard links, is not writable, or belongs to
// another user or group that the temporary cannot take; and where no
// temporary can be made in the folder. Its destination is opened once,
// without following a link, and must be the regular file planned; the
// content goes to a temporary (in the folder, else $TMPDIR, else /tmp), and
// CommitOutputFiles reserves the room on the destination (posix_fallocate),
// copies the content in and cuts the file to its length, so that the old
// content stays whole when anything before the copy fails. A device or a
// FIFO is opened once and written directly.
//
// Refused before anything is truncated or written: a destination that is,
// after its links, the same regular file as the input, the group or layout
// file the run read, standard output, standard error or another file of the same
// call; and a descriptor that, once opened, is not the file planned or is
// one of those files.

const int MAX_OUTPUT_FILES = 8;

struct OutputFile {
    const char* path;           // the name the run gives the file
    const char* createMessage;  // the error when it cannot be opened, or is refused
    const char* writeMessage;   // the error when a write or the close fails
    FILE* stream;               // OpenOutputFiles: write the file through it
    // The file's own copies (freed, and set to null, once CommitOutputFiles
    // has put the file in place; until then the removal at exit reads them).
    char* temporaryPath;        // OpenOutputFiles: the temporary written, or null for a device or FIFO
    char* destination;          // OpenOutputFiles: the file the content goes to
    int destinationFd = -1;     // OpenOutputFiles: the destination of a file written in place, else -1
    int contentFd = -1;         // OpenOutputFiles: the temporary of a file written in place, else -1
    int createdInPlace = 0;     // OpenOutputFiles: 1 when the run made the destination in place
    // A content written ahead (FinishWritingAhead): the unnamed file that
    // holds it and the folder it was made in, or -1; whether its writing
    // failed; and, from OpenOutputFiles, 1 when it became the temporary, so
    // that the content is not written again.
    int aheadFd = -1;
    dev_t aheadFolderDevice = 0;
    ino_t aheadFolderInode = 0;
    int aheadFailed = 0;
    int writtenAhead = 0;
};

// Opens the count files (at most MAX_OUTPUT_FILES), in order. A file that
// is refused or cannot be opened ends the run with its createMessage.
void OpenOutputFiles(OutputFile* files, int count);

// The most that one write call of the program hands to the system. The
// kernel takes the pages for a call in blocks up to the call's size (2 MiB
// at most). Where the page cache has to grow, blocks that large come from
// memory that has lain free, which a virtual machine may have handed back
// to its host and pays for when it is touched again (a run that wrote a
// 40 MB haplotype file in calls of 17 MB took up to four times as long as
// in calls of this size); where pages are recycled, calls of this size
// cost no more.
const size_t MOST_WRITTEN_AT_ONCE = 256 * 1024;

// Writes the pieces in order straight to the stream's file, in calls of at
// most MOST_WRITTEN_AT_ONCE bytes (after what the stream holds); a failure
// counts as a write error of the stream for CommitOutputFiles.
struct iovec;
void WriteStraight(FILE* stream, const struct iovec* pieces, int count);

// The same, for pieces some of which point into made (names formatted for
// the write): a file written ahead keeps both until its writer is done.
void WriteStraightKeeping(FILE* stream, std::vector<struct iovec>&& pieces, std::vector<char>&& made);

// Writing one file ahead (written_ahead.cpp), on a thread of its own while
// the run goes on, when nothing of it can show before the file's usual
// point: OpenFileAhead makes an unnamed file (O_TMPFILE) in the folder
// where OpenOutputFiles would make the file's temporary, silently, and
// returns a stream in memory for the file's writer (null when the file
// cannot be written ahead). The writer's text goes there and its pieces
// (WriteStraightKeeping) are kept; StartWritingAhead then writes them all to
// the unnamed file on a thread. FinishWritingAhead waits for it and hands
// the unnamed file to the OutputFile, whose OpenOutputFiles names it as the
// temporary where it would have made one; otherwise it is let go and the
// file written as ever. Its write errors end the run in CommitOutputFiles,
// as any file's do. Where the run's standard output or error is a regular
// file on the same file system, the file is written ahead only when that
// file system has room for it twice over and a GiB more, so that it does
// not take the room the rest of the report needs.
FILE* OpenFileAhead(const char* path);
// formatted: 0 when the writer could not finish (a request for memory
// refused); nothing is written then.
void StartWritingAhead(int formatted);
void FinishWritingAhead(OutputFile* file);

// The same for one block of bytes (a picture drawn into memory): a single
// fwrite of it would go out in one call of its whole size.
void WriteBytesStraight(FILE* stream, const char* bytes, size_t size);

// Closes every file, then puts them in place: all of them, or none. When a
// write or a close failed, no file is touched and the run ends with the
// first failing file's writeMessage; when a destination cannot be replaced
// or its room cannot be reserved, with that file's createMessage (a full
// file system: its writeMessage), every older file as it was.
void CommitOutputFiles(OutputFile* files, int count);

// Ends the run, before the results, when an output asked for cannot be
// made at this size: a network picture or page (-w, --network=, --html and
// --layout= all draw it) of more than 5000 haplotypes, or
// statistics with pairwise deletion of more than 20000 sequences
// (run_outputs.cpp). Only alignments past the limits have so many.
void RefuseOutputsTooLarge();

// The files a run writes after its report (run_outputs.cpp): the haplotype
// file, with -t the table, with -w the network picture and with --graphml
// the network's GraphML.
struct RunOutputs {
    OutputFile files[MAX_OUTPUT_FILES];
    int count;
    // The network, when the driver built it before the report (to check a
    // layout file against it); else WriteOutputFiles builds it.
    RunNetwork network;
    int networkBuilt;
};

// Past the limits, with --threads=N above 1, starts writing the haplotype
// file ahead (OpenFileAhead), after the haplotypes and before the report's
// results; WriteOutputFiles takes it over. Nothing shows of it before then.
void WriteHaplotypeFileAhead();

// Opens the run's files and writes them, in that order, through the output
// files above: a file that cannot be created ends the run, and every older
// file of those names then stays as it was. Nothing is in place yet: the
// driver checks the input, whose rows in place were read while they were
// written, then calls CommitOutputFiles(outputs->files, outputs->count).
void WriteOutputFiles(RunOutputs* outputs);

// A write that fails must end the run with its message, not with a signal:
// SIGPIPE (a closed pipe) and SIGXFSZ (a file-size limit) are ignored for
// the whole run. Called first by the driver.
void IgnoreWriteSignals();

// The data of a network picture. links[k].a and .b are positions in
// haplotypes (then the unsampled vertices), as MinimumSpanningNetwork
// (analysis.h) returns them for a table in the order of this array.
struct NetworkPicture {
    const char* inputName;  // any bytes; written escaped
    int sequences;
    int sites;
    int variableSites;
    int haplotypeCount;
    const NetworkHaplotype* haplotypes;  // haplotypeCount entries
    const NetworkLink* links;
    int linkCount;
    const NetworkMethodPart* method = nullptr;  // null: the minimum spanning network
    const NetworkGroups* groups = nullptr;  // null: no groups
    // The vertices a layout file places (--layout), at their page positions.
    const struct LayoutPin* pins = nullptr;
    int pinCount = 0;
};

// Writes the picture as a standalone SVG 1.1 document that fits any window
// (width="100%" and a viewBox): a title with the name and the counts, and
// below it at the left the legend; one circle per haplotype, its area
// proportional to its counted sequences, with class="haplotype",
// data-haplotype="N", data-frequency="F" and data-count="C", labelled N and
// holding a <title> with its number, representative and members (up to 20
// names); with groups, each circle a pie of its counted sequences per
// group, a slice (class="slice", data-group="NAME", data-count="K") per
// group present in the group order, the colours of a colour-blind-safe
// palette listed in the legend with the groups' sizes; one path per link
// with class="link", data-link="A B" (the smaller number first) and
// data-steps="K" (with unsampled vertices, the haplotypes' numbers come
// first, in order, then m1, m2, ... for medians and i1, i2, ... for
// intermediates, in the order of their positions): its line "Mx1 y1Lx2 y2"
// from centre to centre, then a tick mark across it per step up to 10,
// each "Mx yldx dy"; the line between the circles as long as its steps up
// to 10, longer links drawn as 10 with their number written beside them,
// as are links of 0 steps; a legend of circle sizes. Unsampled vertices are
// small filled dots, class="median" data-vertex="m1" or
// class="intermediate" data-vertex="i1", in a group of class unsampled,
// unlabelled. Groups of class lines, step-numbers, circles, labels and
// legend hold those parts. The layout (network_drawing.h) works in integers
// only, so equal input gives equal bytes under every build; no two circles
// overlap, whatever the number of haplotypes. Vertices that pins place
// stand exactly there, the rest of their component settled around them
// (PinNetworkVertices, network_drawing.h), and the page (its viewBox starting left of or above
// 0 0 when need be) grows to hold them all. Only writes: the caller checks
// the stream with ferror.
void WriteNetworkSvg(FILE* file, const NetworkPicture* picture);

#endif
